// DVI commands in their shortest forms.
#include "texfont/dvi_commands.h"

#include "texfont/dvi_opcodes.h"

namespace metrix {
namespace {

using namespace dvi;

// The number of bytes that hold `v` as a signed number.
int signed_size(int32_t v) {
    if (v >= -128 && v < 128) {
        return 1;
    }
    if (v >= -32768 && v < 32768) {
        return 2;
    }
    if (v >= -(1 << 23) && v < (1 << 23)) {
        return 3;
    }
    return 4;
}

// A command of the family that starts at `first` (its one-byte form) with a signed amount.
void sized_move(byte_string &out, unsigned char first, int32_t amount) {
    int size = signed_size(amount);
    out.push_back(static_cast<unsigned char>(first + size - 1));
    put_big_endian(out, uint64_t(uint32_t(amount)), size);
}

}  // namespace

void put_big_endian(byte_string &out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Byte by byte: GCC 12 warns wrongly about range inserts into a growing vector.
void put_text(byte_string &out, std::string_view text) {
    for (char c : text) {
        out.push_back(static_cast<unsigned char>(c));
    }
}

void put_bytes(byte_string &out, const byte_string &more) {
    out.reserve(out.size() + more.size());
    for (unsigned char b : more) {
        out.push_back(b);
    }
}

void dvi_set_char(byte_string &out, int code) {
    if (code >= 128) {
        out.push_back(set1);
    }
    out.push_back(static_cast<unsigned char>(code));
}

void dvi_set_rule(byte_string &out, int32_t height, int32_t width) {
    out.push_back(set_rule);
    put_big_endian(out, uint32_t(height), 4);
    put_big_endian(out, uint32_t(width), 4);
}

void dvi_right(byte_string &out, int32_t amount) {
    sized_move(out, right1, amount);
}

void dvi_down(byte_string &out, int32_t amount) {
    sized_move(out, down1, amount);
}

void dvi_push(byte_string &out) {
    out.push_back(push);
}

void dvi_pop(byte_string &out) {
    out.push_back(pop);
}

void dvi_font(byte_string &out, int number) {
    if (number < 64) {
        out.push_back(static_cast<unsigned char>(fnt_num_0 + number));
    } else if (number < 256) {
        out.push_back(fnt1);
        out.push_back(static_cast<unsigned char>(number));
    } else {
        out.push_back(fnt4);
        put_big_endian(out, uint32_t(number), 4);
    }
}

void dvi_special(byte_string &out, std::string_view text) {
    if (text.size() < 256) {
        out.push_back(xxx1);
        out.push_back(static_cast<unsigned char>(text.size()));
    } else {
        out.push_back(xxx4);
        put_big_endian(out, text.size(), 4);
    }
    put_text(out, text);
}

}  // namespace metrix
