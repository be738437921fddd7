// Lasting blocks on POSIX: anonymous mappings, aligned by trimming, advised for large pages on
// request.
#include "platform/lasting_memory.h"

#include <sys/mman.h>

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TROVE_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TROVE_LEAK_CHECKED 1
#endif
#ifdef TROVE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace trove::platform {

namespace {

std::size_t round_up(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

}  // namespace

void *map_lasting_block(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return nullptr;
    const std::size_t size = round_up(bytes, lasting_block_alignment);
    const std::size_t mapped = size + lasting_block_alignment;
    void *raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    // Trim the mapping to an aligned block: large pages need aligned ranges.
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = round_up(start, lasting_block_alignment);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + size;
    if (start + mapped > end)
        munmap(reinterpret_cast<void *>(end), start + mapped - end);
    void *block = reinterpret_cast<void *>(aligned);
#ifdef TROVE_LEAK_CHECKED
    // The leak checker looks only into memory it knows: records kept here hold the program's
    // other allocations.
    __lsan_register_root_region(block, size);
#endif
    return block;
}

void advise_large_pages(void *start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

}  // namespace trove::platform
