// The --info text.
#include "metrix/font_info.h"

#include "fontfile/gsub_features.h"
#include "fontfile/layout_info.h"
#include "metrix/font_file.h"
#include "metrix/messages.h"
#include "trove/trove.h"

namespace metrix {

namespace {

std::string trimmed(std::string tag) {
    while (!tag.empty() && tag.back() == ' ')
        tag.pop_back();
    return tag;
}

std::string language_heading(const char *table, const language_description &l) {
    std::string script = trimmed(l.script);
    if (l.language.empty())
        return std::string(table) + ", script " + script + ", default language (-l " + script +
               "):\n";
    std::string language = trimmed(l.language);
    return std::string(table) + ", script " + script + ", language " + language + " (-l " + script +
           "." + language + "):\n";
}

std::string feature_line(const feature_description &f, bool gpos) {
    std::string line = "  " + f.tag + "  ";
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

std::string table_text(const char *table, const std::vector<uint8_t> &bytes) {
    if (bytes.empty())
        return std::string(table) + ": none\n";
    bool gpos = std::string_view(table) == "GPOS";
    layout_description d = describe_layout(bytes, gpos ? 9 : 7);
    std::string text;
    for (const language_description &l : d.languages) {
        text += language_heading(table, l);
        for (const feature_description &f : l.features)
            text += feature_line(f, gpos);
    }
    if (d.languages.empty() && d.failure.empty())
        text += std::string(table) + ": no scripts\n";
    if (!d.failure.empty())
        text += std::string(table) + " is damaged (" + d.failure + "); -f leaves it out\n";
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
    if (!is_font_file_name(name))
        conv_error("! --info reads OpenType and TrueType font files (.otf, .ttf), not " + name);
    std::FILE *stream = trv_open_file(name.c_str(), font_file_format(name));
    std::vector<uint8_t> bytes = read_font_stream(stream, name);
    font_info_result result = read_font_info(bytes, name);
    if (!result.info)
        conv_error(result.error);
    std::fputs(font_info_text(*result.info).c_str(), stdout);
    return 0;
}

}  // namespace metrix
