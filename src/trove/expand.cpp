// Variable and brace expansion of search paths and names, and the TRV_DOT rewrite.
#include "trove/expand.h"

#include <vector>

#include "platform/environment.h"
#include "trove/cnf.h"
#include "trove/elt_dirs.h"
#include "trove/expansion_bounds.h"
#include "trove/messages.h"
#include "trove/path_elements.h"

namespace trove {
namespace {

using string_vector = std::vector<std::string>;

/// Names whose values are being expanded; entries are only ever added, never removed.
struct expanding_mark {
    std::string name;
    bool expanding;
};
std::vector<expanding_mark> expanding_marks;

// A name gets one entry at its first mark; later calls only flip the flag, so the list grows with
// the number of distinct names, not of expansions.
void mark_expanding(std::string_view name, bool flag) {
    for (auto &mark : expanding_marks) {
        if (mark.name == name) {
            mark.expanding = flag;
            return;
        }
    }
    expanding_marks.push_back({std::string(name), flag});
}

/// Marks a name for the life of the object, so that the mark goes however the expansion
/// ends (a caller may unwind from a fatal error and go on).
class expanding_scope {
  public:
    // The object keeps a view, so the string behind the name must outlive it; the destructor needs
    // it to find the entry again.
    explicit expanding_scope(std::string_view name) : name_(name) { mark_expanding(name_, true); }
    ~expanding_scope() { mark_expanding(name_, false); }
    // The destructor of a copy would clear the mark while the original is still expanding the
    // name.
    expanding_scope(const expanding_scope &) = delete;
    expanding_scope &operator=(const expanding_scope &) = delete;

