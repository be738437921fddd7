// The shared block on Windows: a named paging-file mapping and a named mutex, both in the
// session's Local\ namespace, both named with the user's SID and made with a descriptor that
// grants that user alone access. The kernel keeps each object while any process holds a
// handle, and tells a waiter when the mutex's owner died (WAIT_ABANDONED).
//
// The mapping reserves the largest block at once (SEC_RESERVE) and commits what is used, so
// that growth commits more pages of the same object: offsets, the name and every other
// process's view stay valid, and each process commits the new pages in its own view when it
// sees the larger size.
#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <memory>

#include "platform/shared_block.h"
#include "platform/user_security_win32.h"

namespace trove::platform {

namespace {

constexpr uint64_t reserved_size = 0x80000000u;
constexpr DWORD state_size = 4096;

shm_result fail(shm_status status, DWORD error) {
    return shm_result{status, static_cast<int>(error)};
}

/// After a Create call on a name: the object is new, or an existing one that must be the
/// user's own (a name taken by someone else is refused).
shm_status check_existing(HANDLE object, bool existed) {
    return !existed || win32::owned_by_user(object) ? shm_status::ok : shm_status::foreign;
}

/// A name taken by an object the user may not open, or by an object of another kind (an event
/// or a mutex where a mapping belongs; ERROR_INVALID_HANDLE), is someone else's doing.
shm_status status_of_create_error(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE ? shm_status::foreign
                                                                         : shm_status::open_failed;
}

shm_status status_of_open_error(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND ? shm_status::not_found : status_of_create_error(error);
}

/// How many handles of all processes refer to the object, or 0 when the system does not say.
ULONG handle_count(HANDLE object) {
    using query_fn = LONG(NTAPI *)(HANDLE, int, void *, ULONG, ULONG *);
    static const auto query = reinterpret_cast<query_fn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    struct basic_information {
        ULONG attributes;
        ACCESS_MASK granted_access;
        ULONG handle_count;
        ULONG pointer_count;
        ULONG reserved[10];
    } info{};
    if (query == nullptr || query(object, 0, &info, sizeof info, nullptr) < 0) {
        return 0;
    }
    return info.handle_count;
}

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

std::string user_object_name(const std::string &base) {
    const std::string &sid = win32::user_sid();
    return "Local\\" + base + "." + (sid.empty() ? std::string("unknown-user") : sid);
}

int remove_named_object(const std::string &) {
    // A name goes with the last handle of its object.
    return 0;
}

// ---- the lock -------------------------------------------------------------------------

struct shared_lock::lock_state {
    HANDLE mutex = nullptr;
    HANDLE facts = nullptr;
    /// block_ready, then retired, as u32.
    volatile uint32_t *view = nullptr;
};

shared_lock::~shared_lock() {
    close();
}

shm_result shared_lock::open(const std::string &name) {
    close();
    auto state = std::make_unique<lock_state>();
    state->mutex = CreateMutexA(win32::user_only_attributes(), FALSE, name.c_str());
    if (state->mutex == nullptr) {
        const DWORD error = GetLastError();
        return fail(status_of_create_error(error), error);
    }
    shm_status status = check_existing(state->mutex, GetLastError() == ERROR_ALREADY_EXISTS);
    if (status == shm_status::ok) {
        const std::string facts_name = name + ".facts";
        state->facts = CreateFileMappingA(INVALID_HANDLE_VALUE, win32::user_only_attributes(),
                                          PAGE_READWRITE, 0, state_size, facts_name.c_str());
        if (state->facts == nullptr) {
            const DWORD error = GetLastError();
            CloseHandle(state->mutex);
            return fail(status_of_create_error(error), error);
        }
        status = check_existing(state->facts, GetLastError() == ERROR_ALREADY_EXISTS);
    }
    if (status == shm_status::ok) {
        state->view = static_cast<volatile uint32_t *>(
            MapViewOfFile(state->facts, FILE_MAP_ALL_ACCESS, 0, 0, state_size));
        if (state->view == nullptr) {
            status = shm_status::map_failed;
        }
    }
    if (status != shm_status::ok) {
        const DWORD error = status == shm_status::foreign ? ERROR_ACCESS_DENIED : GetLastError();
        if (state->facts != nullptr) {
            CloseHandle(state->facts);
        }
        CloseHandle(state->mutex);
        return fail(status == shm_status::map_failed ? shm_status::open_failed : status, error);
    }
    state_ = state.release();
    return {};
}

lock_result shared_lock::lock(int timeout_ms) {
    if (state_ == nullptr) {
        return lock_result::failed;
    }
    switch (WaitForSingleObject(state_->mutex, static_cast<DWORD>(timeout_ms))) {
        case WAIT_OBJECT_0:
            ++depth_;
            return lock_result::granted;
        case WAIT_ABANDONED:
            ++depth_;
            return lock_result::abandoned;
        case WAIT_TIMEOUT:
            return lock_result::timed_out;
        default:
            return lock_result::failed;
    }
}

int shared_lock::unlock() {
    if (state_ == nullptr) {
        return EINVAL;
    }
    if (!ReleaseMutex(state_->mutex)) {
        const DWORD error = GetLastError();
        return error == ERROR_NOT_OWNER ? EPERM : static_cast<int>(error);
    }
    if (depth_ > 0) {
        --depth_;
    }
    return 0;
}

void shared_lock::unlock_all() {
    while (depth_ > 0 && unlock() == 0) {
    }
    depth_ = 0;
}

bool shared_lock::block_ready() const {
    return state_ != nullptr && state_->view[0] != 0;
}

void shared_lock::set_block_ready(bool ready) {
    if (state_ != nullptr) {
        state_->view[0] = ready ? 1 : 0;
    }
}

// The objects vanish with their last handle, so a name never outlives its object and no
// process can meet a retired one.
bool shared_lock::retired() const {
    return false;
}

void shared_lock::retire(const std::string &) {}

void shared_lock::drop_retired_name(const std::string &) {}

void shared_lock::close() {
    if (state_ == nullptr) {
        return;
    }
    // A mutex still owned stays owned after its handle is closed; the system hands it on as
    // abandoned when this thread ends.
    UnmapViewOfFile(const_cast<uint32_t *>(state_->view));
    CloseHandle(state_->facts);
    CloseHandle(state_->mutex);
    delete state_;
    state_ = nullptr;
    depth_ = 0;
}

// ---- the block ------------------------------------------------------------------------

shared_mapping::~shared_mapping() {
    close();
}

shm_result shared_mapping::map_whole(uint64_t size) {
    if (size > reserved_size) {
        return fail(shm_status::map_failed, ERROR_NOT_ENOUGH_MEMORY);
    }
    if (data_ == nullptr) {
        data_ = static_cast<uint8_t *>(
            MapViewOfFile(as_handle(fd_), FILE_MAP_ALL_ACCESS, 0, 0, reserved_size));
        if (data_ == nullptr) {
            return fail(shm_status::map_failed, GetLastError());
        }
    }
    // Committing pages that another process committed already is allowed and changes nothing.
    if (size != 0 && VirtualAlloc(data_, size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        return fail(shm_status::map_failed, GetLastError());
    }
    size_ = size;
    return {};
}

shm_result shared_mapping::open_existing(const std::string &name) {
    close();
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (mapping == nullptr) {
        const DWORD error = GetLastError();
        return fail(status_of_open_error(error), error);
    }
    if (!win32::owned_by_user(mapping)) {
        CloseHandle(mapping);
        return fail(shm_status::foreign, ERROR_ACCESS_DENIED);
    }
    fd_ = reinterpret_cast<std::intptr_t>(mapping);
    shm_result r = map_whole(0);
    if (r.status != shm_status::ok) {
        return r;
    }
    return map_whole(object_size());
}

shm_result shared_mapping::create(const std::string &name, uint64_t size) {
    close();
    // A holder that just died may still hold the old object for a moment.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, win32::user_only_attributes(),
                                            PAGE_READWRITE | SEC_RESERVE,
                                            static_cast<DWORD>(reserved_size >> 32),
                                            static_cast<DWORD>(reserved_size), name.c_str());
        if (mapping == nullptr) {
            const DWORD error = GetLastError();
            return fail(status_of_create_error(error), error);
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            fd_ = reinterpret_cast<std::intptr_t>(mapping);
            holder_pid_ = GetCurrentProcessId();
            return map_whole(size);
        }
        CloseHandle(mapping);
        Sleep(10);
    }
    return fail(shm_status::open_failed, ERROR_ALREADY_EXISTS);
}

shm_result shared_mapping::create_private(uint64_t size) {
    close();
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE,
                                        static_cast<DWORD>(reserved_size >> 32),
                                        static_cast<DWORD>(reserved_size), nullptr);
    if (mapping == nullptr) {
        return fail(shm_status::open_failed, GetLastError());
    }
    fd_ = reinterpret_cast<std::intptr_t>(mapping);
    holder_pid_ = GetCurrentProcessId();
    return map_whole(size);
}

