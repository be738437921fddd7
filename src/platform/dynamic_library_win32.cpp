// Libraries loaded at run time on Windows: LoadLibraryA and GetProcAddress.
#include <windows.h>

#include "platform/dynamic_library.h"

namespace trove::platform {

// Addresses obtained from symbol may dangle after this, since FreeLibrary can unload the module.
dynamic_library::~dynamic_library() {
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
    }
}

bool dynamic_library::load(const std::string &name) {
    // A repeated load keeps the first library, whatever the name; a failed one leaves the handle
    // null, so another can be tried.
    if (handle_ == nullptr) {
        handle_ = LoadLibraryA(name.c_str());
    }
    return handle_ != nullptr;
}

void *dynamic_library::symbol(const char *name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace trove::platform
