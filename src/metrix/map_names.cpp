// The names of the map line, checked once the font's name is known.
#include "metrix/map_names.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "fontfile/postscript_name.h"
#include "metrix/file_names.h"
#include "metrix/install.h"
#include "metrix/messages.h"
#include "metrix/model.h"
#include "metrix/vf.h"

namespace metrix {

namespace {

// One word of printable characters (bytes above 127 included) without the map line's quote,
// file mark and comment sign.
bool is_map_word(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 127 || c == '"' || c == '<' || c == '%')
            return false;
    }
    return true;
}

// The name as a message can show it: each control character as \xHH.
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

void check_tfm_name(const std::string &name) {
    // A line that begins with one of these is a comment to the drivers.
    if (!is_map_word(name) || std::string_view("*#;").find(name[0]) != std::string_view::npos) {
        conv_error("! tfm name " + shown(name) +
                   " can't go into a map line: give one word of printable characters without "
                   "\" < % that begins with none of * # ;");
    }
}

void check_file_name(const std::string &name) {
    if (!is_map_word(name) || name[0] == '[') {
        conv_error("! file name " + shown(name) +
                   " can't go into a map line: rename the file to one word of printable "
                   "characters without \" < % that does not begin with [");
    }
}

}  // namespace

void check_map_names() {
    check_tfm_name(options.output_base);
    if (!is_postscript_name(font_name) || font_name.find('"') != std::string::npos) {
        conv_error("! font name " + shown(font_name) +
                   " can't go into a map line: a PostScript name is one word of at most 127 "
                   "printable characters without ( ) < > [ ] { } / % \"");
    }
    if (options.ps_encoding_file) {
        // Installed, the copy keeps the last component of its name.
        const std::string &typed = *options.ps_encoding_file;
        check_file_name(options.install ? last_component(typed) : typed);
    }
    if (options.font_file)
        check_file_name(*options.font_file);
    if (!options.install)
        return;
    // The font program goes in under the name of the input (a Type 1 program of an AFM has the
    // AFM's name with another suffix).
    check_file_name(last_component(options.afm_name));
    if (options.virtual_font_files)
        check_tfm_name(output_base_of(virtual_font_file_name(options.vpl_name, "tfm")));
}

}  // namespace metrix
