/*
 * Takes file names apart by scanning their characters; the disk is consulted in one place, where
 * the platform layer resolves a path. Suffix stripping builds on the suffix finder, whose result
 * points into the caller's string and lives no longer than it. The directory split first measures
 * a root (drive, URL or UNC) and never cuts into it. No state is kept between calls.
 */
#include "trove/file_names.h"

#include <cctype>
#include <cstring>

#include "platform/environment.h"

namespace trove {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool starts_with_url_scheme(std::string_view path) {
    return (path.size() >= 7 && path.starts_with("ftp://")) ||
           (path.size() >= 8 && path.starts_with("http://"));
}

bool starts_like_unc(std::string_view path) {
    return path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) &&
           std::isalnum(static_cast<unsigned char>(path[2]));
}

// Tests run in order: a colon in second place makes a drive before the URL and UNC forms are
// looked at. 0 means no root, or an incomplete one.
size_t root_length(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
        return 2;
    }
    if (starts_with_url_scheme(path)) {
        return trv_url_root_length(path);
    }
    if (starts_like_unc(path)) {
        return trv_unc_root_length(path);
    }
    return 0;
}

// Position just after the first separator at or beyond from, or npos.
size_t after_separator(std::string_view name, size_t from) {
    for (size_t i = from; i < name.size(); ++i) {
        if (is_separator(name[i])) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

const char *trv_last_component(const char *path) {
    if (path == nullptr) {
        return nullptr;
    }
    const char *last = path;
    for (const char *p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') {
            last = p + 1;
        }
    }
    return last;
}

const char *trv_suffix_of(const char *path) {
    const char *dot = std::strrchr(path, '.');
    // The last dot may belong to a directory: in "a.b/c" a separator follows it, so there is no
    // suffix. "foo." gives an empty suffix, not null.
    if (dot == nullptr || std::strpbrk(dot, "/\\") != nullptr) {
        return nullptr;
    }
    return dot + 1;
}

std::string trv_strip_suffix(std::string_view name) {
    const std::string copy(name);
    const char *suffix = trv_suffix_of(copy.c_str());
    if (suffix == nullptr) {
        return copy;
    }
    // The extra 1 drops the dot: in "cmr10.tfm" the suffix starts at 6, so 5 characters stay.
    return copy.substr(0, static_cast<size_t>(suffix - copy.c_str()) - 1);
}

std::string trv_dir_part(std::string_view path) {
    const size_t r = root_length(path);
    size_t i = path.size();
    while (i > r && !is_separator(path[i - 1])) {
        --i;
    }
    // Nothing but the root is left. "c:foo" becomes "c:.", since "c:" alone would not name a
    // directory explicitly; "//srv/share/x" becomes "//srv/share/".
    if (i <= r && r > 0) {
        return r == 2 && path[1] == ':' ? std::string(path.substr(0, 2)) + "."
                                        : std::string(path.substr(0, r));
    }
    // Drops the separators before the last component but keeps one directly after the root: "a//b"
    // gives "a", "/b" gives "/", "c:/b" gives "c:/". A name without any separator gives an empty
    // string.
    while (i > r + 1 && is_separator(path[i - 1])) {
        --i;
    }
    return std::string(path.substr(0, i));
}

size_t trv_url_root_length(std::string_view name) {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos || colon + 2 >= name.size() ||
        !is_separator(name[colon + 1]) || !is_separator(name[colon + 2])) {
        return 0;
    }
    const size_t end = after_separator(name, colon + 3);
    return end == std::string_view::npos ? 0 : end;
}

size_t trv_unc_root_length(std::string_view name) {
    const size_t server_end = after_separator(name, 2);
    if (server_end == std::string_view::npos) {
        return 0;
    }
    const size_t share_end = after_separator(name, server_end);
    return share_end == std::string_view::npos ? 0 : share_end;
}

bool trv_long_path_name(const std::string &path, std::string &out) {
    const auto real = platform::real_path(path);
    if (!real) {
        // On failure out keeps its former value.
        return false;
    }
    out = *real;
    return true;
}

}  // namespace trove
