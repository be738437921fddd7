/*
 * Holds one dlopen handle per object: the first successful load fixes it, later loads ignore their
 * name, and destruction drops it, so symbols must not outlive the object.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace trove::platform {

dynamic_library::~dynamic_library() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

bool dynamic_library::load(const std::string &name) {
    if (handle_ == nullptr) {
        handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    return handle_ != nullptr;
}

void *dynamic_library::symbol(const char *name) const {
    return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

}  // namespace trove::platform
