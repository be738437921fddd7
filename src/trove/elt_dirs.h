// Path elements: normalisation, absolute names, the directory test, and the directories an
// element stands for, with "//" expanded to whole subtrees (module elt-dirs).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trove {

struct dir_entry {
    /// Ends with a separator ("/", "\\" or ":").
    std::string name;
    /// A file was found in this directory.
    bool hit = false;
};

/// The directories of one element. The hit entries form a run at the front, in the order in
/// which they were first hit; the others follow in the order of expansion.
struct dir_list {
    std::vector<dir_entry> entries;
    std::size_t hit_count = 0;
};

/// Normalises a name in place (lower-case drive letter, doubled separators after the root
/// collapsed); returns the length of its root prefix.
unsigned trv_normalize_path(std::string &name);
/// True for an absolute name, or for an explicitly relative one ("./", "../") when
/// relative_ok.
bool trv_is_absolute(std::string_view name, bool relative_ok);
/// True when the name (normalised in place) is an existing directory.
bool is_directory(std::string &name);
/// The element's directories, owned by the process-wide element cache; nullptr for an empty
/// element. The element is normalised in place.
dir_list *trv_element_directories(std::string &element);
/// Forgets every cached element, so that the next lookups read the disk again (tests).
void trv_clear_element_cache();

/// Appends a directory that is not hit at the end of the list.
void dir_list_append(dir_list &list, std::string name);
/// Appends the name with "/" added unless it already ends with a separator or ":".
void add_directory(dir_list &list, std::string_view name);
/// Moves entry `index` to just after the last hit entry and marks it hit; entries after
/// `index` keep their positions.
void dir_list_mark_hit(dir_list &list, std::size_t index);

}  // namespace trove
