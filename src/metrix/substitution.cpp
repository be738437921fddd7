// Characters drawn by substitute glyphs, and the encoding file that makes the printer draw
// them.
#include "metrix/substitution.h"

#include <algorithm>
#include <unordered_map>

#include "fontfile/layout_common.h"
#include "metrix/install.h"
#include "metrix/model.h"
#include "metrix/output_files.h"

namespace metrix {

namespace {

// The changed vector and the name of its file, once substitute_glyphs made one.
std::optional<encoding_vector> changed_vector;
std::string changed_file;

// What a character of the raw font takes from the glyph that draws it, read before any
// character is changed: a glyph may draw one character and be drawn by another.
struct drawn_metrics {
    int width;
    box_edge<0> llx;
    box_edge<1> lly;
    box_edge<2> urx;
    box_edge<3> ury;
};

// The characters at the raw font's codes, each once, in code order.
std::vector<adobe_char *> encoded_characters() {
    std::vector<adobe_char *> encoded;
    for (adobe_char *c : adobe_by_code) {
        if (c != nullptr && std::find(encoded.begin(), encoded.end(), c) == encoded.end())
            encoded.push_back(c);
    }
    return encoded;
}

// The characters of the raw font that the glyph of each name draws.
using drawers = std::unordered_map<std::string_view, std::vector<adobe_char *>>;

drawers drawers_of(const std::vector<adobe_char *> &encoded,
                   const std::unordered_map<adobe_char *, adobe_char *> &drawn_by) {
    drawers by_name;
    for (adobe_char *c : encoded)
        by_name[drawn_by.at(c)->name].push_back(c);
    return by_name;
}

// The kerns of `glyph` as kerns of a character between the characters drawn by their glyphs.
kern_list kerns_between(const adobe_char &glyph, const drawers &by_name) {
    std::vector<kern_entry> order;  // list order
    for (const kern_entry &k : glyph.kerns) {
        auto found = by_name.find(k.successor.view());
        if (found == by_name.end())
            continue;
        for (const adobe_char *y : found->second)
            order.push_back({y->name, k.amount});
    }
    kern_list kerns;
    for (auto k = order.rbegin(); k != order.rend(); ++k)
        kerns.push_front(*k);
    return kerns;
}

// The ligatures of `glyph` likewise; a ligature glyph that draws a character of the raw font
// stands for it.
std::list<lig_entry> ligatures_between(const adobe_char &glyph, const drawers &by_name) {
    std::list<lig_entry> ligs;
    for (const lig_entry &l : glyph.ligs) {
        if (l.boundary != 0) {
            ligs.push_back(l);
            continue;
        }
        auto found = by_name.find(l.successor);
        if (found == by_name.end())
            continue;
        lig_entry changed = l;
        auto result = by_name.find(l.substitute);
        if (result != by_name.end())
            changed.substitute = result->second.front()->name;
        for (const adobe_char *y : found->second) {
            changed.successor = y->name;
            ligs.push_back(changed);
        }
    }
    return ligs;
}

// The glyph drawing each encoded character; empty when every character draws its own.
std::unordered_map<adobe_char *, adobe_char *> substitutes(
    const std::vector<adobe_char *> &encoded,
    const std::vector<std::pair<std::string, std::string>> &substitutions) {
    std::unordered_map<std::string_view, std::string_view> by_name;
    for (const auto &[from, to] : substitutions)
        by_name.emplace(from, to);
    std::unordered_map<adobe_char *, adobe_char *> drawn_by;
    bool any = false;
    for (adobe_char *c : encoded) {
        auto found = by_name.find(c->name);
        adobe_char *glyph = found == by_name.end() ? nullptr : lookup_char(found->second);
        drawn_by[c] = glyph != nullptr ? glyph : c;
        any = any || glyph != nullptr;
    }
    if (!any)
        drawn_by.clear();
    return drawn_by;
}

// A name of letters, digits, "-", "_" and "." only: a file name anywhere and a PostScript name.
std::string plain(std::string_view text) {
    std::string out;
    for (char c : text) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += letter || c == '-' || c == '_' || c == '.' ? c : '_';
    }
    return out;
}

// The font, the features, a language system other than the default and the vector of -p:
// what decides the changed vector, so that the same input gives the same file, and inputs
// that differ give files that differ.
std::string substituted_encoding_name() {
    std::vector<std::string> tags;
    for (const std::string &tag : options.features)
        tags.push_back(tag_text(tag));
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    std::string name = font_name;
    for (const std::string &tag : tags)
        name += "-" + tag;
    if (!options.script.empty()) {
        name += "-" + tag_text(options.script);
        if (!options.language.empty())
            name += "." + tag_text(options.language);
    }
    if (ps_vector)
        name += "-" + ps_vector->name;
    return plain(name) + ".enc";
}

std::string vector_text(const encoding_vector &vector) {
    std::string text = "% The raw font " + font_name + " drawn with its features";
    for (const std::string &tag : options.features)
        text += " " + tag_text(tag);
    text += ", written by metrix\n/" + vector.name + " [\n";
    for (int code = 0; code < 256; ++code)
        text += "/" + vector.names[code] + (code % 8 == 7 ? "\n" : " ");
    return text + "] def\n";
}

void change_vector(const std::unordered_map<adobe_char *, adobe_char *> &drawn_by) {
    encoding_vector vector;
    for (int code = 0; code < 256; ++code) {
        std::string &name = vector.names[code];
        if (adobe_char *c = adobe_by_code[code])
            name = drawn_by.at(c)->name;
        else if (ps_vector && !ps_vector->names[code].empty())
            name = ps_vector->names[code];
        else
            name = ".notdef";
    }
    changed_file = substituted_encoding_name();
    vector.name = changed_file.substr(0, changed_file.size() - 4);
    changed_vector = std::move(vector);
}

}  // namespace

