// Lasting blocks on Windows: VirtualAlloc, with large pages where the account may lock
// them (rarely granted), else ordinary pages at the same alignment.
#include <windows.h>

#include <cstdint>

#include "platform/lasting_memory.h"

namespace trove::platform {

namespace {

std::size_t round_up(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

void *aligned_block(std::size_t size) {
    // Reserve room for an aligned start, then reserve exactly the aligned part: another
    // thread could take the range between the two calls, so it is tried a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        void *probe =
            VirtualAlloc(nullptr, size + lasting_block_alignment, MEM_RESERVE, PAGE_NOACCESS);
        if (probe == nullptr) {
            return nullptr;
        }
        const auto start = reinterpret_cast<std::uintptr_t>(probe);
        VirtualFree(probe, 0, MEM_RELEASE);
        void *aligned = reinterpret_cast<void *>(round_up(start, lasting_block_alignment));
        void *block = VirtualAlloc(aligned, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (block != nullptr) {
            return block;
        }
    }
    return nullptr;
}

}  // namespace

void *map_lasting_block(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX / 2) {
        return nullptr;
    }
    const std::size_t size = round_up(bytes, lasting_block_alignment);
    const SIZE_T large = GetLargePageMinimum();
    if (large != 0 && size % large == 0) {
        void *block =
            VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
        if (block != nullptr) {
            return block;
        }
    }
    return aligned_block(size);
}

void advise_large_pages(void *, std::size_t) {
    // Windows gives large pages only when the block is made (above), never to a range later.
}

}  // namespace trove::platform
