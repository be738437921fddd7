#include "texfont/ligkern_machine.h"

#include <cstdio>

#include "texfont/ligature_cycle.h"

namespace metrix {
namespace {

constexpr int non_char = 256;
constexpr int stop_flag = 128;
constexpr int kern_flag = 128;
// More ligature steps than any word of a font without ligature circles can need: a stop for
// the case the circle check and the machine ever disagree, instead of looping for ever.
constexpr long steps_per_character = 1L << 16;

std::string octal(int code) {
    if (code >= non_char) {
        return "the left boundary";
    }
    char text[16];
    std::snprintf(text, sizeof text, "O %o", unsigned(code));
    return text;
}

}  // namespace

// One run of the machine over a word. The steps are TeX's main loop: the current character
// (cur_l) meets the one that follows (cur_r); characters that ligatures insert wait on a
// stack above the next character of the input, and the result is set as each current
// character is left behind.
class ligkern_run {
  public:
    ligkern_run(const ligkern_machine &font, const std::vector<int> &codes, size_t first,
                set_word_result &result)
        : font_(font), codes_(codes), pos_(first), result_(result), bchar_(font.bchar_) {}

    /// Sets the word from `first` to the next missing character or the end; returns the
    /// position after what it consumed.
    size_t run();

  private:
    enum class label { lig_loop, lig_loop_at, wrapup, move, move_lig, move_char, lookahead, done };
    struct pending {
        int code;
        bool input;    // a character of the input, not one a ligature inserted
        bool carries;  // an inserted character that took the place of an input character
    };

    label lig_loop();
    label lig_loop_at();
    label command(const ligkern_step &j);
    label ligature(const ligkern_step &j);
    void wrapup();
    label move();
    label move_lig();
    label lookahead();

