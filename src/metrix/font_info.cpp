// The --info text.
#include "metrix/font_info.h"

#include <algorithm>

#include "fontfile/gsub_features.h"
#include "fontfile/layout_info.h"
#include "metrix/font_file.h"
#include "metrix/messages.h"
#include "trove/trove.h"

namespace metrix {

namespace {

// A language system as -l names it: "latn", "latn.DEU".
std::string language_name(const language_description &l) {
    std::string name = tag_text(l.script);
    if (!l.language.empty())
        name += "." + tag_text(l.language);
    return name;
}

// The table must be known because GSUB and GPOS number their lookup types separately: the same
// number names different kinds of lookup.
std::string feature_line(const feature_description &f, bool gpos) {
    std::string line = "    " + f.tag + "  ";
    // Empty before the first type and a comma after it, so no separator leads or trails the list.
    const char *separator = "";
    for (uint16_t type : f.lookup_types) {
        line += separator + lookup_type_name(type, gpos);
        separator = ", ";
    }
    if (f.lookup_types.empty())
        line += "no lookups";
    if (f.required)
        line += " (required)";
    return line + "\n";
}

// Language systems with the same features, in the order of the first of each.
struct language_group {
    std::string names;
    // Points into the layout_description that was grouped, which must outlive the groups.
    const std::vector<feature_description> *features;
};

// Joins systems whose feature lists are equal in content, wherever they stand in the table: if
// latn and cyrl share a list and grek differs, the result is "latn, cyrl" and then "grek". The
// search is linear in the number of groups. Don't pass a temporary, as the groups keep pointers
// into the argument.
std::vector<language_group> grouped(const layout_description &d) {
    std::vector<language_group> groups;
    for (const language_description &l : d.languages) {
        auto same = std::find_if(groups.begin(), groups.end(), [&](const language_group &g) {
            return *g.features == l.features;
        });
        if (same == groups.end())
            groups.push_back({language_name(l), &l.features});
        else
            same->names += ", " + language_name(l);
    }
    return groups;
}

// Empty bytes stand for a table the font doesn't have. For a damaged table, the systems that were
// described are still listed, and the damage is told after them.
std::string table_text(const char *table, const std::vector<uint8_t> &bytes) {
    std::string name = table;
    if (bytes.empty())
        return name + ": none\n";
    bool gpos = name == "GPOS";
    layout_description d = describe_layout(bytes, gpos ? 9 : 7);
    std::string text = name + " features by language system (as -l names it):\n";
    for (const language_group &g : grouped(d)) {
        text += "  " + g.names + ":\n";
        for (const feature_description &f : *g.features)
            text += feature_line(f, gpos);
    }
    // "none" is printed only for a table read without failure; in a damaged one, an empty list
    // doesn't show that the font has no features.
    if (d.languages.empty() && d.failure.empty())
        text += "  none\n";
    if (!d.failure.empty()) {
        text += name + " is damaged (" + d.failure + "); conversions leave " +
                (gpos ? "its kerns" : "its ligatures and features") + " out\n";
    }
    return text;
}

}  // namespace

std::string font_info_text(const font_info &info) {
    std::string text = "flavour: " + info.flavour + "\n";
    text += "PostScript name: " + info.postscript_name + "\n";
    text += "family name: " + info.family_name + "\n";
    text += "units per em: " + std::to_string(info.units_per_em) + "\n";
    text += "glyphs: " + std::to_string(info.glyph_count) + "\n";
    return text + table_text("GSUB", info.gsub) + table_text("GPOS", info.gpos);
}

int show_font_info(const std::string &name) {
    // This check must come before the search, because font_file_format takes every name not ending
    // in ".otf" for TrueType.
    if (!is_font_file_name(name))
        conv_error("! --info reads OpenType and TrueType font files (.otf, .ttf), not " + name);
    std::FILE *stream = trv_open_file(name.c_str(), font_file_format(name));
    // The stream is closed in read_font_stream, so it must not be used or closed again here.
    std::vector<uint8_t> bytes = read_font_stream(stream, name);
    font_info_result result = read_font_info(bytes, name);
    if (!result.info)
        conv_error(result.error);
    // The text is printed only once the font has been read, so a fatal error leaves no partial
    // report on standard output.
    std::fputs(font_info_text(*result.info).c_str(), stdout);
    return 0;
}

}  // namespace metrix
