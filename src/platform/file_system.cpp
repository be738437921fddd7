// The file system in use: the system's, or the replacement a test installed.
#include "platform/file_system.h"

namespace trove::platform {

namespace {
file_system *replacement_fs = nullptr;
}

file_system &current_file_system() {
    return replacement_fs != nullptr ? *replacement_fs : system_file_system();
}

void set_file_system(file_system *replacement) {
    replacement_fs = replacement;
}

}  // namespace trove::platform
