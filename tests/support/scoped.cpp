#include "scoped.h"

#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>

namespace test_support {

void set_variable(const std::string &name, const std::optional<std::string> &value) {
#ifdef _WIN32
    // The C library's copy drops a variable set to the empty text; the environment block,
    // which the library reads and children inherit, keeps it.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
    if (value) {
        SetEnvironmentVariableA(name.c_str(), value->c_str());
    }
#else
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
#endif
}

scoped_env::scoped_env(std::string name, const std::optional<std::string> &value)
    : name_(std::move(name)) {
    if (const char *old = std::getenv(name_.c_str())) {
        old_ = old;
    }
    set_variable(name_, value);
}

scoped_env::scoped_env(std::string name, const char *value)
    : scoped_env(std::move(name),
                 value != nullptr ? std::optional<std::string>(value) : std::nullopt) {}

scoped_env::~scoped_env() {
    set_variable(name_, old_);
}

scoped_cwd::scoped_cwd(const std::string &dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

scoped_cwd::~scoped_cwd() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
}

}  // namespace test_support
