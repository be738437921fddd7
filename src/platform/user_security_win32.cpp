/*
 * Identifies the user that the process runs as, builds security attributes granting access to that
 * user alone, and tests whether a kernel object belongs to that user. The SID text taken from the
 * process token underlies both: it is read once and kept, and the attributes and the owner test
 * start from it. When a step fails, the attributes come back null and the owner test answers
 * false. The error text function stands apart and shares no state with the rest.
 */
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/user_security_win32.h"

namespace trove::platform::win32 {

namespace {

std::string read_user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    // This call is expected to fail; it only reports the size that the second call needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::string text;
    if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        char *sid = nullptr;
        // The SID lies inside buffer, so buffer must outlive the conversion. The converted text is
        // the system's own allocation, copied before LocalFree.
        if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

}  // namespace

const std::string &user_sid() {
    // A failed read is kept as well: an empty result stays empty until the process ends.
    static const std::string sid = read_user_sid();
    return sid;
}

SECURITY_ATTRIBUTES *user_only_attributes() {
    static SECURITY_ATTRIBUTES attributes{};
    static bool made = false;
    if (!made && !user_sid().empty()) {
        // Owner and only grantee the user; "P" keeps inherited entries out.
        const std::string sddl = "O:" + user_sid() + "D:P(A;;GA;;;" + user_sid() + ")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                 &descriptor, nullptr)) {
            attributes.nLength = sizeof attributes;
            // The static attributes go on pointing at this descriptor, so it must not be freed.
            attributes.lpSecurityDescriptor = descriptor;
            attributes.bInheritHandle = FALSE;
            made = true;
        }
    }
    return made ? &attributes : nullptr;
}

bool owned_by_user(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool ours = false;
    PSID user = nullptr;
    if (ConvertStringSidToSidA(user_sid().c_str(), &user)) {
        // owner points into descriptor, so the comparison has to come before descriptor is freed.
        ours = owner != nullptr && EqualSid(owner, user);
        LocalFree(user);
    }
    LocalFree(descriptor);
    return ours;
}

std::string error_text(DWORD error) {
    char *text = nullptr;
    // With ALLOCATE_BUFFER the system stores a new buffer's address through the pointer, hence the
    // cast. IGNORE_INSERTS is needed because no insert arguments are passed.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string result = length != 0 && text != nullptr ? std::string(text, length)
                                                        : "error " + std::to_string(error);
    if (text != nullptr) {
        LocalFree(text);
    }
    // Trims the closing full stop too, so "Access is denied.\r\n" becomes "Access is denied" and
    // fits inside a longer message.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    return result;
}

}  // namespace trove::platform::win32
