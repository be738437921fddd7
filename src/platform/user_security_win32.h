// What makes an object the calling user's own on Windows: the user's SID, a security
// descriptor that grants that user alone access, and the owner test of an existing object.
#pragma once

#include <windows.h>

#include <string>

namespace trove::platform::win32 {

/// The calling user's SID as text ("S-1-5-21-..."), or empty when the token tells none.
const std::string &user_sid();
/// Attributes whose descriptor makes the user the owner and the only one with access;
/// null when no descriptor could be made. Not inheritable; valid for the process's life.
SECURITY_ATTRIBUTES *user_only_attributes();
/// Whether the kernel object's owner is the calling user.
bool owned_by_user(HANDLE object);
/// The system's text of an error code, without its line end.
std::string error_text(DWORD error);

}  // namespace trove::platform::win32
