// The plan of a family's install.
#include "family/plan.h"

#include <cctype>

#include "metrix/messages.h"

namespace metrix::family {

namespace {

size_t named_slots(const text_encoding &encoding) {
    size_t count = 0;
    for (const char *glyph : encoding.glyphs)
        count += glyph != nullptr ? 1 : 0;
    return count;
}

// An encoding is taken by default when every font fills half of T1's slots, a quarter of
// TS1's: a text font lacks a few of T1's, while most hold only the common symbols of TS1.
bool fonts_cover(const std::vector<placed_font> &fonts, const text_encoding &encoding) {
    // With 200 named slots, a font would have to fill 100 for T1 but 50 for TS1. One font below
    // the mark rules the encoding out for the whole family, since every font is converted into
    // every chosen encoding.
    size_t slots = named_slots(encoding);
    size_t needed = std::string(encoding.name) == "TS1" ? slots / 4 : slots / 2;
    for (const placed_font &font : fonts) {
        if (slots - missing_glyphs(font.facts, encoding).size() < needed)
            return false;
    }
    return true;
}

std::vector<const text_encoding *> chosen_encodings(const family_request &request,
                                                    const std::vector<placed_font> &fonts) {
    if (!request.encodings.empty())
        return request.encodings;
    std::vector<const text_encoding *> chosen;
    for (const char *name : {"T1", "TS1"}) {
        const text_encoding *encoding = find_text_encoding(name);
        if (fonts_cover(fonts, *encoding))
            chosen.push_back(encoding);
    }
    if (chosen.empty())
        conv_error(
            "! the fonts fill too few slots of T1 and TS1; name the encodings with "
            "--encodings");
    return chosen;
}

// Both the figures a font shows unsubstituted and those a feature can bring in count.
bool can_lining(const font_facts &facts) {
    return !facts.oldstyle_default || facts.has_lnum;
}

bool can_oldstyle(const font_facts &facts) {
    return facts.oldstyle_default || facts.has_onum;
}

// Both styles are offered only if every font can give both; one lining font without onum brings
// the family down to a single style. That style is the first font's own, so the plan needs at
// least one font. A request is then just a check: the same style passes, the other is fatal.
void choose_figures(family_plan &plan) {
    bool both = true, switchable = false;
    for (const placed_font &font : plan.fonts) {
        both = both && can_lining(font.facts) && can_oldstyle(font.facts);
        switchable = switchable || font.facts.has_onum || font.facts.has_lnum;
    }
    const font_facts &first = plan.fonts.front().facts;
    std::string own = first.oldstyle_default ? "oldstyle" : "lining";
    const std::string &asked = plan.request.figures;
    if (both && switchable) {
        plan.figure_styles = {"LF", "OsF"};
        plan.default_figures = (asked.empty() ? own : asked) == "oldstyle" ? "OsF" : "LF";
        return;
    }
    if (!asked.empty() && asked != own)
        conv_error("! --figures " + asked + ": the fonts have " + own + " figures only (no " +
                   (asked == "oldstyle" ? "onum" : "lnum") + " feature)");
    // One empty name rather than an empty list: make_plan loops over the styles and would
    // otherwise make no conversions.
    plan.figure_styles = {""};
    plan.default_figures = "";
}

std::string lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// `font` must be an element of plan.fonts, since its address is kept. The name carries what tells
// conversions apart, as in nimbus-b-scit-t1-osf, so that their output files do not collide.
conversion make_conversion(const family_plan &plan, const placed_font &font,
                           const text_encoding &encoding, const std::string &figures,
                           bool small_caps) {
    conversion c;
    c.font = &font;
    c.encoding = &encoding;
    c.own_encoding = encoding_for_font(encoding, font.facts.glyphs);
    c.figures = figures;
    c.small_caps = small_caps;
    c.shape = small_caps ? small_caps_shape(font.shape) : font.shape;
    c.name = plan.request.family + "-" + font.series + "-" + c.shape + "-" + lower(encoding.name);
    if (!figures.empty())
        c.name += "-" + lower(figures);
    c.options = {"-T", c.own_encoding.file_name, "-u"};
    if (small_caps && font.small_caps == "real")
        c.options.insert(c.options.end(), {"-f", "smcp"});
    // A figure feature is requested only where the font's default differs from the wanted style:
    // an old-style font needs lnum for LF and nothing for OsF. An empty style takes the figures as
    // they are.
    if (figures == "LF" && font.facts.oldstyle_default)
        c.options.insert(c.options.end(), {"-f", "lnum"});
    if (figures == "OsF" && !font.facts.oldstyle_default)
        c.options.insert(c.options.end(), {"-f", "onum"});
    bool fake = small_caps && font.small_caps == "fake";
    c.options.insert(c.options.end(),
                     {fake ? "-V" : "-v", c.name + ".vpl", "-F", "-a", c.name + "-raw"});
    return c;
}

}  // namespace

std::vector<std::string> missing_glyphs(const font_facts &facts, const text_encoding &encoding) {
    std::vector<std::string> missing;
    // The encoding is first fitted to the font's own glyph names, so a glyph present under another
    // name is not reported. A missing glyph that stands in two slots is listed twice, which lets
    // fonts_cover count slots.
    font_encoding own = encoding_for_font(encoding, facts.glyphs);
    for (int code = 0; code < 256; ++code) {
        const char *glyph = slot_glyph(own, code);
        if (glyph != nullptr && !facts.glyphs.contains(glyph))
            missing.push_back(glyph);
    }
    return missing;
}

std::string nfss_family(const family_plan &plan, const std::string &figures) {
    return figures.empty() ? plan.request.family : plan.request.family + "-" + figures;
}

family_plan make_plan(const family_request &request, std::vector<placed_font> fonts) {
    family_plan plan;
    plan.request = request;
    // The fonts must be in their final place before any conversion is made, as each one points
    // into this vector. Moving the plan keeps those pointers good; a copy's conversions would
    // still point into the original's fonts.
    plan.fonts = std::move(fonts);
    plan.encodings = chosen_encodings(request, plan.fonts);
    choose_figures(plan);
    for (const placed_font &font : plan.fonts) {
        for (const text_encoding *encoding : plan.encodings) {
            for (const std::string &figures : plan.figure_styles) {
                // Four fonts, one of them with small capitals, in two encodings and two figure
                // styles make (4 + 1) * 2 * 2 = 20 conversions.
                plan.conversions.push_back(make_conversion(plan, font, *encoding, figures, false));
                if (!font.small_caps.empty())
                    plan.conversions.push_back(
                        make_conversion(plan, font, *encoding, figures, true));
            }
        }
    }
    return plan;
}

}  // namespace metrix::family
