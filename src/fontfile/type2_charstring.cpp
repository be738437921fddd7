// The Type 2 charstring interpreter. Every operand count, the stack depth, the subroutine
// nesting and the stem count are checked; a charstring that breaks a rule gives an error,
// never a read outside its bytes.
#include "fontfile/type2_charstring.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace metrix {

namespace {

// Runs a glyph's Type 2 charstring and collects its outline as moves, lines and curves with
// absolute coordinates, beside its stems and hint masks. The loop in type2_machine::run decodes
// byte by byte: numbers go onto the operand stack, and other bytes go through step or escaped to a
// handler that checks its operands before using them. A call pushes a frame on `calls`, and the
// loop reads on from whichever frame is on top. A handler that breaks off returns false through
// fail, which stops the run. type2_runner keeps one machine for glyph after glyph and resets it
// before each, while run_type2 makes a runner for a single glyph.
constexpr size_t max_stack = 48, max_nesting = 10, max_stems = 96, transient_size = 32;
// A subroutine may call others up to the nesting limit, so a short program can run very
// long: the work one glyph may take is bounded.
constexpr size_t max_operations = 1 << 20;

// Subroutine numbers are stored less this bias, so that short negative operands reach the first
// ones: in a font of 100 subroutines the operand -107 calls number 0 and 0 calls number 107.
size_t subr_bias(size_t count) {
    return count < 1240 ? 107 : count < 33900 ? 1131 : 32768;
}

// A charstring being read and the offset of its next byte. A caller's frame keeps its offset while
// a subroutine runs, so popping the subroutine's frame resumes right after the call operator.
struct frame {
    cff_bytes code;
    size_t at = 0;
};

// A stack of at most N values in place: the interpreter pushes and pops for every number of
// every glyph, and a vector's checks and growth cost more than the rest of the step.
template <class T, size_t N>
class fixed_stack {
  public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    T *begin() { return items_.data(); }
    T *end() { return items_.data() + size_; }
    const T *begin() const { return items_.data(); }
    const T *end() const { return items_.data() + size_; }
    T &operator[](size_t i) { return items_[i]; }
    const T &operator[](size_t i) const { return items_[i]; }
    T &back() { return items_[size_ - 1]; }
    void pop_back() { --size_; }
    void push_back(const T &value) { items_[size_++] = value; }  // the callers check the room
    // Moves the remaining values down one place. The cost is linear, but take_width needs this at
    // most once a glyph.
    void erase_first() {
        std::copy(begin() + 1, end(), begin());
        --size_;
    }

  private:
    std::array<T, N> items_{};
    size_t size_ = 0;
};

}  // namespace

// The state of one glyph's run. The handlers share the stack, the current point and the call
// frames, so reset must come before each run.
struct type2_machine {
    const cff_font &font;
    t2_glyph glyph;
    fixed_stack<double, max_stack> stack;
    // call refuses to push once 11 frames are held (the glyph's own and ten nested), so the 12
    // places are never exceeded.
    fixed_stack<frame, max_nesting + 2> calls;  // the glyph's own and the nested calls
    std::array<double, transient_size> transient{};
    // The current point, to which each operator's deltas are added. It carries over from one
    // operator, and one subroutine, to the next.
    double x = 0, y = 0;
    // width_seen turns true at the first operator that may carry a width. From then on a surplus
    // operand is an error and no longer a width.
    bool width_seen = false, ended = false;
    size_t operations = 0;
    std::string error;

    explicit type2_machine(const cff_font &f) : font(f) {}

    // Ready for the next glyph, keeping the room the last ones took.
    void reset() {
        glyph.stems.clear();
        glyph.masks.clear();
        glyph.steps.clear();
        glyph.seac = false;
        glyph.seac_args = {};
        stack.clear();
        calls.clear();
        transient = {};
        x = y = 0;
        width_seen = ended = false;
        operations = 0;
        error.clear();
    }

    // Keeps only the first reason and returns false, so that a handler can write `return
    // fail(...)` and each caller passes the failure up to run.
    bool fail(const std::string &reason) {
        if (error.empty())
            error = reason;
        return false;
    }

