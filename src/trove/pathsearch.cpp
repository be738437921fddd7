// The search of a name along a path: element by element, the databases first, then the
// element's directories on disk, each candidate tested as a readable file.
#include "trove/pathsearch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/file_system.h"
#include "trove/db.h"
#include "trove/elt_dirs.h"
#include "trove/expand.h"
#include "trove/messages.h"
#include "trove/path_elements.h"
#include "trove/traced_open.h"
#include "trove/variable.h"

namespace trove {

// search() clears this after the first call even when that call found nothing or the name was
// absolute.
bool first_search = true;

namespace {

using string_vector = std::vector<std::string>;

/// The TEXMFLOG file: looked for once per process and open until the process ends. It is
/// not closed by a destructor, since exit closes it after every static object is gone and
/// each batch of lines is flushed as it is written.
struct search_log {
    bool tried = false;
    std::FILE *file = nullptr;
};
search_log found_log;

bool is_readable_url(std::string_view name) {
    return (name.size() > 6 && name.starts_with("ftp://")) ||
           (name.size() > 7 && name.starts_with("http://"));
}

void report_system_error(const std::string &name, int error) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(error));
    std::fflush(stderr);
}

void open_log_once() {
    if (found_log.tried) {
        return;
    }
    // Set before the lookup, so a missing variable or a failed open is not tried again, and a
    // search started by the lookup itself returns from here at once with the file still null.
    found_log.tried = true;
    const auto name = trv_variable_value("TEXMFLOG");
    if (!name) {
        return;
    }
    found_log.file = trv_traced_fopen(name->c_str(), "a");
    if (found_log.file == nullptr) {
        report_system_error(*name, errno);
    }
}

void log_found_files(const string_vector &found) {
    open_log_once();
    const bool tracing = trv_debugging(TRV_DEBUG_SEARCH);
    std::FILE *log = found_log.file;
    if (log == nullptr && !tracing) {
        return;
    }
    for (const auto &name : found) {
        // The log takes only absolute names, while the trace shows every name found.
        if (log != nullptr && trv_is_absolute(name, false)) {
            std::fprintf(log, "%lu %s\n", static_cast<unsigned long>(std::time(nullptr)),
                         name.c_str());
        }
        if (tracing) {
            std::fprintf(stderr, " %s", name.c_str());
        }
    }
    if (log != nullptr) {
        // Several processes append to one log; a line kept in our buffer could be lost.
        std::fflush(log);
    }
}

string_vector search_directories(dir_list &directories, std::string_view name, bool find_all) {
    string_vector found;
    std::string candidate;
    candidate.reserve(75);
    // Marking a hit only moves entries up to the one hit, so the entries still to be
    // probed keep their positions.
    for (std::size_t i = 0; i < directories.entries.size(); ++i) {
        // Rebuilt from the entry each time, because trv_file_readable may change the candidate in
        // place. Nothing is put between directory and name, so the entry has to bring its own
        // separator.
        candidate.assign(directories.entries[i].name);
        candidate += name;
        if (auto readable = trv_file_readable(candidate)) {
            found.push_back(std::move(*readable));
            dir_list_mark_hit(directories, i);
            if (!find_all) {
                break;
            }
        }
    }
    return found;
}

/// The files of one element: its databases' answer, or its directories on disk.
std::optional<string_vector> search_element(std::string element, std::string_view name,
                                            bool must_exist, bool find_all) {
    bool database_only = false;
    // The mark is taken off before normalising, so the database and the directory lookup both see
    // the plain element.
    if (element.starts_with("!!")) {
        element.erase(0, 2);
        database_only = true;
    }
    trv_normalize_path(element);
    // Three states matter here: nullopt when there is no database answer, as during the first
    // search; an empty list when the database answered without a match; and a list of files.
    std::optional<string_vector> answer;
    if (!first_search) {
        answer = trv_db_search(name, element, find_all);
    }
    // Without an answer the disk is searched even if must_exist is false; an empty answer is
    // accepted unless must_exist is set. An element marked "!!" never gets here, so during the
    // first search it yields nothing.
    if (!database_only && (!answer || (answer->empty() && must_exist))) {
        dir_list *directories = trv_element_directories(element);
        // With no directories to probe, the earlier answer stands, whether it is nullopt or empty.
        if (directories != nullptr && !directories->entries.empty()) {
            answer = search_directories(*directories, name, find_all);
        }
    }
    return answer;
}

