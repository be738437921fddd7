// LIGKERN statements and the built-in lines that stand in for them.
#include "metrix/ligkern.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "metrix/afm.h"

namespace metrix {

namespace {

// These lines take the same path as a LIGKERN comment of an encoding file: each becomes the
// current line, its statements are cut at ";", and the number of tokens picks the handler, three
// for kern and boundary commands, four for ligatures. Order matters: the lines that strip kerns
// from space and the digits stand before the "<>" lines, whose effect depends on which characters
// still have kerns. A glyph that the font lacks on the left of a statement makes it a no-op, so
// one table serves every font.
constexpr std::array<const char *, 44> builtin_ligkern = {
    "% LIGKERN space l =: lslash ; space L =: Lslash ;",
    "% LIGKERN question quoteleft =: questiondown ;",
    "% LIGKERN exclam quoteleft =: exclamdown ;",
    "% LIGKERN hyphen hyphen =: endash ; endash hyphen =: emdash ;",
    "% LIGKERN quoteleft quoteleft =: quotedblleft ;",
    "% LIGKERN quoteright quoteright =: quotedblright ;",
    "% LIGKERN space {} * ; * {} space ; zero {} * ; * {} zero ;",
    "% LIGKERN one {} * ; * {} one ; two {} * ; * {} two ;",
    "% LIGKERN three {} * ; * {} three ; four {} * ; * {} four ;",
    "% LIGKERN five {} * ; * {} five ; six {} * ; * {} six ;",
    "% LIGKERN seven {} * ; * {} seven ; eight {} * ; * {} eight ;",
    "% LIGKERN nine {} * ; * {} nine ;",
    "% LIGKERN Aacute <> A ; aacute <> a ;",
    "% LIGKERN Acircumflex <> A ; acircumflex <> a ;",
    "% LIGKERN Adieresis <> A ; adieresis <> a ;",
    "% LIGKERN Agrave <> A ; agrave <> a ;",
    "% LIGKERN Aring <> A ; aring <> a ;",
    "% LIGKERN Atilde <> A ; atilde <> a ;",
    "% LIGKERN Ccedilla <> C ; ccedilla <> c ;",
    "% LIGKERN Eacute <> E ; eacute <> e ;",
    "% LIGKERN Ecircumflex <> E ; ecircumflex <> e ;",
    "% LIGKERN Edieresis <> E ; edieresis <> e ;",
    "% LIGKERN Egrave <> E ; egrave <> e ;",
    "% LIGKERN Iacute <> I ; iacute <> i ;",
    "% LIGKERN Icircumflex <> I ; icircumflex <> i ;",
    "% LIGKERN Idieresis <> I ; idieresis <> i ;",
    "% LIGKERN Igrave <> I ; igrave <> i ;",
    "% LIGKERN Ntilde <> N ; ntilde <> n ;",
    "% LIGKERN Oacute <> O ; oacute <> o ;",
    "% LIGKERN Ocircumflex <> O ; ocircumflex <> o ;",
    "% LIGKERN Odieresis <> O ; odieresis <> o ;",
    "% LIGKERN Ograve <> O ; ograve <> o ;",
    "% LIGKERN Oslash <> O ; oslash <> o ;",
    "% LIGKERN Otilde <> O ; otilde <> o ;",
    "% LIGKERN Scaron <> S ; scaron <> s ;",
    "% LIGKERN Uacute <> U ; uacute <> u ;",
    "% LIGKERN Ucircumflex <> U ; ucircumflex <> u ;",
    "% LIGKERN Udieresis <> U ; udieresis <> u ;",
    "% LIGKERN Ugrave <> U ; ugrave <> u ;",
    "% LIGKERN Yacute <> Y ; yacute <> y ;",
    "% LIGKERN Ydieresis <> Y ; ydieresis <> y ;",
    "% LIGKERN Zcaron <> Z ; zcaron <> z ;",
    "% LIGKERN f i =: fi ; f l =: fl ; f f =: ff ; ff i =: ffi ;",
    "% LIGKERN ff l =: ffl ;",
};

// "* {} name" statements waiting to be applied together. Kern removals commute with one
// another, so one pass over every kern pair of the font serves a whole run of them; any other
// statement, the end of a comment and the end of the built-in lines apply what is waiting.
std::vector<std::string> pending_removals;
// True only while the built-in lines run; parse_ligkern then leaves the waiting names for the next
// line instead of applying them at the end of its comment.
bool hold_removals = false;

// Removes from every character the kern pairs whose successor is one of `names`.
void remove_kerns_to_any(const std::vector<std::string> &names) {
    // Bit n stands for a name of n characters, and bit 63 for 63 or more, which keeps the shift
    // within 64 bits. For "one" and "three" the mask is 8 + 32 = 40; the successor "V" tests bit
    // 1, finds 0 and skips the string comparisons.
    uint64_t sizes = 0;  // a quick test first: most successors have none of the sizes
    for (const std::string &name : names)
        sizes |= uint64_t{1} << std::min<size_t>(name.size(), 63);
    auto named = [&](const kern_entry &k) {
        std::string_view successor = k.successor.view();
        if ((sizes >> std::min<size_t>(successor.size(), 63) & 1) == 0)
            return false;
        return std::find(names.begin(), names.end(), successor) != names.end();
    };
    for (adobe_char *c : char_list)
        c->kerns.remove_if(named);
}

// Must run before anything that looks at a character's kern list, since until then the list still
// holds pairs that a statement has already removed.
void apply_pending_removals() {
    if (pending_removals.empty())
        return;
    remove_kerns_to_any(pending_removals);
    pending_removals.clear();
}

int skip_separators(int pos) {
    // The terminating zero counts as a separator too, so without the first test the scan would run
    // past the end of the line.
    while (line_buffer[pos] != '\0' && is_separator(line_buffer[pos]))
        ++pos;
    return pos;
}

// "||" "=" n
void assign_boundary(std::string_view number) {
    adobe_char *pseudo = lookup_char("||");
    // -1 means that no boundary character is set yet; 0 is a valid code and counts as set.
    if (boundary_char != -1)
        conv_error("! multiple boundary character commands?");
    bool out_of_range = false;
    std::optional<int> n = parse_int(number, out_of_range);
    // A number that parse_int reports as out of range passes this test and gets the 0..255 message
    // below, as 300 does.
    if (!n && !out_of_range)
        conv_error("! expected number assignment for boundary char");
    if (!n || *n < 0 || *n > 255)
        conv_error("! boundary character number must be 0..255");
    // n holds a value here, because a message beginning with "!" does not return.
    boundary_char = *n;
    if (pseudo == nullptr)
        conv_error("! internal error: boundary char");
    pseudo->tex_code = *n;
}

// The position of the symbol in lig_op_symbols is the operation code stored in the ligature entry.
int lig_operation(std::string_view op) {
    for (size_t i = 0; i < lig_op_symbols.size(); ++i) {
        if (op == lig_op_symbols[i])
            return static_cast<int>(i);
    }
    conv_error("! bad ligature op specified");
    return -1;
}

// A B op C. A ligature leaves the kern pairs between A and B as they are.
void ligature_statement(std::string_view a, std::string_view b, std::string_view op,
                        std::string_view c) {
    // Looked up first, so a misspelt operator is fatal even when the font has no character A.
    int operation = lig_operation(op);
    adobe_char *left = lookup_char(a);
    if (left == nullptr)
        return;
    if (c == "||")
        conv_error("! you can't lig to the boundary character!");
    if (fixed_pitch)
        return;
    // A character keeps one ligature per successor made here: a statement for a pair that already
    // has one, from the font's metrics or an earlier statement, overwrites its result and
    // operation.
    lig_entry *entry = nullptr;
    for (lig_entry &lig : left->ligs) {
        if (lig.successor == b) {
            entry = &lig;
            break;
        }
    }
    if (entry == nullptr) {
        entry = &left->ligs.emplace_front();
        entry->successor = std::string(b);
    }
    entry->substitute = std::string(c);
    entry->operation = static_cast<int16_t>(operation);
    entry->boundary = b == "||" ? 1 : 0;
    if (b == "||" && a == "||")
        conv_error("! you can't lig boundarychar boundarychar!");
}

void three_token_statement(std::string_view a, std::string_view op, std::string_view b) {
    if (op == "{}" && a == "*" && b != "*") {
        // The name is copied because b points into line_buffer, which the next line overwrites
        // while removals may still be waiting.
        pending_removals.emplace_back(b);
        return;
    }
    if (op == "{}") {
        remove_kerns(a, b, nullptr);
        return;
    }
    // "<>" does nothing for a character that has kerns, so a waiting removal that would empty its
    // list has to take effect first.
    apply_pending_removals();
    if (op == "<>") {
        add_kern_like(a, b);
    } else if (a == "||" && op == "=") {
        assign_boundary(b);
    } else {
        conv_error("! bad form in LIGKERN command");
    }
}

// One statement: up to five tokens before ";" or the end of the comment.
void ligkern_statement() {
    // The fifth slot exists only to detect excess: "f i =: fi ;" fills four, and a fifth token
    // before ";" is an error. The views stay valid through the statement because next_token cuts
    // the line in place.
    std::array<std::string_view, 5> tokens;
    size_t count = 0;
    while (count < tokens.size() && line_buffer[scan_pos] != '\0') {
        std::string_view token = next_token();
        if (token == ";")
            break;
        tokens[count++] = token;
    }
    if (count > 4)
        conv_error("! too many parameters in lig kern data");
    // An empty statement, such as a second ";" in a row, ends up here with a count of 0 and is
    // fatal.
    if (count < 3)
        conv_error("! too few parameters in lig kern data");
    if (count == 3) {
        three_token_statement(tokens[0], tokens[1], tokens[2]);
    } else {
        apply_pending_removals();
        ligature_statement(tokens[0], tokens[1], tokens[2], tokens[3]);
    }
}

}  // namespace

void parse_ligkern(int comment) {
    // The statements are read through the shared scan_pos, so the caller's position is put back at
    // the end; a comment that is not LIGKERN returns before it is touched.
    int saved = scan_pos;
    int pos = skip_separators(comment + 1);
    if (std::strncmp(line_buffer.data() + pos, "LIGKERN", 7) != 0)
        return;
    ligkern_seen = true;
    scan_pos = skip_separators(pos + 7);
    while (line_buffer[scan_pos] != '\0')
        ligkern_statement();
    if (!hold_removals)
        apply_pending_removals();
    scan_pos = saved;
}

// When a character is given, left is ignored, even if it is "*".
void remove_kerns(std::string_view left, std::string_view right, adobe_char *character) {
    if (character == nullptr && left == "*") {
        if (right == "*") {
            for (adobe_char *c : char_list)
                c->kerns.clear();
        } else {
            remove_kerns_to_any({std::string(right)});
        }
        return;
    }
    if (character == nullptr)
        character = lookup_char(left);
    if (character == nullptr)
        return;
    if (right == "*") {
        character->kerns.clear();
        return;
    }
    character->kerns.remove_if([&](const kern_entry &k) { return k.successor == right; });
}

void add_kern_like(std::string_view left, std::string_view right) {
    adobe_char *l = lookup_char(left);
    adobe_char *r = lookup_char(right);
    // Kerns of its own win: Aacute is tied to A only while its own list is empty.
    if (l == nullptr || r == nullptr || !l->kerns.empty())
        return;
    // No pair is copied; the right character just records that the left one shares its kerns.
    r->kern_like.push_front(kern_alias{l});
}

// Replaces the current line and its scan position, so the caller must be done with both. The names
// space and zero to nine, gathered over six lines, wait until "Aacute <> A" and then go in one
// pass over the font's kerns.
void apply_builtin_ligkern() {
    // The digit lines remove kerns only: their removals wait for the "<>" lines after them.
    hold_removals = true;
    for (const char *line : builtin_ligkern) {
        set_line(line);
        parse_ligkern(0);
    }
    // Cleared so that later comments apply their removals at their own end; the call after it
    // catches removals that no other statement followed.
    hold_removals = false;
    apply_pending_removals();
}

}  // namespace metrix
