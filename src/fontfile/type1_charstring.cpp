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

void put(std::string &out, uint8_t op) {
    out += static_cast<char>(op);
}

void put_escaped(std::string &out, uint8_t op) {
    put(out, op_escape);
    put(out, op);
}

std::string program(std::initializer_list<long> numbers, std::initializer_list<int> ops) {
    std::string out;
    for (long n : numbers)
        put_type1_number(out, n);
    for (int op : ops)
        op >= 256 ? put_escaped(out, static_cast<uint8_t>(op - 256))
                  : put(out, static_cast<uint8_t>(op));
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

}  // namespace

void put_type1_number(std::string &out, long v) {
    if (v >= -107 && v <= 107) {
        out += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        v -= 108;
        out += static_cast<char>(v / 256 + 247);
        out += static_cast<char>(v % 256);
    } else if (v >= -1131 && v <= -108) {
        v = -v - 108;
        out += static_cast<char>(v / 256 + 251);
        out += static_cast<char>(v % 256);
    } else {
        auto u = static_cast<uint32_t>(static_cast<int32_t>(v));
        out += static_cast<char>(255);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>(u >> shift & 0xff);
    }
}

type1_charstrings::type1_charstrings(double scale) : scale_(scale) {
    // The standard subroutines: 0 to 2 for flex, 3 for hint replacement in an interpreter
    // without it, 4 the hint replacement itself ("N 4 callsubr" switches to subroutine N).
    constexpr int callothersubr = 256 + esc_callothersubr, pop = 256 + esc_pop;
    subrs_.push_back(
        program({3, 0}, {callothersubr, pop, pop, 256 + esc_setcurrentpoint, op_return}));
    subrs_.push_back(program({0, 1}, {callothersubr, op_return}));
    subrs_.push_back(program({0, 2}, {callothersubr, op_return}));
    subrs_.push_back(program({}, {op_return}));
    subrs_.push_back(program({1, 3}, {callothersubr, pop, op_callsubr, op_return}));
}

double type1_charstrings::scaled(double value) const {
    return scale_ == 1 ? value : std::round(value * scale_);
}

void put_type1_length(std::string &out, double v) {
    // A fraction of CFF's 16.16 numbers is the quotient of two whole numbers, as Type 1 gives
    // it; finer fractions (from arithmetic) are taken to the nearest 1/65536.
    if (!(std::fabs(v) < 32768)) {  // also a point that left the numbers
        put_type1_number(out, std::lround(v));
        return;
    }
    auto whole = static_cast<long>(v);
    if (static_cast<double>(whole) == v) {
        put_type1_number(out, whole);
        return;
    }
    long sixteenths = std::lround(v * 65536);
    if (sixteenths % 65536 == 0) {
        put_type1_number(out, sixteenths / 65536);
        return;
    }
    long denominator = 65536;
    while (sixteenths % 2 == 0) {
        sixteenths /= 2;
        denominator /= 2;
    }
    put_type1_number(out, sixteenths);
    put_type1_number(out, denominator);
    put_escaped(out, esc_div);
}

void type1_charstrings::stems(std::string &out, const t2_glyph &glyph,
                              const std::vector<bool> *mask) const {
    for (size_t i = 0; i < glyph.stems.size(); ++i) {
        if (mask != nullptr && (i >= mask->size() || !(*mask)[i]))
            continue;
        const t2_stem &s = glyph.stems[i];
        // An edge hint keeps its marker width; its edge is where the marked side lies.
        put_type1_length(out, scaled(s.edge));
        put_type1_length(out, edge_width(s.width) ? s.width : scaled(s.width));
        put(out, s.vertical ? op_vstem : op_hstem);
    }
}

size_t type1_charstrings::hint_subr(const t2_glyph &glyph, const std::vector<bool> &mask) {
    std::string body;
    stems(body, glyph, &mask);
    put(body, op_return);
    auto [at, added] = subr_of_stems_.try_emplace(body, subrs_.size());
    if (added)
        subrs_.push_back(body);
    return at->second;
}

std::string type1_charstrings::empty_glyph(long advance) {
    return program({0, advance}, {op_hsbw, op_endchar});
}

std::string type1_charstrings::glyph(const t2_glyph &glyph, long advance) {
    std::string out = program({0, advance}, {op_hsbw});
    if (glyph.seac) {
        const std::array<double, 4> &a = glyph.seac_args;
        put_type1_number(out, 0);
        put_type1_length(out, scaled(a[0]));
        put_type1_length(out, scaled(a[1]));
        put_type1_number(out, std::lround(a[2]));
        put_type1_number(out, std::lround(a[3]));
        put_escaped(out, esc_seac);
        return out;
    }
    // The stems in force before the first move: the first mask's when one comes first, else
    // all of them.
    size_t first = 0;
    bool masked_start = !glyph.steps.empty() && glyph.steps[0].kind == t2_step::hints;
    stems(out, glyph, masked_start ? &glyph.masks[glyph.steps[0].mask] : nullptr);
    first = masked_start ? 1 : 0;
    double x = 0, y = 0;
    bool open = false;
    auto to = [&](double px, double py) {
        double nx = scaled(px), ny = scaled(py);
        put_type1_length(out, nx - x);
        put_type1_length(out, ny - y);
        x = nx;
        y = ny;
    };
    // A path that draws before its first move starts where the pen is.
    auto start_path = [&] {
        if (open)
            return;
        put_type1_number(out, 0);
        put_type1_number(out, 0);
        put(out, op_rmoveto);
        open = true;
    };
    for (size_t i = first; i < glyph.steps.size(); ++i) {
        const t2_step &s = glyph.steps[i];
        switch (s.kind) {
            case t2_step::hints:
                // A contour that ends here is closed under the hints it was drawn with.
                if (open && ends_contour(glyph.steps, i)) {
                    put(out, op_closepath);
                    open = false;
                }
                put_type1_number(out, static_cast<long>(hint_subr(glyph, glyph.masks[s.mask])));
                put_type1_number(out, 4);
                put(out, op_callsubr);
                break;
            case t2_step::move:
                if (open)
                    put(out, op_closepath);
                to(s.v[0], s.v[1]);
                put(out, op_rmoveto);
                open = true;
                break;
            case t2_step::line:
                start_path();
                to(s.v[0], s.v[1]);
                put(out, op_rlineto);
                break;
            case t2_step::curve:
                start_path();
                to(s.v[0], s.v[1]);
                to(s.v[2], s.v[3]);
                to(s.v[4], s.v[5]);
                put(out, op_rrcurveto);
                break;
        }
    }
    if (open)
        put(out, op_closepath);
    put(out, op_endchar);
    return out;
}

}  // namespace metrix