  private:
    std::string_view name_;
};

bool is_expanding(std::string_view name) {
    for (const auto &mark : expanding_marks) {
        if (mark.name == name) {
            return mark.expanding;
        }
    }
    return false;
}

/// ASCII only: bytes 128 to 255 never belong to a variable name.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A variable set to the empty string counts as unset, so that the lookup goes on to the next
// source.
std::optional<std::string> non_empty_env(const std::string &name) {
    auto value = platform::get_env(name.c_str());
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

// The first source with a value wins, and the value comes back unexpanded. With the program name
// "latex", NAME_latex in the environment is asked before NAME, and the configuration table last.
std::optional<std::string> raw_variable_value(const std::string &name) {
    if (auto value = non_empty_env(name + "_" + trv_program_name)) {
        return value;
    }
    if (auto value = non_empty_env(name)) {
        return value;
    }
    return trv_cnf_value(name);
}

// Appends to `out`; an unknown name, or one already being expanded, adds nothing, so "a${X}b"
// without a value for X becomes "ab".
void expand_one_variable(const std::string &name, std::string &out) {
    if (is_expanding(name)) {
        trv_warning("trove: variable `%s' references itself (eventually)", name.c_str());
        return;
    }
    // A reference counts even when it gives nothing: a value of empty references that
    // double at every level would otherwise run for ever.
    expansion_produces(name.size() + 1);
    const auto value = raw_variable_value(name);
    if (!value) {
        return;
    }
    std::string expansion;
    {
        // The mark covers just the nested expansion. With A=$B and B=$A, the inner $A finds A
        // marked and the recursion ends there; "$X$X" is no self-reference, as the first mark is
        // cleared before the second lookup.
        const expanding_scope scope(name);
        expansion = trv_expand_variables(*value);
    }
    expansion_produces(expansion.size());
    out += expansion;
}

/// "a" crossed with "1", "2" gives "a1", "a2"; the element of `more` varies slowest.
void string_vector_cross(string_vector &target, const string_vector &more) {
    // An empty list on either side is neutral here rather than making the product empty; this lets
    // `partial` start out empty.
    if (more.empty()) {
        return;
    }
    if (target.empty()) {
        target = more;
        return;
    }
    // Every alternative counts with the separator that will follow it.
    std::size_t target_bytes = 0, more_bytes = 0;
    for (const auto &t : target) {
        target_bytes += t.size();
    }
    for (const auto &m : more) {
        more_bytes += m.size();
    }
    // Counted before the product is built. "a", "bc" crossed with "1", "2" count 3 * 2 + 2 * 2 + 2
    // * 2 = 14: ten characters and four separators.
    expansion_produces(target_bytes * more.size() + more_bytes * target.size() +
                       target.size() * more.size());
    string_vector crossed;
    crossed.reserve(target.size() * more.size());
    for (const auto &m : more) {
        for (const auto &t : target) {
            crossed.push_back(t + m);
        }
    }
    target = std::move(crossed);
}

// An empty segment is still a list of one empty string, so "{,a}b" keeps its empty alternative and
// gives "b" and "ab".
void prefix_alternatives(string_vector &partial, std::string_view segment) {
    string_vector_cross(partial, {std::string(segment)});
}

struct alternatives {
    string_vector list;
    /// Where the scan stopped: the closing "}" or the end of the text.
    std::size_t stop;
};

void append_all(string_vector &target, string_vector &more) {
    for (auto &item : more) {
        target.push_back(std::move(item));
    }
    more.clear();
}

// Scans from `at` to the "}" that closes this level, or to the end. `result` holds the finished
// alternatives, `partial` the one being built, and `start` the beginning of literal text not yet
// added to it. For "a{b,c}d", `partial` goes from "a" to "ab", "ac" and then to "abd", "acd".
alternatives brace_alternatives(std::string_view text, std::size_t at) {
    const expansion_step step(text);
    string_vector result, partial;
    std::size_t start = at;
    while (at < text.size() && text[at] != '}') {
        const char c = text[at];
        // These separate outside braces too: the element "x,y" gives two alternatives.
        if (c == ',' || c == ';') {
            prefix_alternatives(partial, text.substr(start, at - start));
            append_all(result, partial);
            start = ++at;
        } else if (c == '{') {
            prefix_alternatives(partial, text.substr(start, at - start));
            const alternatives inner = brace_alternatives(text, at + 1);
            string_vector_cross(partial, inner.list);
            // The inner scan has consumed everything up to the end, so both positions move there;
            // otherwise the text after the "{" would be added a second time.
            if (inner.stop >= text.size()) {
                const std::string unmatched(text.substr(start));
                trv_warning("%s: Unmatched {", unmatched.c_str());
                start = at = text.size();
            } else {
                start = at = inner.stop + 1;
            }
        } else if (c == '$' && at + 1 < text.size() && text[at + 1] == '{') {
            // The braces of "${NAME}" are no alternatives.
            const std::size_t close = text.find('}', at + 2);
            // `start` stays put, so the reference remains in the segment as written;
            // trv_expand_variables resolves it later, or warns when it is not closed.
            at = close == text.npos ? text.size() : close + 1;
        } else {
            ++at;
        }
    }
    prefix_alternatives(partial, text.substr(start, at - start));
    append_all(result, partial);
    return {std::move(result), at};
}

// Splits first and expands each alternative afterwards. With X={a,b}, "p$X" is one alternative
// that becomes "p{a,b}"; the recursive call then gives "pa;pb".
std::string expand_element_braces(std::string_view element) {
    const expansion_step step(element);
    std::string joined;
    for (const auto &alternative : brace_alternatives(element, 0).list) {
        std::string text = trv_expand_tilde(trv_expand_variables(alternative));
        // A value may bring braces or references of its own.
        if (text != alternative) {
            // The recursion ends once a pass leaves the alternative unchanged.
            text = expand_element_braces(text);
        }
        joined += text;
        joined += ';';
    }
    // Each alternative brought its own ";", so only the trailing one goes; an empty first
    // alternative before "a" still shows as ";a".
    if (!joined.empty()) {
        joined.pop_back();
    }
    return joined;
}

// With "/w" as `dot`, "./x" and "x" both become "/w/x", and "../x" becomes "/w/../x". Absolute
// elements and those starting with "!!" pass unchanged.
std::string dot_element(std::string_view element, const std::string &dot) {
    if (trv_is_absolute(element, false) || element.starts_with("!!")) {
        return std::string(element);
    }
    if (element == ".") {
        return dot;
    }
    if (element.starts_with("./") || element.starts_with(".\\")) {
        return dot + std::string(element.substr(1));
    }
    return dot + "/" + std::string(element);
}

std::string expand_dot_elements(const std::string &path) {
    const auto dot = platform::get_env("TRV_DOT");
    if (!dot) {
        return path;
    }
    std::string joined;
    path_element_cursor cursor(path);
    while (const char *element = cursor.next_path_element()) {
        joined += dot_element(element, *dot);
        joined += ';';
    }
    joined.pop_back();
    return joined;
}

}  // namespace

// One pass from left to right; inserted values are not scanned again, since expand_one_variable
// has already expanded them. An unbraced name takes the longest run of name characters, so "$B_c"
// asks for "B_c" and "${B}_c" for "B".
std::string trv_expand_variables(std::string_view text) {
    const expansion_step step(text);
    const std::string whole(text);
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '$') {
            out += text[at++];
        } else if (at + 1 < text.size() && is_name_char(text[at + 1])) {
            std::size_t end = at + 1;
            while (end < text.size() && is_name_char(text[end])) {
                ++end;
            }
            expand_one_variable(std::string(text.substr(at + 1, end - at - 1)), out);
            at = end;
        } else if (at + 1 < text.size() && text[at + 1] == '{') {
            const std::size_t close = text.find('}', at + 2);
            if (close == text.npos) {
                trv_warning("%s: No matching } for ${", whole.c_str());
                // Everything from the "$" on is dropped: "ab${C" gives "ab".
                break;
            }
            // Whatever stands between the braces is the name, without the is_name_char test.
            expand_one_variable(std::string(text.substr(at + 2, close - at - 2)), out);
            at = close + 1;
        } else if (at + 1 < text.size()) {
            trv_warning("%s: Unrecognized variable construct `$%c'", whole.c_str(), text[at + 1]);
            // Both characters are dropped, so "a$-b" gives "ab".
            at += 2;
        } else {
            // A "$" that ends the text: the construct has no character to show.
            trv_warning("%s: Unrecognized variable construct `$'", whole.c_str());
            break;
        }
    }
    return out;
}

// Variables go first, over the whole path, so that a value holding separators is split into
// elements of its own. The TRV_DOT rewrite goes last, because braces can turn one element into
// several and each needs its own prefix.
std::string trv_expand_path(std::string_view path) {
    const expansion_step step(path);
    const std::string variables_done = trv_expand_variables(path);
    std::string joined;
    path_element_cursor cursor(variables_done);
    while (const char *element = cursor.next_path_element()) {
        joined += expand_element_braces(element);
        joined += ';';
    }
    if (!joined.empty()) {
        joined.pop_back();
    }
    return expand_dot_elements(joined);
}

std::string trv_expand_name(std::string_view name) {
    // Tilde expansion runs second, so that it also sees a tilde that came from a variable's value.
    return trv_expand_tilde(trv_expand_variables(name));
}

}  // namespace trove
