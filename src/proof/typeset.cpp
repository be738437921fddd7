/*
 * Turns text or single codes into glyphs and rules at page positions, appended to the caller's
 * placement. A line is split at spaces, each word goes through the lig/kern machine, and the
 * resulting glyphs are placed one by one while kerns and TFM widths move the pen. A raw font's
 * character becomes a glyph at once; a virtual font's runs its packet, which may set characters of
 * further fonts, so the two placing functions call each other until they reach raw fonts.
 */
#include "proof/typeset.h"

#include <sstream>

#include "texfont/ligkern_machine.h"

namespace metrix {
namespace {

// Packets that set characters of virtual fonts that ... end here.
constexpr int depth_limit = 8;

struct dvi_state {
    double h = 0, v = 0;
};

void place_at_depth(const proof_fonts &fonts, int font, int code, double x, double y, double size,
                    placement &out, int depth);

// Runs the packet of `code`: its moves, rules and characters, from (x, y).
void run_packet(const proof_fonts &fonts, const proof_font &vf_font, const vf_packet &packet,
                double x, double y, double size, placement &out, int depth) {
    // Holds positions only: the current font is kept apart, so a pop leaves it as it is.
    std::vector<dvi_state> stack;
    dvi_state at;
    // Each packet starts with the first font the VF file defines.
    int local = vf_font.vf->fonts.empty() ? -1 : vf_font.vf->fonts.begin()->first;
    for (const std::string &command : packet.commands) {
        std::istringstream words(command);
        std::string op;
        words >> op;
        int64_t a = 0, b = 0;
        words >> a >> b;
        if (op == "set") {
            auto it = vf_font.locals.find(local);
            if (it == vf_font.locals.end() || it->second < 0) {
                continue;
            }
            const proof_font &target = fonts.fonts()[size_t(it->second)];
            // The local font's size is a fraction of the enclosing one: at size 10, an `at` of
            // 524288 (half of 1048576) gives 5 points.
            double local_size = points(int32_t(vf_font.vf->fonts.at(local).at), size);
            // DVI counts v downwards and the page counts y upwards, hence the minus.
            place_at_depth(fonts, it->second, int(a), x + at.h, y - at.v, local_size, out,
                           depth + 1);
            // The advance is the TFM width, whatever moves the character's own packet made.
            at.h += points(dims_of(target, int(a)).width, local_size);
        } else if (op == "right") {
            at.h += points(int32_t(a), size);
        } else if (op == "down") {
            at.v += points(int32_t(a), size);
        } else if (op == "rule") {
            double height = points(int32_t(a), size), width = points(int32_t(b), size);
            // A rule without positive height and width is invisible, but its width still moves the
            // point.
            if (height > 0 && width > 0) {
                out.rules.push_back({x + at.h, y - at.v, width, height});
            }
            at.h += width;
        } else if (op == "font") {
            local = int(a);
        } else if (op == "push") {
            stack.push_back(at);
        } else if (op == "pop" && !stack.empty()) {
            at = stack.back();
            stack.pop_back();
        }
    }
}

void place_at_depth(const proof_fonts &fonts, int font, int code, double x, double y, double size,
                    placement &out, int depth) {
    const proof_font &f = fonts.fonts()[size_t(font)];
    if (f.vf) {
        auto packet = f.vf->packets.find(code);
        // Counting from 0, packets run at depths 0 to 7; a virtual character met at depth 8 places
        // nothing, which ends fonts that refer to each other in a circle.
        if (packet != f.vf->packets.end() && depth < depth_limit) {
            run_packet(fonts, f, packet->second, x, y, size, out, depth);
        }
        return;
    }
    out.glyphs.push_back({font, code, x, y, size});
}

}  // namespace

char_dims dims_of(const proof_font &font, int code) {
    const tfm_file &t = font.tfm;
    if (!t.has_char(code)) {
        return {};
    }
    const tfm_char &c = t.chars[size_t(code - t.counts.bc)];
    auto at = [](const std::vector<int32_t> &table, int index) {
        // An index past the table's end counts as dimension 0.
        return size_t(index) < table.size() ? table[size_t(index)] : 0;
    };
    return {at(t.widths, c.width_index), at(t.heights, c.height_index), at(t.depths, c.depth_index),
            true};
}

void place_char(const proof_fonts &fonts, int font, int code, double x, double y, double size,
                placement &out) {
    place_at_depth(fonts, font, code, x, y, size, out, 0);
}

double set_line(const proof_fonts &fonts, int font, std::string_view text, double x, double y,
                double size, placement &out, std::vector<int> &missing,
                std::vector<std::string> &errors) {
    const proof_font &f = fonts.fonts()[size_t(font)];
    ligkern_machine machine(f.tfm);
    // The second TFM parameter is the space between words; a font without it gets a third of the
    // size.
    double space = f.tfm.params.size() > 1 ? points(f.tfm.params[1], size) : size / 3;
    double h = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.find(' ', at), text.size());
        std::vector<int> codes;
        for (size_t i = at; i < end; ++i) {
            // Through unsigned char, so that byte 0xE9 is code 233 and not negative.
            codes.push_back((unsigned char)text[i]);
        }
        set_word_result word = machine.set_word(codes);
        for (const set_item &item : word.items) {
            if (item.kind == set_item::kern) {
                h += points(item.amount, size);
                continue;
            }
            place_char(fonts, font, item.code, x + h, y, size, out);
            h += points(dims_of(f, item.code).width, size);
        }
        missing.insert(missing.end(), word.missing.begin(), word.missing.end());
        if (!word.error.empty()) {
            errors.push_back(word.error);
        }
        // Every space counts: two in a row enclose an empty word and add twice the width.
        if (end < text.size()) {
            h += space;
        }
        at = end + 1;
    }
    return h;
}

}  // namespace metrix
