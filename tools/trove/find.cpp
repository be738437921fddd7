// trove find [--format F] [--must-exist] [--all] NAME...
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "commands.h"
#include "trove/trove.h"

namespace {

// Searches for files by name and prints what it finds. Options and names are gathered into one
// struct first, then a format is settled for every name, and only then does the search begin, so a
// name with no guessable format ends the command before any output. The parsing helpers return -1
// to go on; any other value is the exit status. parse_format stands outside the unnamed namespace
// because the path command uses it too.
struct find_options {
    bool have_format = false;
    // A placeholder until have_format is set: cmd_find replaces it with a guess for each name, or
    // stops.
    trv_file_format format = TRV_FMT_LAST;
    bool must_exist = false;
    bool all = false;
    std::vector<const char *> names;
};

/// A usage error's status, or -1 to go on.
int set_format(const char *text, find_options &options) {
    if (!parse_format(text, options.format))
        return usage_error("unknown format `%s'", text);
    options.have_format = true;
    return -1;
}

// Options and names may be mixed, so `a.tfm --all` works; after `--` everything is a name, and a
// repeated --format replaces the earlier one.
int parse_find_options(int argc, char **argv, find_options &options) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        int status = -1;
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            options.names.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "--must-exist") == 0) {
            options.must_exist = true;
        } else if (std::strcmp(arg, "--all") == 0) {
            options.all = true;
        } else if (std::strcmp(arg, "--format") == 0) {
            if (++i == argc)
                return usage_error("option `--format' needs a format");
            status = set_format(argv[i], options);
        } else if (std::strncmp(arg, "--format=", 9) == 0) {
            status = set_format(arg + 9, options);
        } else {
            return usage_error("unknown option `%s' of find", arg);
        }
        if (status >= 0)
            return status;
    }
    if (options.names.empty())
        return usage_error("find needs at least one NAME");
    return -1;
}

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
    // Without this check the subtraction below would wrap round for a suffix longer than the name.
    if (suffix.size() > name.size())
        return false;
    auto tail = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char outside
        // ASCII can be, hence the casts.
        if (std::tolower(static_cast<unsigned char>(tail[i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i]))) {
            return false;
        }
    }
    return true;
}

// The list ends with a null pointer; a null list simply matches nothing.
bool any_suffix_ends(const char *const *suffixes, std::string_view name) {
    for (; suffixes && *suffixes; ++suffixes) {
        if (ends_with_ignoring_case(name, *suffixes))
            return true;
    }
    return false;
}

// Formats are tried in numeric order, and both suffix lists of one are checked before the next, so
// the lowest number wins where several share a suffix.
bool guess_format(const char *name, trv_file_format &format) {
    for (int i = 0; i < TRV_FMT_LAST; ++i) {
        auto candidate = static_cast<trv_file_format>(i);
        if (any_suffix_ends(trv_format_default_suffixes(candidate), name) ||
            any_suffix_ends(trv_format_other_suffixes(candidate), name)) {
            format = candidate;
            return true;
        }
    }
    return false;
}

/// Prints what was found for one name; false when nothing was.
bool find_one(const char *name, trv_file_format format, const find_options &options) {
    if (!options.all) {
        char *found = trv_find_file(name, format, options.must_exist);
        if (!found)
            return false;
        std::printf("%s\n", found);
        std::free(found);
        return true;
    }
    char **files = trv_search_all(trv_init_format(format), name);
    bool any = files && files[0];
    for (char **file = files; file && *file; ++file)
        std::printf("%s\n", *file);
    trv_free_list(files);
    return any;
}

}  // namespace

bool parse_format(const char *text, trv_file_format &format) {
    for (int i = 0; i < TRV_FMT_LAST; ++i) {
        auto candidate = static_cast<trv_file_format>(i);
        if (std::strcmp(text, trv_format_type_name(candidate)) == 0) {
            format = candidate;
            return true;
        }
    }
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text))
        return false;
    // Bounds the value before atoi, so it can't overflow: `07` is read as 7, `007` is refused.
    if (std::strlen(text) > 2)
        return false;
    int number = std::atoi(text);
    if (number >= TRV_FMT_LAST)
        return false;
    format = static_cast<trv_file_format>(number);
    return true;
}

int cmd_find(int argc, char **argv) {
    find_options options;
    int status = parse_find_options(argc, argv, options);
    if (status >= 0)
        return status;
    std::vector<trv_file_format> formats;
    for (const char *name : options.names) {
        trv_file_format format = options.format;
        if (!options.have_format && !guess_format(name, format)) {
            return usage_error("can't guess the format of `%s'; use --format", name);
        }
        formats.push_back(format);
    }
    status = 0;
    // A name that isn't found doesn't stop the rest; it only turns the final status to 1.
    for (size_t i = 0; i < options.names.size(); ++i) {
        if (!find_one(options.names[i], formats[i], options))
            status = 1;
    }
    return status;
}
