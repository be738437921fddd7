// The checks of a parsed property list that need the whole file.
#include "texfont/pl_checks.h"

#include <string>

#include "texfont/ligature_cycle.h"

namespace metrix {
namespace {

// Checks a fully read font for references that lead nowhere and for loops, which cannot be judged
// while later characters may still appear. Each check walks the LIGTABLE or the 256 character
// slots and ends in refuse at its first fault, which throws with the position stored in pl_places.
// The items of pl_places must therefore run parallel to the font's ligtable, index by index.
// Nothing in the font is changed.
bool exists(const virtual_font &font, int code) {
    return code >= 0 && code < 256 && font.chars[size_t(code)].has_value();
}

[[noreturn]] void refuse(pl_position at, std::string text) {
    throw pl_failure{at, std::move(text)};
}

void check_steps(const virtual_font &font, const pl_places &at) {
    const std::vector<ligtable_item> &items = font.ligtable;
    for (size_t i = 0; i < items.size(); ++i) {
        const ligtable_item &item = items[i];
        if (item.kind != ligtable_item::lig && item.kind != ligtable_item::krn) {
            continue;
        }
        const char *step = item.kind == ligtable_item::lig ? "LIG" : "KRN";
        // The boundary character may be missing from the font and still be the right-hand partner
        // of a step; a character that a LIG inserts has to exist.
        if (!exists(font, item.code) && item.code != font.boundary_char) {
            refuse(at.items[i], std::string(step) + " names " + code_name(item.code) +
                                    ", which is neither a CHARACTER nor the BOUNDARYCHAR");
        }
        if (item.kind == ligtable_item::lig && !exists(font, item.target)) {
            refuse(at.items[i],
                   "LIG inserts " + code_name(item.target) + ", which is no CHARACTER");
        }
        // Counts the steps after this one, leaving out labels and STOPs, and ends once there is
        // one more than the SKIP passes over. SKIP 2 needs three later steps, two to pass and one
        // to land on; with two, later stays at 2 and the item is refused.
        int later = 0;
        for (size_t j = i + 1; j < items.size() && later <= item.skip; ++j) {
            later += items[j].kind == ligtable_item::lig || items[j].kind == ligtable_item::krn;
        }
        // Without a SKIP the last step needs no successor: plain_steps puts the stop flag on it
        // even if no STOP follows.
        if (item.skip > 0 && later <= item.skip) {
            refuse(at.items[i], "its SKIP passes over the last instruction of the LIGTABLE");
        }
    }
}

// Which characters a label of the LIGTABLE gives a program: a label followed by an
// instruction before the next STOP.
std::array<bool, 256> programmed(const std::vector<ligtable_item> &items) {
    std::array<bool, 256> has{};
    std::vector<int> pending;
    for (const ligtable_item &item : items) {
        if (item.kind == ligtable_item::label) {
            pending.push_back(item.code);
        } else if (item.kind != ligtable_item::boundary_label) {
            // Labels in a row all share the next step, so they wait in pending until one comes.
            // Labels at the very end are never taken from it and give no program.
            for (int code : pending) {
                has[size_t(code)] = item.kind != ligtable_item::stop;
            }
            pending.clear();
        }
    }
    return has;
}

void check_tags(const virtual_font &font, const pl_places &at) {
    std::array<bool, 256> has_program = programmed(font.ligtable);
    for (int c = 0; c < 256; ++c) {
        const std::optional<vf_char> &ch = font.chars[size_t(c)];
        if (!ch) {
            continue;
        }
        std::string name = code_name(c);
        // A TFM character has one tag and one remainder to hold its lig/kern start, its next
        // larger character or its recipe, so two of them cannot be stored together.
        if (ch->next_larger >= 0 && (has_program[size_t(c)] || ch->varchar)) {
            refuse(at.next_larger[size_t(c)],
                   name + " has a " + (ch->varchar ? "VARCHAR" : "lig/kern program") +
                       " and a NEXTLARGER; a character can have only one of them");
        }
        if (ch->varchar && has_program[size_t(c)]) {
            refuse(at.varchar[size_t(c)], name +
                                              " has a lig/kern program and a VARCHAR; a "
                                              "character can have only one of them");
        }
        if (ch->next_larger >= 0 && !exists(font, ch->next_larger)) {
            refuse(at.next_larger[size_t(c)],
                   "NEXTLARGER names " + code_name(ch->next_larger) + ", which is no CHARACTER");
        }
        if (ch->varchar) {
            const extensible_recipe &r = *ch->varchar;
            // A zero piece is an absent one and needs no character. REP has no such exception:
            // even code 0 must exist there.
            for (int piece : {r.top, r.mid, r.bot}) {
                if (piece != 0 && !exists(font, piece)) {
                    refuse(at.varchar[size_t(c)],
                           "VARCHAR names " + code_name(piece) + ", which is no CHARACTER");
                }
            }
            if (!exists(font, r.rep)) {
                refuse(at.varchar[size_t(c)],
                       "VARCHAR names " + code_name(r.rep) + ", which is no CHARACTER");
            }
        }
    }
}

// TeX follows NEXTLARGER from character to character; a chain that comes back never ends.
void check_chains(const virtual_font &font, const pl_places &at) {
    // Follows the chain from each character for at most 256 steps and looks for a return to that
    // same character. With 1 to 2, 2 to 3 and 3 to 2, the walk from 1 never meets 1 again and ends
    // at the limit, but the walk from 2 comes back and is refused. A negative next_larger ends the
    // chain, since exists rejects it.
    for (int c = 0; c < 256; ++c) {
        int step = c;
        for (int n = 0; n < 256 && exists(font, step); ++n) {
            step = font.chars[size_t(step)]->next_larger;
            if (step == c) {
                refuse(at.next_larger[size_t(c)],
                       "the NEXTLARGER chain of " + code_name(c) + " comes back to it");
            }
        }
    }
}

void check_cycle(const virtual_font &font, const pl_places &at) {
    std::optional<ligature_pair> cycle = find_ligature_cycle(font.ligtable);
    if (!cycle) {
        return;
    }
    // The boundary's label has its position in slot 256, after those of the character codes.
    bool boundary = cycle->left == ligature_pair::left_boundary;
    std::string left = boundary ? "the left boundary" : code_name(cycle->left);
    refuse(at.label[boundary ? 256 : size_t(cycle->left)],
           "the ligatures of " + left + " followed by " + code_name(cycle->right) +
               " come back to that pair without end, and TeX would loop on it");
}

}  // namespace

// Each check throws at its first fault, so this order decides which one is reported when a font
// has several.
void check_parsed_font(const virtual_font &font, const pl_places &at) {
    check_steps(font, at);
    check_tags(font, at);
    check_chains(font, at);
    check_cycle(font, at);
}

}  // namespace metrix
