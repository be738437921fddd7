// -f and -l.
#include "metrix/feature_options.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "metrix/messages.h"
#include "metrix/model.h"

namespace metrix {

namespace {

// An OpenType tag as its four bytes: one to four printable characters, blanks added.
std::optional<std::string> tag_of(std::string_view text) {
    // Blanks are refused in the typed tag and come in only as padding: "ss" becomes "ss" and two
    // blanks, while "smcp" stays as it is.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    for (char c : text) {
        if (c <= ' ' || c > '~')
            return std::nullopt;
    }
    std::string tag(text);
    tag.resize(4, ' ');
    return tag;
}

// liga and kern are switches of their own and never enter options.features.
void turn(const std::string &tag, bool on) {
    if (tag == "liga") {
        options.liga = on;
    } else if (tag == "kern") {
        options.kern = on;
    } else {
        // Erasing first keeps each tag in the list once, at the place of its last mention:
        // "smcp,onum,smcp" leaves onum, smcp. Turning off a tag that is not listed changes
        // nothing.
        std::erase(options.features, tag);
        if (on)
            options.features.push_back(tag);
    }
}

}  // namespace

void apply_feature_option(const std::string &argument) {
    options.feature_options_given = true;
    size_t start = 0;
    for (;;) {
        // With no comma left, find gives npos and min turns it into the argument's size, which
        // marks the last word. In "smcp,-liga" the words end at 4 and 10, and 10 is the size.
        size_t comma = std::min(argument.find(',', start), argument.size());
        std::string_view word = std::string_view(argument).substr(start, comma - start);
        bool on = !word.starts_with('-');
        std::optional<std::string> tag = tag_of(on ? word : word.substr(1));
        // An empty word has no tag, so "smcp," and "smcp,,onum" are fatal, as is a lone "-".
        if (!tag) {
            conv_error("! bad feature tag `" + std::string(word) + "' in -f " + argument +
                       ": give tags of one to four characters separated by commas, as in -f "
                       "smcp,onum or -f -liga");
        }
        turn(*tag, on);
        if (comma == argument.size())
            break;
        start = comma + 1;
    }
}

void apply_language_option(const std::string &argument) {
    options.feature_options_given = true;
    // Without a full stop, dot is npos and substr takes the whole argument as the script.
    size_t dot = argument.find('.');
    std::optional<std::string> script = tag_of(std::string_view(argument).substr(0, dot));
    std::optional<std::string> language;
    if (dot != std::string::npos)
        language = tag_of(std::string_view(argument).substr(dot + 1));
    // A missing language is accepted, but an empty one is not: "latn" passes and "latn." is fatal.
    if (!script || (dot != std::string::npos && !language)) {
        conv_error("! bad language system " + argument +
                   " in -l: give a script tag and maybe a language tag, as in -l latn or -l "
                   "latn.DEU (metrix --info FONT lists them)");
    }
    options.script = *script;
    options.language = language.value_or("");
}

// Both options set the flag even when they only restate a default, so "-f liga" with an AFM file
// is fatal too.
void check_feature_options() {
    if (options.feature_options_given && !options.font_file_input) {
        conv_error("! options -f and -l choose features of OpenType and TrueType font files; " +
                   options.afm_name + " is an AFM file, which has none");
    }
}

}  // namespace metrix
