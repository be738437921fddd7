// One lock per directory for all processes: runs that read, merge and replace the shared files
// of one tree take turns under it.
#pragma once

#include <string>

namespace trove::platform {

/// Takes the lock of the existing directory `dir` for this process, waiting while another
/// process holds it; it lasts until unlock_directory() or the end of the process (also a
/// killed one). True when held, also when this process held it already. False, with errno set,
/// when the directory is gone (ENOENT: removed while this process waited) or the file system
/// gives no lock.
bool lock_directory(const std::string &dir);
/// Gives the lock back; nothing when none is held.
void unlock_directory();

}  // namespace trove::platform
