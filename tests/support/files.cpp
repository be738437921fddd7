#include "files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test_support {

namespace fs = std::filesystem;

temp_tree::temp_tree(const std::string &prefix, mode_t mode) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) {
        root_ = pattern;
        chmod(root_.c_str(), mode);
    }
}

temp_tree::~temp_tree() {
    if (root_.empty()) {
        return;
    }
    std::error_code ignored;
    for (const auto &entry : fs::recursive_directory_iterator(root_, ignored)) {
        if (entry.is_directory(ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

std::string temp_tree::write(const std::string &relative, const std::string &content,
                             mode_t mode) const {
    const std::string name = path(relative);
    fs::create_directories(fs::path(name).parent_path());
    write_file(name, content, mode);
    return name;
}

std::string temp_tree::mkdir(const std::string &relative) const {
    fs::create_directories(path(relative));
    return path(relative);
}

std::string temp_tree::read(const std::string &relative) const {
    return read_file(path(relative));
}

std::vector<std::string> temp_tree::names() const {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(root_, ignored)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string &name, const std::string &content, mode_t mode) {
    {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    chmod(name.c_str(), mode);
}

}  // namespace test_support