string_vector search_elements(std::string_view path, std::string_view name, bool must_exist,
                              bool find_all) {
    string_vector found;
    path_element_cursor cursor(path);
    while (const char *element = cursor.next_path_element()) {
        // The element is copied into the callee's own string, which it may edit without touching
        // the cursor's buffer.
        auto answer = search_element(element, name, must_exist, find_all);
        if (!answer || answer->empty()) {
            continue;
        }
        // One hit ends the walk, so earlier elements of the path win; with find_all the results
        // keep path order and duplicates are not removed.
        if (!find_all) {
            found.push_back(std::move(answer->front()));
            break;
        }
        for (auto &file : *answer) {
            found.push_back(std::move(file));
        }
    }
    return found;
}

string_vector search(std::string_view path, std::string_view name, bool must_exist, bool find_all) {
    std::string expanded = trv_expand_name(name);
    const std::string shown_path(path);
    if (trv_debugging(TRV_DEBUG_SEARCH)) {
        trv_trace("start search(file=%s, must_exist=%d, find_all=%d, path=%s).\n", expanded.c_str(),
                  must_exist ? 1 : 0, find_all ? 1 : 0, shown_path.c_str());
    }
    string_vector found;
    // An absolute name is tested once as it stands; the path, must_exist and find_all play no
    // part.
    if (trv_is_absolute(expanded, true)) {
        if (auto readable = trv_file_readable(expanded)) {
            found.push_back(std::move(*readable));
        }
    } else {
        found = search_elements(path, expanded, must_exist, find_all);
    }
    // Cleared only after the lookup is done, so every element of this search still sees it set.
    if (first_search) {
        first_search = false;
        return found;
    }
    const bool tracing = trv_debugging(TRV_DEBUG_SEARCH);
    if (tracing) {
        const std::string shown_name(name);
        trv_trace("search(%s) =>", shown_name.c_str());
    }
    // This call writes the names between the "=>" printed above and the newline printed below, so
    // the three steps together make one trace line.
    log_found_files(found);
    if (tracing) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    return found;
}

}  // namespace

std::optional<std::string> trv_search_first(std::string_view path, std::string_view name,
                                            bool must_exist) {
    auto found = search(path, name, must_exist, false);
    if (found.empty()) {
        return std::nullopt;
    }
    return std::move(found.front());
}

std::vector<std::string> trv_search_all(std::string_view path, std::string_view name) {
    return search(path, name, true, true);
}

std::string truncate_name_components(std::string_view name) {
    std::string shortened;
    int count = 0;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':') {
            shortened += c;
            // The separator counts as one, which leaves 255 characters for the component after it.
            // The first component starts from 0 and gets 256: a 300-character name without
            // separators loses its last 44.
            count = 1;
        } else if (count <= 255) {
            shortened += c;
            ++count;
        }
    }
    return shortened;
}

std::optional<std::string> trv_file_readable(std::string &name) {
    // URLs are returned before normalising, so their text stays exactly as given.
    if (is_readable_url(name)) {
        return name;
    }
    trv_normalize_path(name);
    int error = 0;
    if (platform::current_file_system().readable_file(name, error) == platform::fs_result::ok) {
        return name;
    }
    if (platform::shortens_long_names && error == ENAMETOOLONG) {
        // Only a name that shortening changes is worth a second question.
        const std::string shortened = truncate_name_components(name);
        int shortened_error = 0;
        // On success the shortened name is returned, but the caller's name keeps its full length.
        return shortened != name && platform::current_file_system().readable_file(
                                        shortened, shortened_error) == platform::fs_result::ok
                   ? std::optional<std::string>(shortened)
                   : std::nullopt;
    }
    // Only a denied read is reported. Other failures stay silent, since a search probes many names
    // that do not exist.
    if (error == EACCES && !trv_tex_hush("readable")) {
        report_system_error(name, error);
    }
    return std::nullopt;
}

bool trv_tex_hush(std::string_view kind) {
    const auto value = trv_variable_value("TEX_HUSH");
    if (!value) {
        return false;
    }
    // "all" and "none" count only as the whole value; otherwise the value is split at ";" like a
    // path, so "other;readable" silences "readable".
    if (*value == "all") {
        return true;
    }
    if (*value == "none") {
        return false;
    }
    path_element_cursor cursor(*value);
    while (const char *element = cursor.next_path_element()) {
        if (kind == element) {
            return true;
        }
    }
    return false;
}

void trv_reset_search_state() {
    first_search = true;
    if (found_log.file != nullptr) {
        trv_traced_fclose(found_log.file);
    }
    // Clearing the tried flag as well makes the next logged search look up TEXMFLOG and open the
    // file again.
    found_log = {};
}

}  // namespace trove