    bool push(double value) {
        // Arithmetic may overflow (mul) or give no number; no point may depend on either.
        if (!std::isfinite(value))
            return fail("arithmetic beyond the numbers");
        if (stack.size() >= max_stack)
            return fail("stack overflow (more than 48 operands)");
        stack.push_back(value);
        return true;
    }

    // Takes the width off the stack's bottom where a stack-clearing operator finds one more
    // operand than it needs; `extra` tells whether the count says so.
    void take_width(bool extra) {
        // The width lies below the operands, being pushed first, so the bottom value goes and the
        // others keep their order. It is dropped because the caller supplies the advances. For
        // example, 50 10 20 before rmoveto becomes 10 20.
        if (!width_seen && extra && !stack.empty())
            stack.erase_first();
        width_seen = true;
    }

    bool count_is(size_t wanted, const char *op) {
        return stack.size() == wanted || fail(std::string("wrong number of operands to ") + op);
    }

    // Advances the current point and stores the new position in out[0] and out[1]. Calls must
    // follow the order of the outline, since each delta counts from the point before.
    void point(double dx, double dy, double *out) {
        x += dx;
        y += dy;
        out[0] = x;
        out[1] = y;
    }
    void line(double dx, double dy) {
        t2_step step{t2_step::line, {}, 0};
        point(dx, dy, step.v.data());
        glyph.steps.push_back(step);
    }
    // Takes three deltas, each relative to the previous point and not to the curve's start: both
    // control points, then the end point, which becomes the current point.
    void curve(double a, double b, double c, double d, double e, double f) {
        t2_step step{t2_step::curve, {}, 0};
        point(a, b, step.v.data());
        point(c, d, step.v.data() + 2);
        point(e, f, step.v.data() + 4);
        glyph.steps.push_back(step);
    }
    void move(double dx, double dy) {
        t2_step step{t2_step::move, {}, 0};
        point(dx, dy, step.v.data());
        glyph.steps.push_back(step);
    }

    bool stems(bool vertical, const char *op) {
        // Stems come in pairs, so an odd count on the first operator means a width lies at the
        // bottom.
        take_width(stack.size() % 2 == 1);
        // The masks count the stems declared before them: none may follow.
        if (!glyph.masks.empty() || !glyph.steps.empty())
            return fail(std::string(op) + " after the outline or a hintmask began");
        if (stack.size() % 2 != 0)
            return fail(std::string("wrong number of operands to ") + op);
        // Each pair is a gap from the previous stem's far edge and a width. Operands 10 20 30 40
        // give a stem at 10 of width 20, then one at 60 (10 + 20 + 30) of width 40.
        double edge = 0;
        for (size_t i = 0; i < stack.size(); i += 2) {
            if (glyph.stems.size() >= max_stems)
                return fail("more than 96 stem hints");
            edge += stack[i];
            glyph.stems.push_back({vertical, edge, stack[i + 1]});
            edge += stack[i + 1];
        }
        stack.clear();
        return true;
    }

    // Handles hintmask (`record` true) and cntrmask (false). The mask bytes of both must be
    // stepped over, or they would be run as operators, but only hintmask leaves a mask and a step
    // in the glyph.
    bool mask(bool record) {
        // Operands still on the stack are vertical stems whose vstem operator was left out. They
        // must be added before the mask's size is worked out, as they count towards its bits.
        if (!stack.empty() && !stems(true, record ? "hintmask" : "cntrmask"))
            return false;
        width_seen = true;
        frame &f = calls.back();
        // One bit a stem, rounded up to whole bytes: 9 stems take 2 bytes. The bytes follow the
        // operator in the frame being read, which may be a subroutine's.
        size_t bytes = (glyph.stems.size() + 7) / 8;
        if (f.code.size() - f.at < bytes)
            return fail("hintmask beyond the end of the charstring");
        if (record) {
            std::vector<bool> bits(glyph.stems.size());
            // The first stem has the highest bit of the first byte, so stem 9 is read from bit 6
            // of the second byte.
            for (size_t i = 0; i < bits.size(); ++i)
                bits[i] = (f.code[f.at + i / 8] >> (7 - i % 8) & 1) != 0;
            glyph.masks.push_back(std::move(bits));
            // The step holds the mask's index, which places the hint switch between the right
            // drawing steps.
            glyph.steps.push_back({t2_step::hints, {}, glyph.masks.size() - 1});
        }
        f.at += bytes;
        return true;
    }

