// Looking names up in the ls-R database: coverage, aliases, and matching a recorded file
// against a path element (which may hold "//").
#include <vector>

#include "platform/file_system.h"
#include "trove/db.h"
#include "trove/db_internal.h"
#include "trove/db_sources.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"

namespace trove {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

/// Names compare as the system compares them: exactly on POSIX, where two spellings are two
/// files, without regard to case on Windows. (The table's keys compare without regard to
/// case, but every candidate is built from the name asked for and tested on disk, so on POSIX
/// another spelling in the database never answers.)
bool db_covers_element(std::string_view element) {
    for (const std::string &top : db_dir_list) {
        if (platform::name_starts_with(element, top)) {
            return true;
        }
    }
    return false;
}

/// One file matched against one element. An element with many "//" against a deep file
/// could be tried in every way of spreading the file's directories over them, which takes
/// time exponential in their number: each pair of positions (in the file, in the element)
/// found not to match is remembered, so that it is tried once.
class element_matcher {
  public:
    element_matcher(std::string_view file, std::string_view element)
        : file_(file), element_(element) {}

    /// Whether file_ from f matches element_ from e.
    bool matches(std::size_t f, std::size_t e) {
        std::size_t i = 0;
        while (f + i < file_.size() && e + i < element_.size() &&
               platform::same_name_char(file_[f + i], element_[e + i])) {
            ++i;
        }
        if (e + i == element_.size()) {
            std::string_view rest = file_.substr(f + i);
            if (!rest.empty() && is_separator(rest[0])) {
                rest.remove_prefix(1);
            }
            return rest.find_first_of("/\\") == std::string_view::npos;
        }
        if (f + i == file_.size()) {
            return false;
        }
        if (is_separator(element_[e + i]) && i > 0 && is_separator(element_[e + i - 1])) {
            return matches_below(f + i, e + i);
        }
        return false;
    }

  private:
    /// At a "//" of the element (file_[from - 1] is a separator): some component of the file
    /// from `from` on matches the rest of the element.
    bool matches_below(std::size_t from, std::size_t e) {
        while (e < element_.size() && is_separator(element_[e])) {
            ++e;
        }
        if (e == element_.size()) {
            return true;
        }
        for (std::size_t p = from; p < file_.size(); ++p) {
            if (is_separator(file_[p - 1]) && platform::same_name_char(file_[p], element_[e]) &&
                !known_to_fail(p, e)) {
                if (matches(p, e)) {
                    return true;
                }
                failed_[p * (element_.size() + 1) + e] = true;
            }
        }
        return false;
    }

    bool known_to_fail(std::size_t f, std::size_t e) {
        if (failed_.empty()) {
            failed_.assign((file_.size() + 1) * (element_.size() + 1), false);
        }
        return failed_[f * (element_.size() + 1) + e];
    }

    std::string_view file_;
    std::string_view element_;
    std::vector<bool> failed_;  // made at the first "//" that needs it
};

/// The directories of the database holding `name`, and what to try for it.
struct db_query {
    std::string element;
    std::string name;
};

db_query split_name(std::string_view name, std::string_view element) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos || slash == 0) {
        return {std::string(element), std::string(name)};
    }
    std::string dir_element(element);
    dir_element += '/';
    dir_element += name.substr(0, slash);
    return {dir_element, std::string(name.substr(slash + 1))};
}

std::vector<std::string> names_to_try(const std::string &name) {
    std::vector<std::string> names{name};
    hash_table aliases = hash_get_table(TRV_HASH_ALIAS_DB);
    if (db_table_usable(aliases)) {
        for (std::string &target : hash_lookup(aliases, name)) {
            names.push_back(std::move(target));
        }
    }
    return names;
}

/// The readable file for a matching database entry: the entry itself, else the directory
/// with one of the aliases of the name searched for.
std::optional<std::string> readable_candidate(const std::string &dir, const std::string &name,
                                              const std::vector<std::string> &names) {
    std::string candidate = dir + name;
    if (std::optional<std::string> found = trv_file_readable(candidate)) {
        return found;
    }
    for (std::size_t i = 1; i < names.size(); ++i) {
        std::string alias = dir + names[i];
        if (std::optional<std::string> found = trv_file_readable(alias)) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace

bool match(std::string_view file, std::string_view element) {
    return element_matcher(file, element).matches(0, 0);
}

std::optional<std::vector<std::string>> trv_db_search(std::string_view name_in,
                                                      std::string_view element_in, bool find_all) {
    hash_table table = hash_get_table(TRV_HASH_DB);
    if (!db_table_usable(table)) {
        return std::nullopt;
    }
    const db_query query = split_name(name_in, element_in);
    if (!db_covers_element(query.element)) {
        return std::nullopt;
    }
    const std::vector<std::string> names = names_to_try(query.name);
    std::vector<std::string> found;
    for (const std::string &name : names) {
        for (const std::string &dir : db_lookup(name)) {
            const std::string candidate = dir + name;
            const bool matched = match(candidate, query.element);
            if (trv_debugging(TRV_DEBUG_SEARCH)) {
                trv_trace("db:match(%s,%s) = %d\n", candidate.c_str(), query.element.c_str(),
                          matched ? 1 : 0);
            }
            if (!matched) {
                continue;
            }
            if (std::optional<std::string> file = readable_candidate(dir, name, names)) {
                found.push_back(std::move(*file));
                if (!find_all) {
                    return found;
                }
            }
        }
    }
    return found;
}

}  // namespace trove
