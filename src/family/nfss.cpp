// NFSS series and shapes.
#include "family/nfss.h"

#include <array>
#include <cmath>
#include <utility>

#include "metrix/messages.h"

namespace metrix::family {

namespace {

bool contains(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

// The weight's series by usWeightClass; 500 (Medium) counts with the semibolds, which it is
// nearer to than a family's regular weight.
std::string weight_by_class(int weight) {
    // Each number is the highest class its series takes and the first match wins, so the list must
    // stay in rising order: 300 stops at 320 and gives l, 700 stops at 750 and gives b, 900 passes
    // them all and gives ub.
    constexpr std::array<std::pair<int, const char *>, 8> limits = {{
        {150, "ul"},
        {250, "el"},
        {320, "l"},
        {370, "sl"},
        {450, "m"},
        {650, "sb"},
        {750, "b"},
        {850, "eb"},
    }};
    for (const auto &[limit, series] : limits) {
        if (weight <= limit)
            return series;
    }
    return "ub";
}

// The weight's series by the words of the style or the names; the longer words first, so that
// "SemiBold" is not read as "Bold".
std::string weight_by_words(const std::string &words) {
    // The search is case-sensitive, hence both SemiBold and Semibold. Demi stands after DemiLight
    // and DemiBold, and Light after its compounds; moved to the top, Light would turn ExtraLight
    // into l.
    constexpr std::array<std::pair<const char *, const char *>, 16> table = {{
        {"Hairline", "ul"},
        {"Thin", "ul"},
        {"ExtraLight", "el"},
        {"UltraLight", "el"},
        {"SemiLight", "sl"},
        {"DemiLight", "sl"},
        {"Light", "l"},
        {"SemiBold", "sb"},
        {"DemiBold", "sb"},
        {"Semibold", "sb"},
        {"Demi", "sb"},
        {"ExtraBold", "eb"},
        {"UltraBold", "eb"},
        {"Heavy", "eb"},
        {"Black", "ub"},
        {"Bold", "b"},
    }};
    for (const auto &[word, series] : table) {
        if (contains(words, word))
            return series;
    }
    return "m";
}

std::string width_of(const font_facts &facts, const std::string &words) {
    // Class 5 is the normal width and 0 counts as unset; both leave the decision to the words, so
    // a font of class 5 named Condensed still gets c. Degrees of width are not kept apart: classes
    // 1 to 4 all give c.
    if (facts.width_class && *facts.width_class != 0 && *facts.width_class != 5)
        return *facts.width_class < 5 ? "c" : "x";
    if (contains(words, "Condensed") || contains(words, "Narrow") || contains(words, "Compressed"))
        return "c";
    if (contains(words, "Extended") || contains(words, "Expanded") || contains(words, "Wide"))
        return "x";
    return "";
}

std::string base_name(const std::string &file) {
    size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

bool names_font(const std::string &name, const font_facts &facts) {
    return name == facts.file || name == base_name(facts.file) || name == facts.ps_name;
}

// A setting replaces the whole series, weight and width together. It applies to every font it
// names, so two files with the same base name both get it; when two settings name one font
// differently, the name that sorts last wins.
void settle_series(std::vector<placed_font> &placed,
                   const std::map<std::string, std::string> &settings) {
    for (const auto &[name, series] : settings) {
        if (!is_series_name(series))
            conv_error("! --series " + name + "=" + series + ": " + series +
                       " is no NFSS series (a weight of ul el l sl m sb b eb ub, c or x after "
                       "it for a width)");
        bool found = false;
        for (placed_font &font : placed) {
            if (names_font(name, font.facts)) {
                font.series = series;
                found = true;
            }
        }
        if (!found)
            conv_error("! --series " + name + "=" + series + ": no font of the command is " + name);
    }
}

void refuse_clashes(const std::vector<placed_font> &placed) {
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (placed[i].series == placed[j].series && placed[i].shape == placed[j].shape) {
                conv_error("! " + placed[j].facts.file + " and " + placed[i].facts.file +
                           " are both series " + placed[i].series + ", shape " + placed[i].shape +
                           "; tell one's series with --series FONT=SERIES");
            }
        }
    }
}

}  // namespace

std::string font_series(const font_facts &facts) {
    std::string words = facts.style + " " + facts.full_name + " " + facts.ps_name;
    std::string weight = facts.weight_class && *facts.weight_class != 0
                             ? weight_by_class(*facts.weight_class)
                             : weight_by_words(words);
    std::string width = width_of(facts, words);
    // Weight class 400 with width class 3 gives m and c, shortened to c; weight class 700 with the
    // same width gives bc.
    if (weight == "m" && !width.empty())
        return width;
    return weight + width;
}

std::string font_shape(const font_facts &facts) {
    // Right-leaning fonts have a negative angle, hence fabs; below half a degree the font is
    // upright unless its style says otherwise. The oblique flag is asked only after that and does
    // not make a font slanted by itself.
    if (std::fabs(facts.italic_angle) < 0.5 && !contains(facts.style, "Italic") &&
        !contains(facts.style, "Oblique"))
        return "n";
    return facts.oblique ? "sl" : "it";
}

std::string small_caps_shape(const std::string &shape) {
    return shape == "n" ? "sc" : "sc" + shape;
}

bool is_series_name(const std::string &series) {
    for (const char *weight : {"ul", "el", "l", "sl", "m", "sb", "b", "eb", "ub", ""}) {
        for (const char *width : {"", "c", "x"}) {
            // The empty weight lets a bare c or x pass. mc and mx are refused because font_series
            // writes them as c and x; accepting them would give one place two names.
            std::string name = std::string(weight) + width;
            if (!name.empty() && name != "mc" && name != "mx" && name == series)
                return true;
        }
    }
    return false;
}

std::vector<placed_font> place_fonts(std::vector<font_facts> fonts,
                                     const std::map<std::string, std::string> &series_settings,
                                     bool fake_small_caps) {
    std::vector<placed_font> placed;
    for (font_facts &facts : fonts) {
        placed_font font;
        font.series = font_series(facts);
        font.shape = font_shape(facts);
        font.small_caps = facts.has_smcp ? "real" : fake_small_caps ? "fake" : "";
        font.facts = std::move(facts);
        placed.push_back(std::move(font));
    }
    // The settings come before the clash check, so that --series can part two fonts that would
    // otherwise share a place.
    settle_series(placed, series_settings);
    refuse_clashes(placed);
    return placed;
}

}  // namespace metrix::family
