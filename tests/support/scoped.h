// Support for tests that change this process's environment or working directory: each change
// is undone at scope exit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

/// Sets (or, with nullopt, unsets) a variable of this process for good: for a child's body,
/// which ends the process.
void set_variable(const std::string &name, const std::optional<std::string> &value);

/// Sets (or, with nullopt, unsets) a variable and restores the old state at scope exit.
class scoped_env {
  public:
    scoped_env(std::string name, const std::optional<std::string> &value);
    /// A null value unsets the variable.
    scoped_env(std::string name, const char *value);
    ~scoped_env();
    scoped_env(const scoped_env &) = delete;
    scoped_env &operator=(const scoped_env &) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

/// Changes the working directory and goes back at scope exit.
class scoped_cwd {
  public:
    explicit scoped_cwd(const std::string &dir);
    ~scoped_cwd();
    scoped_cwd(const scoped_cwd &) = delete;
    scoped_cwd &operator=(const scoped_cwd &) = delete;

  private:
    std::filesystem::path old_;
};

}  // namespace test_support
