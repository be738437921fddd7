// PostScript names: a name with a blank, a line break or a delimiter would end early, or
// start a string, a procedure or a comment, wherever a driver writes it.
#include "fontfile/postscript_name.h"

namespace metrix {

namespace {

bool in_name(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 33 || byte > 126)
        return false;
    return std::string_view("()<>[]{}/%").find(c) == std::string_view::npos;
}

}  // namespace

bool is_postscript_name(std::string_view text) {
    if (text.empty() || text.size() > max_postscript_name)
        return false;
    for (char c : text) {
        if (!in_name(c))
            return false;
    }
    return true;
}

std::string as_postscript_name(std::string_view text) {
    std::string name(text.substr(0, max_postscript_name));
    for (char &c : name) {
        if (!in_name(c))
            c = '-';
    }
    return name.empty() ? "-" : name;
}

}  // namespace metrix
