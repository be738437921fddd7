// Helpers of the runtime's tests: exact-message patterns, scoped environment variables and
// temporary directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace runtime_fixture {

/// A death-test pattern that matches exactly text and nothing around it.
std::string exact(std::string_view text);

/// Sets (or, with nullopt, unsets) a variable and restores the old state at scope exit.
class scoped_env {
  public:
    scoped_env(std::string name, const std::optional<std::string> &value);
    scoped_env(const scoped_env &) = delete;
    scoped_env &operator=(const scoped_env &) = delete;
    ~scoped_env();

  private:
    std::string name_;
    std::optional<std::string> old_;
};

/// A fresh directory, removed with its contents at scope exit.
class temp_dir {
  public:
    temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    ~temp_dir();
    const std::string &path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

std::string read_file(const std::string &name);
void write_file(const std::string &name, std::string_view content);

}  // namespace runtime_fixture
