#include "desktop_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace url_test {

bool can_make_windows() {
#ifdef _WIN32
    HWND probe =
        CreateWindowExA(0, "STATIC", "probe", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe != nullptr) {
        DestroyWindow(probe);
    }
    return probe != nullptr;
#else
    return true;
#endif
}

}  // namespace url_test
