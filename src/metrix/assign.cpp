// Assignment of output codes: the output encoding places characters first; then, unless
// only encoded characters are wanted, the rest of the raw font and the composites find
// free codes, and composites lose their codes when a part has none.
#include "metrix/assign.h"

#include "metrix/model.h"

namespace metrix {
namespace {

bool in_code_range(int code) {
    return code >= 0 && code < 256;
}

void place(adobe_char &ch, int code) {
    ch.tex_code = code;
    tex_by_code[size_t(code)] = &ch;
}

bool buildable(const adobe_char &ch) {
    return ch.adobe_code >= 0 || !ch.parts.empty();
}

void place_encoded() {
    for (int i = 0; i < 256; ++i) {
        const std::string &name = out_vector.names[size_t(i)];
        if (name.empty() || name == ".notdef") {
            continue;
        }
        adobe_char *ch = lookup_char(name);
        if (ch == nullptr || !buildable(*ch)) {
            continue;
        }
        // Chains grow at the front here, so they run highest code first until reversed.
        if (ch->tex_code >= 0) {
            next_code[size_t(i)] = ch->tex_code;
        }
        place(*ch, i);
    }
}

void place_at_own_codes() {
    for (adobe_char *ch : char_list) {
        if (in_code_range(ch->adobe_code) && ch->tex_code < 0 &&
            tex_by_code[size_t(ch->adobe_code)] == nullptr) {
            place(*ch, ch->adobe_code);
        }
    }
}

void place_remaining() {
    int cursor = 128;
    for (adobe_char *ch : char_list) {
        if (ch->tex_code >= 0 || !buildable(*ch)) {
            continue;
        }
        while (tex_by_code[size_t(cursor)] != nullptr) {
            cursor = (cursor + 1) % 256;
            if (cursor == 128) {
                return;  // every code is taken
            }
        }
        place(*ch, cursor);
    }
}

bool part_missing(const adobe_char &x) {
    for (const pcc_entry &part : x.parts) {
        const adobe_char *p = lookup_char(part.name);
        if (p == nullptr || p->tex_code < 0) {
            return true;
        }
    }
    return false;
}

// A composite that cannot be built gives up every one of its codes, not only the first:
// the others would otherwise show a character that has no code of its own.
void drop_codes(adobe_char &x) {
    for (int code : codes_of(x)) {
        tex_by_code[size_t(code)] = nullptr;
        next_code[size_t(code)] = -1;
    }
    x.tex_code = -1;
}

void check_composites() {
    for (int c = 0; c < 256; ++c) {
        adobe_char *x = tex_by_code[size_t(c)];
        if (x != nullptr && !x->parts.empty() && x->tex_code >= 0 && part_missing(*x)) {
            drop_codes(*x);
        }
    }
}

void reverse_chain(adobe_char &ch) {
    int previous = -1;
    int code = ch.tex_code;
    while (code != -1) {
        int following = next_code[size_t(code)];
        next_code[size_t(code)] = previous;
        previous = code;
        code = following;
    }
    ch.tex_code = previous;
}

// Only a character that holds its first code has a chain of its own. The boundary
// pseudo-character's code may belong to a real character, whose chain it must not touch.
void order_chains() {
    for (adobe_char *ch : char_list) {
        if (in_code_range(ch->tex_code) && tex_by_code[size_t(ch->tex_code)] == ch) {
            reverse_chain(*ch);
        }
    }
}

}  // namespace

std::vector<int> codes_of(const adobe_char &ch) {
    std::vector<int> codes;
    for (int code = ch.tex_code; in_code_range(code) && codes.size() < 256;
         code = next_code[size_t(code)]) {
        codes.push_back(code);
    }
    return codes;
}

bool is_raw_code(int code) {
    return in_code_range(code) && adobe_by_code[size_t(code)] != nullptr;
}

void assign_codes() {
    place_encoded();
    if (options.only_encoded) {
        return;
    }
    place_at_own_codes();
    reverse_char_list();
    place_remaining();
    check_composites();
    order_chains();
}

}  // namespace metrix
