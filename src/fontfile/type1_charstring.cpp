// Type 1 charstrings: each glyph starts at its origin (hsbw with a side bearing of 0, so that
// every point and stem keeps its absolute place), draws its paths with closepath at each end
// and switches hints through subroutine 4.
#include "fontfile/type1_charstring.h"

#include <cmath>

namespace metrix {

namespace {

// Type 1 charstring operators (an escaped one as 12 and its second byte).
enum : uint8_t {
    op_hstem = 1,
    op_vstem = 3,
    op_rlineto = 5,
    op_rrcurveto = 8,
    op_closepath = 9,
    op_callsubr = 10,
    op_return = 11,
    op_escape = 12,
    op_hsbw = 13,
    op_endchar = 14,
    op_rmoveto = 21,
};
constexpr uint8_t esc_seac = 6, esc_div = 12, esc_callothersubr = 16, esc_pop = 17,
                  esc_setcurrentpoint = 33;

// The most bytes that one number, one length, one stem and one step of an outline take.
constexpr size_t most_number = 5, most_length = 2 * most_number + 2;
constexpr size_t most_stem = 2 * most_length + 1;
constexpr size_t most_step = 2 * most_number + 1 + 6 * most_length + 1;  // a curve
constexpr size_t most_ends = 3 * most_number + 1 + 2 + 2 * most_length + 2 * most_number + 2 + 2;

// Writes a charstring into a buffer whose room is made ahead of each step (the bytes are
// written by the million, and a string's checks at each one cost more than the conversion).
// The buffer's size is its capacity while it is written.
class charstring_out {
  public:
    explicit charstring_out(std::string &buffer) : buffer_(buffer) {
        size_t written = buffer.size();
        buffer.resize(buffer.capacity());
        at_ = buffer.data() + written;
    }
    // Gives the buffer back, its size the bytes written.
    void done() { buffer_.resize(size()); }
    size_t size() const { return static_cast<size_t>(at_ - buffer_.data()); }

    // Room for `most` more bytes.
    void room(size_t most) {
        if (buffer_.size() - size() >= most)
            return;
        size_t written = size();
        buffer_.resize(std::max(2 * buffer_.size(), written + most));
        at_ = buffer_.data() + written;
    }
    void op(uint8_t op) { *at_++ = static_cast<char>(op); }
    void escaped(uint8_t op) {
        *at_++ = static_cast<char>(op_escape);
        *at_++ = static_cast<char>(op);
    }
    void number(long v) { at_ = put_type1_number(at_, v); }
    void length(double v);

