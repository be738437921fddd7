// Libraries loaded at run time, so that a program starts without them and works on without
// the features they bring when they are missing.
#pragma once

#include <string>

namespace trove::platform {

class dynamic_library {
  public:
    dynamic_library() = default;
    ~dynamic_library();
    dynamic_library(const dynamic_library &) = delete;
    dynamic_library &operator=(const dynamic_library &) = delete;

    /// Loads the library by file name (searched the system's usual way); false when missing.
    bool load(const std::string &name);
    bool loaded() const { return handle_ != nullptr; }
    /// The address of an exported symbol, or null.
    void *symbol(const char *name) const;

  private:
    void *handle_ = nullptr;
};

}  // namespace trove::platform