void substitute_glyphs() {
    // A process may run several conversions (the tests do): each starts without a vector.
    changed_vector.reset();
    const std::vector<std::pair<std::string, std::string>> &substitutions = glyph_substitutions;
    if (substitutions.empty())
        return;
    std::vector<adobe_char *> encoded = encoded_characters();
    std::unordered_map<adobe_char *, adobe_char *> drawn_by = substitutes(encoded, substitutions);
    if (drawn_by.empty())
        return;
    drawers by_name = drawers_of(encoded, drawn_by);
    std::vector<drawn_metrics> metrics;
    std::vector<kern_list> kerns;
    std::vector<std::list<lig_entry>> ligs;
    for (adobe_char *c : encoded) {
        const adobe_char &g = *drawn_by.at(c);
        metrics.push_back({g.width, g.llx, g.lly, g.urx, g.ury});
        kerns.push_back(kerns_between(g, by_name));
        ligs.push_back(ligatures_between(g, by_name));
    }
    for (size_t i = 0; i < encoded.size(); ++i) {
        adobe_char &c = *encoded[i];
        c.width = metrics[i].width;
        c.llx = metrics[i].llx;
        c.lly = metrics[i].lly;
        c.urx = metrics[i].urx;
        c.ury = metrics[i].ury;
        c.kerns = std::move(kerns[i]);
        c.ligs = std::move(ligs[i]);
    }
    change_vector(drawn_by);
}

std::optional<map_encoding> map_line_encoding() {
    if (changed_vector)
        return map_encoding{changed_vector->name, changed_file};
    if (options.ps_encoding_file)
        return map_encoding{ps_vector->name, *options.ps_encoding_file};
    return std::nullopt;
}

void write_substituted_encoding() {
    if (!changed_vector)
        return;
    std::FILE *stream = nullptr;
    if (options.install) {
        stream = open_installed("fonts/enc/dvips/metrix", changed_file, output_kind::encoding);
    } else {
        std::string dir = options.tfm_name.substr(0, options.tfm_name.find_last_of("/\\") + 1);
        stream = open_output(dir + changed_file, output_kind::encoding);
    }
    write_output(stream, vector_text(*changed_vector));
}

}  // namespace metrix