    const ligkern_machine &font_;
    const std::vector<int> &codes_;
    size_t pos_;
    set_word_result &result_;
    int bchar_;
    int cur_l_ = non_char, cur_r_ = non_char;
    long k_ = 0;
    long steps_ = 0;
    std::vector<pending> stack_;
};

size_t ligkern_run::run() {
    stack_.push_back({codes_[pos_], true, false});
    cur_l_ = codes_[pos_++];
    label next = label::move_char;
    if (font_.bchar_label_ >= 0) {
        cur_r_ = cur_l_;
        cur_l_ = non_char;
        k_ = font_.bchar_label_;
        next = label::lig_loop_at;
    }
    while (next != label::done) {
        switch (next) {
            case label::lig_loop:
                next = lig_loop();
                break;
            case label::lig_loop_at:
                next = lig_loop_at();
                break;
            case label::wrapup:
                wrapup();
                next = label::move;
                break;
            case label::move:
                next = move();
                break;
            case label::move_lig:
                next = move_lig();
                break;
            case label::move_char:
                // The input character becomes part of the current one (itself, or the ligature
                // that swallowed it); the next one is read.
                stack_.pop_back();
                next = label::lookahead;
                break;
            case label::lookahead:
                next = lookahead();
                break;
            case label::done:
                break;
        }
    }
    return pos_;
}

ligkern_run::label ligkern_run::lig_loop() {
    if (cur_r_ == non_char) {
        return label::wrapup;
    }
    long start = font_.start_of(cur_l_);
    if (start < 0) {
        return label::wrapup;
    }
    k_ = start;
    ligkern_step j = font_.tfm_.ligkern_at(size_t(k_));
    if (j.skip > stop_flag) {
        k_ = long(j.restart());
    }
    return label::lig_loop_at;
}

ligkern_run::label ligkern_run::lig_loop_at() {
    for (;;) {
        if (k_ < 0 || size_t(k_) >= font_.tfm_.ligkern.size()) {
            return label::wrapup;
        }
        ligkern_step j = font_.tfm_.ligkern_at(size_t(k_));
        if (j.next == cur_r_ && j.skip <= stop_flag) {
            return command(j);
        }
        if (j.skip >= stop_flag) {
            return label::wrapup;
        }
        k_ += j.skip + 1;
    }
}

ligkern_run::label ligkern_run::command(const ligkern_step &j) {
    if (j.op >= kern_flag) {
        wrapup();
        size_t index = j.kern_index();
        const std::vector<int32_t> &kerns = font_.tfm_.kerns;
        result_.items.push_back({set_item::kern, 0, index < kerns.size() ? kerns[index] : 0});
        return label::move;
    }
    if (++steps_ > steps_per_character * long(codes_.size() + 1)) {
        result_.error = "infinite ligature loop at " + octal(cur_l_) + " and " + octal(cur_r_);
        stack_.clear();
        while (pos_ < codes_.size() && font_.exists(codes_[pos_])) {
            ++pos_;
        }
        return label::done;
    }
    return ligature(j);
}

ligkern_run::label ligkern_run::ligature(const ligkern_step &j) {
    switch (j.op) {
        case 1:  // LIG/: the ligature replaces the current character
        case 5:  // LIG/>
            cur_l_ = j.remainder;
            break;
        case 2:  // /LIG: the ligature replaces the next character
        case 6:  // /LIG>
            cur_r_ = j.remainder;
            if (stack_.empty()) {
                // The right boundary is consumed: it is never tried again.
                stack_.push_back({cur_r_, false, false});
                bchar_ = non_char;
            } else if (stack_.back().input) {
                stack_.back() = {cur_r_, false, true};
            } else {
                stack_.back().code = cur_r_;
            }
            break;
        case 3:  // /LIG/: the ligature goes between the two
            cur_r_ = j.remainder;
            stack_.push_back({cur_r_, false, false});
            break;
        case 7:   // /LIG/>: the current character is passed over
        case 11:  // /LIG/>>
            wrapup();
            cur_l_ = j.remainder;
            break;
        default:  // LIG: the ligature replaces both
            cur_l_ = j.remainder;
            if (stack_.empty()) {
                return label::wrapup;
            }
            return stack_.back().input ? label::move_char : label::move_lig;
    }
    if (j.op > 4 && j.op != 7) {
        return label::wrapup;
    }
    if (cur_l_ < non_char) {
        return label::lig_loop;
    }
    k_ = font_.bchar_label_;
    return label::lig_loop_at;
}

void ligkern_run::wrapup() {
    if (cur_l_ < non_char) {
        result_.items.push_back({set_item::glyph, cur_l_, 0});
    }
}

ligkern_run::label ligkern_run::move() {
    if (stack_.empty()) {
        return label::done;
    }
    cur_l_ = stack_.back().code;
    return stack_.back().input ? label::move_char : label::move_lig;
}

ligkern_run::label ligkern_run::move_lig() {
    pending p = stack_.back();
    stack_.pop_back();
    if (!stack_.empty()) {
        cur_r_ = stack_.back().code;
    } else if (p.carries) {
        return label::lookahead;
    } else {
        cur_r_ = bchar_ < 0 ? non_char : bchar_;
    }
    return label::lig_loop;
}

ligkern_run::label ligkern_run::lookahead() {
    if (pos_ < codes_.size() && font_.exists(codes_[pos_])) {
        cur_r_ = codes_[pos_];
        stack_.push_back({cur_r_, true, false});
        ++pos_;
        if (cur_r_ == font_.false_bchar_) {
            cur_r_ = non_char;
        }
    } else if (pos_ < codes_.size()) {
        // A missing character: TeX warns, drops it and sets what follows as a new word, so
        // no right boundary here.
        cur_r_ = non_char;
    } else {
        cur_r_ = bchar_ < 0 ? non_char : bchar_;
    }
    return label::lig_loop;
}

ligkern_machine::ligkern_machine(const tfm_file &tfm) : tfm_(tfm) {
    const std::vector<uint32_t> &lk = tfm.ligkern;
    if (!lk.empty() && tfm.ligkern_at(0).skip == 255) {
        bchar_ = tfm.ligkern_at(0).next;
        false_bchar_ = exists(bchar_) ? -1 : bchar_;
    }
    if (!lk.empty() && tfm.ligkern_at(lk.size() - 1).skip == 255) {
        bchar_label_ = long(tfm.ligkern_at(lk.size() - 1).restart());
    }
    // TeX itself would repeat a ligature circle for ever; its font tools refuse such a font.
    if (std::optional<ligature_pair> cycle = find_ligature_cycle(ligtable_of(tfm))) {
        refusal_ = "the ligatures of " + octal(cycle->left < 0 ? non_char : cycle->left) +
                   " followed by " + octal(cycle->right) +
                   " come back to that pair without end, and TeX would loop on them";
    }
}

namespace {

// The instructions of a program from instruction k as LIGTABLE items, until it stops.
void program_items(const tfm_file &tfm, size_t k, std::vector<ligtable_item> &items) {
    ligkern_step first = tfm.ligkern_at(k);
    if (first.skip > 128) {
        k = first.restart();
    }
    while (k < tfm.ligkern.size()) {
        ligkern_step j = tfm.ligkern_at(k);
        if (j.skip <= 128 && j.op >= 128) {
            size_t index = j.kern_index();
            int32_t amount = index < tfm.kerns.size() ? tfm.kerns[index] : 0;
            items.push_back({ligtable_item::krn, j.next, 0, 0, amount});
        } else if (j.skip <= 128) {
            items.push_back({ligtable_item::lig, j.next, j.op, j.remainder});
        }
        if (j.skip >= 128) {
            break;
        }
        k += size_t(j.skip) + 1;
    }
    items.push_back({ligtable_item::stop});
}

}  // namespace

std::vector<ligtable_item> ligtable_of(const tfm_file &tfm) {
    std::vector<ligtable_item> items;
    const std::vector<uint32_t> &lk = tfm.ligkern;
    if (!lk.empty() && tfm.ligkern_at(lk.size() - 1).skip == 255) {
        items.push_back({ligtable_item::boundary_label});
        program_items(tfm, tfm.ligkern_at(lk.size() - 1).restart(), items);
    }
    for (int c = tfm.counts.bc; c <= tfm.counts.ec; ++c) {
        const tfm_char &ch = tfm.chars[size_t(c - tfm.counts.bc)];
        if (tfm.has_char(c) && ch.tag == 1 && size_t(ch.remainder) < lk.size()) {
            items.push_back({ligtable_item::label, c});
            program_items(tfm, size_t(ch.remainder), items);
        }
    }
    return items;
}

bool ligkern_machine::exists(int code) const {
    return tfm_.has_char(code);
}

long ligkern_machine::start_of(int code) const {
    if (!exists(code)) {
        return -1;
    }
    const tfm_char &ch = tfm_.chars[size_t(code - tfm_.counts.bc)];
    return ch.tag == 1 ? ch.remainder : -1;
}

set_word_result ligkern_machine::set_word(const std::vector<int> &codes) const {
    set_word_result result;
    if (!refusal_.empty()) {
        result.error = refusal_;
        for (int c : codes) {
            if (exists(c)) {
                result.items.push_back({set_item::glyph, c, 0});
            } else {
                result.missing.push_back(c);
            }
        }
        return result;
    }
    size_t pos = 0;
    while (pos < codes.size() && result.error.empty()) {
        if (!exists(codes[pos])) {
            result.missing.push_back(codes[pos++]);
            continue;
        }
        ligkern_run run(*this, codes, pos, result);
        pos = run.run();
    }
    return result;
}

}  // namespace metrix
