// The LIGTABLE of a property list: labels, lig/kern steps, STOP and SKIP.
#include "texfont/lig_ops.h"
#include "texfont/pl_parser.h"

namespace metrix {

// Collects the LIGTABLE into a flat list of labels, steps and STOPs, in file order. The item list,
// places_.items and removed_ grow together, one entry per item, because drop_replaced_labels later
// reads them by the same index. step_ended_ links the properties: a LIG or KRN sets it, and a
// label, STOP or SKIP clears it. The program may be spread over several LIGTABLE lists, since all
// append to the same items.
void pl_parser::ligtable(pl_position opened) {
    properties("LIGTABLE", opened,
               [&](const std::string &name, pl_position at) { ligtable_property(name, at); });
}

void pl_parser::ligtable_property(const std::string &name, pl_position at) {
    ligtable_item item;
    if (name == "LABEL") {
        in_.skip_blanks();
        if (in_.peek() == 'B' || in_.peek() == 'b') {
            pl_position word_at = in_.position();
            if (in_.name() != "BOUNDARYCHAR") {
                throw pl_failure{word_at, "expected a character code or BOUNDARYCHAR after LABEL"};
            }
            label(256, at);
        } else {
            label(in_.byte_value(), at);
        }
    } else if (name == "STOP" || name == "SKIP") {
        // A step takes a single STOP or SKIP, directly after it; a STOP after a SKIP or a label is
        // refused.
        if (!step_ended_) {
            throw pl_failure{at, name + " must follow LIG or KRN"};
        }
        if (name == "STOP") {
            font_.ligtable.push_back(ligtable_item{});
            places_.items.push_back(at);
            removed_.push_back(false);
        } else {
            in_.skip_blanks();
            pl_position amount_at = in_.position();
            int skip = in_.byte_value();
            // The skip byte of a TFM instruction means stop from 128 on, which leaves 0 to 127 for
            // distances.
            if (skip > 127) {
                throw pl_failure{amount_at, "SKIP passes over at most 127 instructions"};
            }
            // The last item is the LIG or KRN itself, as step_ended_ has just shown.
            font_.ligtable.back().skip = skip;
        }
        step_ended_ = false;
    } else if (name == "KRN") {
        item.kind = ligtable_item::krn;
        item.code = in_.byte_value();
        item.kern = in_.dimension(units_);
        step(item, at);
    } else {
        int op = lig_op_byte_of(name);
        if (op < 0) {
            unknown(name, at, "of the LIGTABLE");
        }
        item.kind = ligtable_item::lig;
        item.op = op;
        item.code = in_.byte_value();
        item.target = in_.byte_value();
        step(item, at);
    }
    in_.close(name);
}

// A character labelled again keeps the later program, as TeX's font tools do.
void pl_parser::label(int code, pl_position at) {
    // The earlier label is marked and not erased, so that the indexes in label_item_ stay valid.
    // It has to go before compiling, because plain_steps would otherwise keep the first program of
    // the two.
    if (auto earlier = label_item_.find(code); earlier != label_item_.end()) {
        warn(at, (code == 256 ? std::string("BOUNDARYCHAR") : code_name(code)) +
                     " already appeared in a LIGTABLE LABEL; the later program is kept");
        removed_[earlier->second] = true;
    }
    ligtable_item item;
    item.kind = code == 256 ? ligtable_item::boundary_label : ligtable_item::label;
    item.code = code == 256 ? 0 : code;
    // Taken before the push_back below, the size is the index the new label will get.
    label_item_[code] = font_.ligtable.size();
    places_.label[size_t(code)] = at;
    font_.ligtable.push_back(item);
    places_.items.push_back(at);
    removed_.push_back(false);
    step_ended_ = false;
}

void pl_parser::step(ligtable_item item, pl_position at) {
    font_.ligtable.push_back(item);
    places_.items.push_back(at);
    removed_.push_back(false);
    step_ended_ = true;
}

}  // namespace metrix