    bool run(cff_bytes code);
    bool step(int op);
    bool escaped(int op);
    bool path(int op);
    bool curves(int op);
    bool arithmetic(int op);
    bool flex(int op);
    bool call(const std::vector<cff_bytes> &subrs);
    bool end_char();
};

bool type2_machine::call(const std::vector<cff_bytes> &subrs) {
    if (stack.empty())
        return fail("callsubr without a subroutine number");
    // The range and wholeness checks are made on the double, before the cast, since casting a
    // negative or too large value to size_t would be undefined.
    double number = stack.back() + static_cast<double>(subr_bias(subrs.size()));
    stack.pop_back();
    if (number < 0 || number >= static_cast<double>(subrs.size()) || number != std::floor(number))
        return fail("call of a subroutine that does not exist");
    if (calls.size() > max_nesting)
        return fail("subroutine nesting deeper than 10");
    // Only the frame is pushed here. The loop in run picks it up on its next pass, so nested calls
    // use no recursion.
    calls.push_back({subrs[static_cast<size_t>(number)], 0});
    return true;
}

bool type2_machine::end_char() {
    // endchar takes either no operands or four, so one or five means that a width comes first, as
    // in a glyph without stems or moves.
    take_width(stack.size() == 1 || stack.size() == 5);
    // Four operands make the glyph a composite of two others. They are handed on as they stand,
    // and nothing is drawn for them here.
    if (stack.size() == 4) {
        glyph.seac = true;
        std::copy(stack.begin(), stack.end(), glyph.seac_args.begin());
    } else if (!stack.empty()) {
        return fail("wrong number of operands to endchar");
    }
    stack.clear();
    // Stops the loop in run even inside a subroutine. The frames left behind are cleared by the
    // next reset.
    ended = true;
    return true;
}

// rlineto, hlineto, vlineto, the moves.
bool type2_machine::path(int op) {
    size_t n = stack.size();
    switch (op) {
        case 21:  // rmoveto
            // A move can be the glyph's first stack-clearing operator, so it may carry the width.
            // The lines and curves never look for one, and an extra operand there is either an
            // error or read as a coordinate.
            take_width(n == 3);
            if (!count_is(2, "rmoveto"))
                return false;
            move(stack[0], stack[1]);
            break;
        case 22:  // hmoveto
        case 4:   // vmoveto
            take_width(n == 2);
            if (!count_is(1, op == 22 ? "hmoveto" : "vmoveto"))
                return false;
            op == 22 ? move(stack[0], 0) : move(0, stack[0]);
            break;
        case 5:  // rlineto
            if (n == 0 || n % 2 != 0)
                return fail("wrong number of operands to rlineto");
            for (size_t i = 0; i < n; i += 2)
                line(stack[i], stack[i + 1]);
            break;
        default: {  // 6 hlineto, 7 vlineto: alternating directions
            if (n == 0)
                return fail(op == 6 ? "hlineto without operands" : "vlineto without operands");
            bool horizontal = op == 6;
            // One operand a line, the axis changing each time: hlineto with 10 20 30 draws 10
            // across, 20 up and 30 across.
            for (double d : stack) {
                horizontal ? line(d, 0) : line(0, d);
                horizontal = !horizontal;
            }
        }
    }
    stack.clear();
    return true;
}

