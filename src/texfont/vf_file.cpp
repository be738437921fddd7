// The VF file of a virtual font.
#include "texfont/vf_file.h"

#include "texfont/dvi_opcodes.h"
#include "texfont/errors.h"

namespace metrix {
namespace {

using namespace dvi;

// The opcode tells the reader how many bytes the font number takes, and read_font_def expects the
// fields in this same order.
void font_definition(byte_string &out, const vf_mapfont &f, const raw_font_info &raw) {
    if (f.number < 256) {
        out.push_back(fnt_def1);
        out.push_back(static_cast<unsigned char>(f.number));
    } else {
        out.push_back(fnt_def4);
        put_big_endian(out, uint32_t(f.number), 4);
    }
    put_big_endian(out, f.checksum.value_or(raw.checksum), 4);
    put_big_endian(out, uint32_t(f.at), 4);
    put_big_endian(out, f.design_size.value_or(raw.design_size), 4);
    // Each length is stored in a single byte, so 255 is the most the format can carry.
    if (f.name.size() > 255 || f.area.size() > 255) {
        format_error("! font name " + f.area + f.name + " too long for vf file");
    }
    // Without an area the font is found along the search path.
    out.push_back(static_cast<unsigned char>(f.area.size()));
    out.push_back(static_cast<unsigned char>(f.name.size()));
    put_text(out, f.area);
    put_text(out, f.name);
}

void packet(byte_string &out, int code, const vf_char &ch) {
    const byte_string &dvi = ch.dvi;
    // The short form keeps the width in three bytes without a sign, so a negative width or one of
    // 1 << 24 or more needs the long form however few the commands are.
    bool fits = dvi.size() <= max_short_packet && ch.width >= 0 && ch.width < (1 << 24);
    if (fits) {
        // The length doubles as the opcode: a packet with 5 bytes of commands starts with the byte
        // 5.
        out.push_back(static_cast<unsigned char>(dvi.size()));
        out.push_back(static_cast<unsigned char>(code));
        put_big_endian(out, uint32_t(ch.width), 3);
    } else {
        out.push_back(long_char);
        put_big_endian(out, dvi.size(), 4);
        put_big_endian(out, uint32_t(code), 4);
        put_big_endian(out, uint32_t(ch.width), 4);
    }
    put_bytes(out, dvi);
}

}  // namespace

byte_string vf_bytes(const virtual_font &font, uint32_t checksum, const raw_font_info &raw) {
    byte_string out{pre, vf_id};
    // The comment's length is one byte too, but a longer title is cut, not refused.
    std::string_view comment = std::string_view(font.title).substr(0, 255);
    out.push_back(static_cast<unsigned char>(comment.size()));
    put_text(out, comment);
    put_big_endian(out, checksum, 4);
    put_big_endian(out, uint32_t(font.design_size), 4);
    // Definitions go before the packets; read_font_def refuses one that comes later.
    for (const vf_mapfont &f : font.fonts) {
        font_definition(out, f, raw);
    }
    for (size_t c = 0; c < 256; ++c) {
        if (font.chars[c]) {
            packet(out, int(c), *font.chars[c]);
        }
    }
    // At least one post byte is written, then more up to a multiple of four: 10 bytes get two, 12
    // bytes get four.
    do {
        out.push_back(post);
    } while (out.size() % 4 != 0);
    return out;
}

}  // namespace metrix
