#include "trove/path_elements.h"

namespace trove {

path_element_cursor::path_element_cursor(std::string_view path) : path_(path) {}

const char *path_element_cursor::next_path_element() {
    if (exhausted_) {
        return nullptr;
    }
    // A stray '}' makes the depth negative, and no ';' separates until it is back at zero.
    long depth = 0;
    size_t end = position_;
    for (; end < path_.size(); ++end) {
        const char c = path_[end];
        if (c == ';' && depth == 0) {
            break;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        }
    }
    element_.assign(path_, position_, end - position_);
    if (end < path_.size()) {
        position_ = end + 1;
    } else {
        exhausted_ = true;
    }
    return element_.c_str();
}

}  // namespace trove