// The curve operators: rrcurveto, rcurveline, rlinecurve, vvcurveto, hhcurveto, vhcurveto,
// hvcurveto.
bool type2_machine::curves(int op) {
    const auto &s = stack;
    size_t n = s.size(), i = 0;
    auto wrong = [&](const char *name) {
        return fail(std::string("wrong number of operands to ") + name);
    };
    switch (op) {
        case 8:  // rrcurveto
            if (n == 0 || n % 6 != 0)
                return wrong("rrcurveto");
            for (; i < n; i += 6)
                curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            break;
        case 24:  // rcurveline
            if (n < 8 || (n - 2) % 6 != 0)
                return wrong("rcurveline");
            // Stops two operands short, leaving them for the closing line. With 14 operands,
            // curves start at 0 and 6 and the line reads 12 and 13.
            for (; i + 2 < n; i += 6)
                curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            line(s[i], s[i + 1]);
            break;
        case 25:  // rlinecurve
            if (n < 8 || (n - 6) % 2 != 0)
                return wrong("rlinecurve");
            for (; i + 6 < n; i += 2)
                line(s[i], s[i + 1]);
            curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            break;
        case 26:    // vvcurveto
        case 27: {  // hhcurveto
            if (n < 4 || n % 4 > 1)
                return wrong(op == 26 ? "vvcurveto" : "hhcurveto");
            // An odd operand at the front is the first curve's start delta across the main
            // direction. The loop sets it to 0 after that curve, so later curves start straight
            // along the main direction.
            double first = n % 4 == 1 ? s[i++] : 0;
            for (; i < n; i += 4, first = 0) {
                if (op == 26)
                    curve(first, s[i], s[i + 1], s[i + 2], 0, s[i + 3]);
                else
                    curve(s[i], first, s[i + 1], s[i + 2], s[i + 3], 0);
            }
            break;
        }
        default: {  // 30 vhcurveto, 31 hvcurveto: tangents alternate
            if (n < 4 || n % 4 > 1)
                return wrong(op == 30 ? "vhcurveto" : "hvcurveto");
            bool horizontal = op == 31;
            for (; i + 4 <= n; i += 4, horizontal = !horizontal) {
                // Only the final curve may end off its axis: the fifth operand counts when exactly
                // five are left. With 9 operands the first curve takes 0 to 3 with `last` 0, and
                // the second takes 4 to 7 with operand 8 as `last`.
                double last = i + 5 == n ? s[i + 4] : 0;
                if (horizontal)
                    curve(s[i], 0, s[i + 1], s[i + 2], last, s[i + 3]);
                else
                    curve(0, s[i], s[i + 1], s[i + 2], s[i + 3], last);
            }
        }
    }
    stack.clear();
    return true;
}

// The flex operators, drawn as their two curves.
bool type2_machine::flex(int op) {
    const auto &s = stack;
    // Indexed by op - 34, so only operators 34 to 37 may come here, as escaped makes sure. The
    // 13th operand of flex, its depth, is counted but not used, since the curves are always drawn.
    static const size_t wanted[] = {7, 13, 9, 11};  // hflex, flex, hflex1, flex1
    if (s.size() != wanted[op - 34])
        return fail("wrong number of operands to a flex operator");
    // Kept before anything is drawn, because hflex1 must end at the height where it began.
    double y0 = y;
    switch (op) {
        case 34:  // hflex
            curve(s[0], 0, s[1], s[2], s[3], 0);
            // The second curve takes back the first one's rise with -s[2], so hflex ends at its
            // starting height.
            curve(s[4], 0, s[5], -s[2], s[6], 0);
            break;
        case 35:  // flex
            curve(s[0], s[1], s[2], s[3], s[4], s[5]);
            curve(s[6], s[7], s[8], s[9], s[10], s[11]);
            break;
        case 36:  // hflex1
            curve(s[0], s[1], s[2], s[3], s[4], 0);
            // The last delta is worked out before this curve moves y, so y is still the end of the
            // first curve. Adding s[7] gives the height of the second control point, and the
            // difference leads back to y0.
            curve(s[5], 0, s[6], s[7], s[8], y0 - (y + s[7]));
            break;
        default: {  // flex1
            // Sums the first five deltas. The larger distance sets the main direction: the last
            // operand moves along it, and the other axis returns to its start. For dx 50 and dy 3,
            // the end point moves by s[10] across and -3 in height.
            double dx = s[0] + s[2] + s[4] + s[6] + s[8];
            double dy = s[1] + s[3] + s[5] + s[7] + s[9];
            bool horizontal = std::fabs(dx) > std::fabs(dy);
            curve(s[0], s[1], s[2], s[3], s[4], s[5]);
            curve(s[6], s[7], s[8], s[9], horizontal ? s[10] : -dx, horizontal ? -dy : s[10]);
        }
    }
    stack.clear();
    return true;
}

