// The credential dialogs on Windows: templates 116 (server) and 114 (proxy) of the module the
// caller names, shown modal with DialogBoxParamA. libtrove.dll holds a pair of its own
// (credentials_dialogs.rc); a null module is the program's, which holds none.
#include <windows.h>

#include "url/credentials.h"

namespace trove {

namespace {

constexpr int IDC_USER_NAME = 1030;
constexpr int IDC_PASSWORD = 1031;
constexpr int edit_buffer_size = 4000;

/// The two variables the dialog edits, and whether the dialog itself is filling its fields.
struct dialog_state {
    std::optional<std::string> &user;
    std::optional<std::string> &password;
    bool filling = false;
};

void read_field(HWND window, int control, std::optional<std::string> &value) {
    char text[edit_buffer_size];
    if (GetDlgItemTextA(window, control, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    value.reset();
    if (text[0] != '\0') {
        value = text;
    }
}

void read_fields(HWND window, dialog_state &state) {
    read_field(window, IDC_USER_NAME, state.user);
    read_field(window, IDC_PASSWORD, state.password);
}

void enable_ok(HWND window, const dialog_state &state) {
    EnableWindow(GetDlgItem(window, IDOK), state.user && state.password ? TRUE : FALSE);
}

void fill_fields(HWND window, dialog_state &state) {
    state.filling = true;
    SetDlgItemTextA(window, IDC_USER_NAME, state.user ? state.user->c_str() : "");
    SetDlgItemTextA(window, IDC_PASSWORD, state.password ? state.password->c_str() : "");
    enable_ok(window, state);
    state.filling = false;
}

void on_command(HWND window, dialog_state &state, int control, int notification) {
    switch (control) {
        case IDOK:
            read_fields(window, state);
            EndDialog(window, 0);
            break;
        case IDCANCEL:
            EndDialog(window, 1);
            break;
        case IDC_USER_NAME:
        case IDC_PASSWORD:
            if (notification == EN_CHANGE && !state.filling) {
                read_fields(window, state);
                enable_ok(window, state);
            }
            break;
        default:
            break;
    }
}

INT_PTR CALLBACK credentials_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        // The state travels with the window rather than in process-wide variables.
        SetWindowLongPtrA(window, DWLP_USER, lparam);
        fill_fields(window, *reinterpret_cast<dialog_state *>(lparam));
    } else if (message == WM_COMMAND) {
        auto *state = reinterpret_cast<dialog_state *>(GetWindowLongPtrA(window, DWLP_USER));
        if (state != nullptr) {
            on_command(window, *state, LOWORD(wparam), HIWORD(wparam));
        }
    }
    return 0;
}

/// Whether the pointer is the base of a loaded module (a module handle), not a provider that
/// lives inside one or on the heap.
bool is_module_handle(const void *pointer) {
    HMODULE found = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<const char *>(pointer), &found) &&
           reinterpret_cast<const void *>(found) == pointer;
}

}  // namespace

int ask_module(const trv_credentials *module, int kind, std::optional<std::string> &user,
               std::optional<std::string> &password) {
    // A caller's provider works here too; anything else is the module of the templates.
    if (module != nullptr && !is_module_handle(module)) {
        return ask_provider(module, kind, user, password);
    }
    dialog_state state{user, password};
    const INT_PTR result = DialogBoxParamA(
        reinterpret_cast<HINSTANCE>(const_cast<trv_credentials *>(module)), MAKEINTRESOURCEA(kind),
        nullptr, credentials_dialog_proc, reinterpret_cast<LPARAM>(&state));
    if (result == 0 && !(user && password)) {
        return 1;
    }
    return result == 0 ? 0 : (result == 1 ? 1 : -1);
}

}  // namespace trove