  private:
    std::string &buffer_;
    char *at_;
};

void charstring_out::length(double v) {
    // A fraction of CFF's 16.16 numbers is the quotient of two whole numbers, as Type 1 gives
    // it; finer fractions (from arithmetic) are taken to the nearest 1/65536.
    if (!(std::fabs(v) < 32768)) {  // also a point that left the numbers
        number(std::lround(v));
        return;
    }
    auto whole = static_cast<long>(v);
    if (static_cast<double>(whole) == v) {
        number(whole);
        return;
    }
    long sixteenths = std::lround(v * 65536);
    if (sixteenths % 65536 == 0) {
        number(sixteenths / 65536);
        return;
    }
    long denominator = 65536;
    while (sixteenths % 2 == 0) {
        sixteenths /= 2;
        denominator /= 2;
    }
    number(sixteenths);
    number(denominator);
    escaped(esc_div);
}

std::string program(std::initializer_list<long> numbers, std::initializer_list<int> ops) {
    std::string out;
    charstring_out to(out);
    to.room(numbers.size() * most_number + ops.size() * 2);
    for (long n : numbers)
        to.number(n);
    for (int op : ops)
        op >= 256 ? to.escaped(static_cast<uint8_t>(op - 256)) : to.op(static_cast<uint8_t>(op));
    to.done();
    return out;
}

// Whether only hint switches lie between step `at` and the next move or the glyph's end.
bool ends_contour(const std::vector<t2_step> &steps, size_t at) {
    for (size_t i = at + 1; i < steps.size(); ++i) {
        if (steps[i].kind != t2_step::hints)
            return steps[i].kind == t2_step::move;
    }
    return true;
}

bool edge_width(double width) {
    return width == -20 || width == -21;
}

double scaled(double value, double scale) {
    return scale == 1 ? value : std::round(value * scale);
}

void put_stems(charstring_out &out, const t2_glyph &glyph, const std::vector<bool> *mask,
               double scale) {
    for (size_t i = 0; i < glyph.stems.size(); ++i) {
        if (mask != nullptr && (i >= mask->size() || !(*mask)[i]))
            continue;
        const t2_stem &s = glyph.stems[i];
        out.room(most_stem);
        // An edge hint keeps its marker width; its edge is where the marked side lies.
        out.length(scaled(s.edge, scale));
        out.length(edge_width(s.width) ? s.width : scaled(s.width, scale));
        out.op(s.vertical ? op_vstem : op_hstem);
    }
}

// "N 4 callsubr" with N left for the numbering, which sees the glyphs in the font's order.
void put_hint_switch(charstring_out &out, type1_drafts &drafts, const t2_glyph &glyph,
                     const std::vector<bool> &mask, double scale) {
    hint_switch s;
    s.at = out.size();
    s.stems_at = drafts.stem_sets.size();
    charstring_out body(drafts.stem_sets);
    put_stems(body, glyph, &mask, scale);
    body.room(1);
    body.op(op_return);
    body.done();
    s.stems_size = drafts.stem_sets.size() - s.stems_at;
    drafts.switches.push_back(s);
    out.number(4);
    out.op(op_callsubr);
}

void put_seac(charstring_out &out, const t2_glyph &glyph, double scale) {
    const std::array<double, 4> &a = glyph.seac_args;
    out.number(0);
    out.length(scaled(a[0], scale));
    out.length(scaled(a[1], scale));
    out.number(std::lround(a[2]));
    out.number(std::lround(a[3]));
    out.escaped(esc_seac);
}

void put_hsbw(charstring_out &out, long advance) {
    out.number(0);
    out.number(advance);
    out.op(op_hsbw);
}

void put_outline(charstring_out &out, type1_drafts &drafts, const t2_glyph &glyph, double scale) {
    // The stems in force before the first move: the first mask's when one comes first, else
    // all of them.
    bool masked_start = !glyph.steps.empty() && glyph.steps[0].kind == t2_step::hints;
    put_stems(out, glyph, masked_start ? &glyph.masks[glyph.steps[0].mask] : nullptr, scale);
    size_t first = masked_start ? 1 : 0;
    double x = 0, y = 0;
    bool open = false;
    auto to = [&](double px, double py) {
        double nx = scaled(px, scale), ny = scaled(py, scale);
        out.length(nx - x);
        out.length(ny - y);
        x = nx;
        y = ny;
    };
    // A path that draws before its first move starts where the pen is.
    auto start_path = [&] {
        if (open)
            return;
        out.number(0);
        out.number(0);
        out.op(op_rmoveto);
        open = true;
    };
    for (size_t i = first; i < glyph.steps.size(); ++i) {
        const t2_step &s = glyph.steps[i];
        out.room(most_step);
        switch (s.kind) {
            case t2_step::hints:
                // A contour that ends here is closed under the hints it was drawn with.
                if (open && ends_contour(glyph.steps, i)) {
                    out.op(op_closepath);
                    open = false;
                }
                put_hint_switch(out, drafts, glyph, glyph.masks[s.mask], scale);
                break;
            case t2_step::move:
                if (open)
                    out.op(op_closepath);
                to(s.v[0], s.v[1]);
                out.op(op_rmoveto);
                open = true;
                break;
            case t2_step::line:
                start_path();
                to(s.v[0], s.v[1]);
                out.op(op_rlineto);
                break;
            case t2_step::curve:
                start_path();
                to(s.v[0], s.v[1]);
                to(s.v[2], s.v[3]);
                to(s.v[4], s.v[5]);
                out.op(op_rrcurveto);
                break;
        }
    }
    out.room(2);
    if (open)
        out.op(op_closepath);
}

}  // namespace

size_t type1_number_size(long v) {
    return v >= -107 && v <= 107 ? 1 : v >= -1131 && v <= 1131 ? 2 : 5;
}

char *put_type1_number(char *out, long v) {
    if (v >= -107 && v <= 107) {
        *out++ = static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        v -= 108;
        *out++ = static_cast<char>(v / 256 + 247);
        *out++ = static_cast<char>(v % 256);
    } else if (v >= -1131 && v <= -108) {
        v = -v - 108;
        *out++ = static_cast<char>(v / 256 + 251);
        *out++ = static_cast<char>(v % 256);
    } else {
        auto u = static_cast<uint32_t>(static_cast<int32_t>(v));
        *out++ = static_cast<char>(255);
        for (int shift = 24; shift >= 0; shift -= 8)
            *out++ = static_cast<char>(u >> shift & 0xff);
    }
    return out;
}

type1_subrs::type1_subrs() {
    // The standard subroutines: 0 to 2 for flex, 3 for hint replacement in an interpreter
    // without it, 4 the hint replacement itself ("N 4 callsubr" switches to subroutine N).
    constexpr int callothersubr = 256 + esc_callothersubr, pop = 256 + esc_pop;
    standard_.push_back(
        program({3, 0}, {callothersubr, pop, pop, 256 + esc_setcurrentpoint, op_return}));
    standard_.push_back(program({0, 1}, {callothersubr, op_return}));
    standard_.push_back(program({0, 2}, {callothersubr, op_return}));
    standard_.push_back(program({}, {op_return}));
    standard_.push_back(program({1, 3}, {callothersubr, pop, op_callsubr, op_return}));
    bodies_.assign(standard_.begin(), standard_.end());
}

size_t type1_subrs::number(std::string_view body) {
    auto [at, added] = of_body_.try_emplace(body, bodies_.size());
    if (added)
        bodies_.push_back(body);
    return at->second;
}

void draft_empty_glyph(type1_drafts &drafts, long advance) {
    charstring_out out(drafts.bytes);
    out.room(most_ends);
    put_hsbw(out, advance);
    out.op(op_endchar);
    out.done();
}

void draft_type1_glyph(type1_drafts &drafts, const t2_glyph &glyph, long advance, double scale) {
    charstring_out out(drafts.bytes);
    out.room(most_ends);
    put_hsbw(out, advance);
    if (glyph.seac) {
        put_seac(out, glyph, scale);  // which ends the charstring
    } else {
        put_outline(out, drafts, glyph, scale);
        out.op(op_endchar);
    }
    out.done();
}

}  // namespace metrix