// The arithmetic and storage operators of the escape byte.
bool type2_machine::arithmetic(int op) {
    // The operands each operator needs, by its number. Checking them here lets `pop` below go
    // without a check of its own. Numbers that stand for no operator have 0 and end in the default
    // case.
    static const size_t needs[] = {0, 0, 0, 2, 2, 1, 0, 0, 0, 1, 2, 2, 2, 0, 1, 2,
                                   0, 0, 1, 0, 2, 1, 4, 0, 2, 0, 1, 1, 2, 1, 2};
    if (op > 30 || stack.size() < needs[op])
        return fail("too few operands to an arithmetic operator");
    auto pop = [&] {
        double v = stack.back();
        stack.pop_back();
        return v;
    };
    double b = 0, a = 0;
    switch (op) {
        case 3:
            // The top of the stack is the second operand, so b is popped before a. The order
            // matters for sub, div and exch.
            b = pop(), a = pop();
            return push(a != 0 && b != 0);  // and
        case 4:
            b = pop(), a = pop();
            return push(a != 0 || b != 0);  // or
        case 5:
            return push(pop() == 0);  // not
        case 9:
            return push(std::fabs(pop()));  // abs
        case 10:
            b = pop(), a = pop();
            return push(a + b);  // add
        case 11:
            b = pop(), a = pop();
            return push(a - b);  // sub
        case 12:                 // div
            b = pop(), a = pop();
            return b != 0 ? push(a / b) : fail("division by zero");
        case 14:
            return push(-pop());  // neg
        case 15:
            b = pop(), a = pop();
            return push(a == b);  // eq
        case 18:
            pop();
            return true;  // drop
        case 24:
            b = pop(), a = pop();
            return push(a * b);  // mul
        case 26:                 // sqrt
            a = pop();
            return a >= 0 ? push(std::sqrt(a)) : fail("square root of a negative number");
        case 27:
            a = pop();
            return push(a) && push(a);  // dup
        case 28:
            b = pop(), a = pop();
            return push(b) && push(a);  // exch
        case 20:                        // put
        case 21: {                      // get
            double where = pop();
            // Checked as a double before the cast. A fractional index is cut down, so 3.7 means
            // slot 3.
            if (!(where >= 0 && where < transient_size))
                return fail("transient array index out of range");
            auto slot = static_cast<size_t>(where);
            if (op == 21)
                return push(transient[slot]);
            // The index lay on top of the value, so the value is the next one popped.
            transient[slot] = pop();
            return true;
        }
        case 22: {  // ifelse
            // Popped from the top down, the reverse of the order s1 s2 v1 v2 in which they were
            // pushed.
            double v2 = pop(), v1 = pop(), s2 = pop(), s1 = pop();
            return push(v1 <= v2 ? s1 : s2);
        }
        case 29: {  // index
            double i = pop();
            // A negative index copies the top element, the same as index 0.
            if (i < 0)
                i = 0;
            if (i >= static_cast<double>(stack.size()))
                return fail("index beyond the stack");
            return push(stack[stack.size() - 1 - static_cast<size_t>(i)]);
        }
        case 30: {  // roll
            double j = pop(), n = pop();
            if (n < 0 || n > static_cast<double>(stack.size()) || n != std::floor(n))
                return fail("roll of more elements than the stack holds");
            auto count = static_cast<long>(n);
            if (count == 0)
                return true;
            // fmod brings j below count in size before the cast, since a very large j would not
            // fit a long. The next line turns a negative shift into the equal positive one: for
            // count 3, -1 becomes 2.
            long shift = static_cast<long>(std::fmod(j, static_cast<double>(count)));
            shift = (shift % count + count) % count;
            auto first = stack.end() - count;
            // The top `shift` elements move below the rest of the group: 1 2 3 rolled with n = 3
            // and j = 1 becomes 3 1 2.
            std::rotate(first, stack.end() - shift, stack.end());
            return true;
        }
        default:
            return fail("unknown operator 12 " + std::to_string(op));
    }
}

bool type2_machine::escaped(int op) {
    if (op >= 34 && op <= 37)
        return flex(op);
    if (op == 0)  // dotsection: obsolete, ignored
        return stack.clear(), true;
    if (op == 23)
        return fail("the operator random, which no outline may depend on");
    return arithmetic(op);
}

