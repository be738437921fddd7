// The AFM items of a font file, written as AFM text or put into the model directly.
#include "metrix/font_metrics.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "metrix/afm.h"
#include "metrix/model.h"

namespace metrix {

namespace {

// An angle of a post table is a multiple of 1/65536: 16 decimals give it exactly, so that
// reading the text back gives the same single-precision value as converting it directly.
std::string exact_decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.16f", value);
    std::string s = text;
    while (s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();
    return s;
}

void append_glyph(std::string &text, const afm_glyph &g) {
    text += "C " + std::to_string(g.code) + " ; WX " + std::to_string(g.width) + " ; N " + g.name +
            " ; B " + std::to_string(g.llx) + " " + std::to_string(g.lly) + " " +
            std::to_string(g.urx) + " " + std::to_string(g.ury) + " ;";
    for (const auto &[successor, ligature] : g.ligatures)
        text += " L " + successor + " " + ligature + " ;";
    text += "\n";
}

// The boxes of the installed font, when it left them out; kept to the end of the process.
deferred_boxes *boxes_to_read = nullptr;

// What read_afm's character line does with a B item.
char_box installed_box(const afm_box &b) {
    char_box c;
    c.lly = std::min(b.lly, 0);
    c.llx = transform(b.llx, b.lly);
    c.ury = std::max(b.ury, 0);
    c.urx = transform(b.urx, b.ury);
    return c;
}

char_box read_deferred_box(int entry) {
    std::string warning;
    afm_box box = boxes_to_read->box(static_cast<size_t>(entry), warning);
    if (!warning.empty()) {
        // The glyph's own message: the line last read (of an encoding file) is no context of it.
        std::string context;
        context.swap(line_record);
        conv_error(warning);
        line_record.swap(context);
    }
    return installed_box(box);
}

// What read_afm's character line does with the values of one C line; the box is left pending
// under the line's index when the boxes are read later.
void install_glyph(const afm_glyph &g, int entry, bool box_deferred) {
    adobe_char &c = *new_char();
    c.adobe_code = g.code >= 0 && g.code < 256 ? g.code : -1;
    c.width = transform(g.width, 0);
    if (c.adobe_code >= 0)
        adobe_by_code[c.adobe_code] = &c;
    name_char(c, g.name);
    if (box_deferred) {
        c.llx.leave_pending(entry);
        c.lly.leave_pending(entry);
        c.urx.leave_pending(entry);
        c.ury.leave_pending(entry);
    } else {
        char_box box = installed_box({g.llx, g.lly, g.urx, g.ury});
        c.llx = box.llx;
        c.lly = box.lly;
        c.urx = box.urx;
        c.ury = box.ury;
    }
    if (fixed_pitch)
        return;
    for (const auto &[successor, ligature] : g.ligatures) {
        lig_entry lig;
        lig.successor = successor;
        lig.substitute = ligature;
        c.ligs.push_front(std::move(lig));
    }
}

void install_kern(const afm_kern &k) {
    adobe_char *left = lookup_char(k.left);
    if (left == nullptr) {
        conv_error("kern char not found");
        return;
    }
    left->kerns.push_front(kern_entry{k.right, transform(k.amount, 0)});
}

}  // namespace

std::string afm_text(const afm_metrics &m) {
    std::string text = "StartFontMetrics 2.0\nFontName " + m.font_name + "\n";
    if (m.italic_angle)
        text += "ItalicAngle " + exact_decimal(*m.italic_angle) + "\n";
    if (m.fixed_pitch)
        text += std::string("IsFixedPitch ") + (*m.fixed_pitch ? "true" : "false") + "\n";
    if (m.x_height)
        text += "XHeight " + std::to_string(*m.x_height) + "\n";
    text += "EncodingScheme " + m.encoding_scheme + "\n";
    text += "StartCharMetrics " + std::to_string(m.glyphs.size()) + "\n";
    for (const afm_glyph &g : m.glyphs)
        append_glyph(text, g);
    text += "EndCharMetrics\n";
    if (!m.kerns.empty()) {
        text += "StartKernData\nStartKernPairs " + std::to_string(m.kerns.size()) + "\n";
        for (const afm_kern &k : m.kerns)
            text += "KPX " + k.left + " " + k.right + " " + std::to_string(k.amount) + "\n";
        text += "EndKernPairs\nEndKernData\n";
    }
    return text + "EndFontMetrics\n";
}

void install_metrics(const afm_metrics &m, std::unique_ptr<deferred_boxes> boxes) {
    adobe_char &boundary = *new_char();
    name_char(boundary, "||");
    font_name = m.font_name;
    if (m.italic_angle)
        italic_angle = static_cast<float>(*m.italic_angle);
    if (m.fixed_pitch)
        fixed_pitch = *m.fixed_pitch;
    if (m.x_height)
        x_height = *m.x_height;
    coding_scheme = m.encoding_scheme;
    bool deferred = boxes != nullptr;
    if (deferred) {
        delete boxes_to_read;  // of an earlier conversion in this process
        boxes_to_read = boxes.release();
        pending_box = read_deferred_box;
    }
    for (size_t i = 0; i < m.glyphs.size(); ++i)
        install_glyph(m.glyphs[i], static_cast<int>(i), deferred);
    for (const afm_kern &k : m.kerns)
        install_kern(k);
}

int afm_units(long units, int units_per_em) {
    long long scaled = static_cast<long long>(units) * 1000;
    long long quotient = scaled / units_per_em;
    long long twice_rest = 2 * std::llabs(scaled % units_per_em);
    if (twice_rest >= units_per_em)
        quotient += scaled < 0 ? -1 : 1;
    // Only damaged fonts come near the limits; their values stay within what a line can hold.
    return static_cast<int>(std::clamp<long long>(quotient, INT_MIN, INT_MAX));
}

bool usable_glyph_name(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        if (is_separator(c))
            return false;
    }
    return true;
}

}  // namespace metrix