bool shared_mapping::mark_holder(bool &alone) {
    // Each holding process keeps exactly one handle of the mapping, which the system closes
    // when the process dies: the handle count is the number of holders.
    holder_pid_ = GetCurrentProcessId();
    alone = handle_count(as_handle(fd_)) == 1;
    return true;
}

shm_result shared_mapping::grow(uint64_t new_size) {
    shm_result r = map_whole(new_size);
    return r.status == shm_status::map_failed ? fail(shm_status::open_failed, r.error) : r;
}

shm_result shared_mapping::reserve(uint64_t, uint64_t to) {
    // The whole view is committed when it is mapped: the system has promised its pages, so a
    // write never faults for want of one.
    return to <= size_ ? shm_result{} : fail(shm_status::open_failed, ERROR_NOT_ENOUGH_MEMORY);
}

shm_result shared_mapping::remap(uint64_t size) {
    return map_whole(size);
}

uint64_t shared_mapping::object_size() const {
    if (data_ == nullptr) {
        return 0;
    }
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(data_, &info, sizeof info) == 0 || info.State != MEM_COMMIT) {
        return 0;
    }
    return info.RegionSize;
}

int shared_mapping::close(bool &failed_unmap) {
    failed_unmap = false;
    int error = 0;
    if (data_ != nullptr && !UnmapViewOfFile(data_)) {
        error = static_cast<int>(GetLastError());
        failed_unmap = true;
    }
    data_ = nullptr;
    size_ = 0;
    if (fd_ != -1 && !CloseHandle(as_handle(fd_)) && error == 0) {
        error = static_cast<int>(GetLastError());
    }
    fd_ = -1;
    holder_pid_ = 0;
    return error;
}

void shared_mapping::close() {
    bool failed_unmap = false;
    close(failed_unmap);
}

}  // namespace trove::platform