bool type2_machine::step(int op) {
    switch (op) {
        case 1:
        case 18:
            return stems(false, "hstem");
        case 3:
        case 23:
            return stems(true, "vstem");
        case 19:
        case 20:
            return mask(op == 19);
        case 4:
        case 5:
        case 6:
        case 7:
        case 21:
        case 22:
            return path(op);
        case 8:
        case 24:
        case 25:
        case 26:
        case 27:
        case 30:
        case 31:
            return curves(op);
        case 10:
            return call(font.priv.subrs);
        case 29:
            return call(font.global_subrs);
        case 11:
            // The bottom frame is the glyph's own. Popping it would leave run without a frame to
            // read.
            if (calls.size() == 1)
                return fail("return from the glyph's own charstring");
            calls.pop_back();
            return true;
        case 14:
            return end_char();
        default:
            return fail("unknown operator " + std::to_string(op));
    }
}

// Expects a machine fresh from reset, with no frames and an empty stack. Gives true only when
// endchar was reached.
bool type2_machine::run(cff_bytes code) {
    calls.push_back({code, 0});
    while (!ended) {
        frame &f = calls.back();
        if (f.at >= f.code.size()) {
            // A subroutine may end without return, the glyph's charstring not without endchar.
            if (calls.size() == 1)
                return fail("charstring ends without endchar");
            calls.pop_back();
            continue;
        }
        // Numbers count as well as operators, so a subroutine of nothing but operands uses up the
        // limit too.
        if (++operations > max_operations)
            return fail("charstring runs too long");
        // The bytes after b0, worked out before `at` moves on. Each form with further bytes checks
        // `left` before it reads through `p`.
        size_t left = f.code.size() - f.at - 1;
        uint8_t b0 = f.code[f.at++];
        const uint8_t *p = f.code.data() + f.at;
        bool ok = true;
        if (b0 >= 32 && b0 <= 246) {
            // One byte gives -107 to 107.
            ok = push(b0 - 139);
        } else if (b0 >= 247 && b0 <= 254) {
            if (left < 1)
                return fail("number beyond the end of the charstring");
            // Two bytes continue that range, to 108 to 1131 and -108 to -1131: 247 0 gives 108,
            // and 250 255 gives 3 * 256 + 255 + 108 = 1131.
            int magnitude = (b0 - (b0 <= 250 ? 247 : 251)) * 256 + p[0] + 108;
            f.at += 1;
            ok = push(b0 <= 250 ? magnitude : -magnitude);
        } else if (b0 == 28 || b0 == 255) {
            size_t size = b0 == 28 ? 2 : 4;
            if (left < size)
                return fail("number beyond the end of the charstring");
            f.at += size;
            ok = b0 == 28 ? push(static_cast<int16_t>(p[0] << 8 | p[1]))
                          : push(static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 |
                                                      p[1] << 16 | p[2] << 8 | p[3]) /
                                 65536.0);
        } else if (b0 == 12) {
            if (left < 1)
                return fail("operator beyond the end of the charstring");
            f.at += 1;
            ok = escaped(p[0]);
        } else {
            ok = step(b0);
        }
        if (!ok)
            return false;
    }
    return true;
}

type2_runner::type2_runner(const cff_font &font)
    : machine_(std::make_unique<type2_machine>(font)) {}

type2_runner::~type2_runner() = default;

// The glyph returned belongs to the runner, and the next run overwrites it. `error` is written
// only on a failure, so it should come in empty. After a failure the glyph may hold the part drawn
// so far.
const t2_glyph &type2_runner::run(size_t gid, std::string &error) {
    type2_machine &m = *machine_;
    m.reset();
    if (gid >= m.font.charstrings.size()) {
        error = "no such glyph";
        return m.glyph;
    }
    if (!m.run(m.font.charstrings[gid]))
        error = m.error;
    return m.glyph;
}

// Copies the glyph into the result, because the runner that owns it ends with this function.
t2_result run_type2(const cff_font &font, size_t gid) {
    type2_runner runner(font);
    t2_result result;
    result.glyph = runner.run(gid, result.error);
    return result;
}

}  // namespace metrix
