#include "trove/elt_dirs.h"

namespace trove {

unsigned trv_normalize_path(std::string &) {
    return 0;
}
bool trv_is_absolute(std::string_view name, bool) {
    return !name.empty() && name[0] == '/';
}
bool is_directory(std::string &) {
    return false;
}
dir_list *trv_element_directories(std::string &) {
    return nullptr;
}
void trv_clear_element_cache() {}
void dir_list_append(dir_list &list, std::string name) {
    list.entries.push_back({std::move(name)});
}
void add_directory(dir_list &list, std::string_view name) {
    dir_list_append(list, std::string(name));
}
void dir_list_mark_hit(dir_list &, std::size_t) {}

}  // namespace trove
