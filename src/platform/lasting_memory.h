// Memory that a program keeps until it ends, taken from the system in large blocks so that the
// system can back them with large pages: touching a large page costs one fault where small
// pages cost one each 4 KiB, and for a program that fills tens of megabytes once, those faults
// are a large share of its time.
#pragma once

#include <cstddef>

namespace trove::platform {

/// Alignment and granularity of the blocks: the usual large page.
inline constexpr std::size_t lasting_block_alignment = std::size_t{2} << 20;

/// A new block of at least `bytes` bytes (rounded up to lasting_block_alignment), zero-filled,
/// aligned to lasting_block_alignment; nullptr when the system gives no memory. A block is
/// never returned before the process ends.
void *map_lasting_block(std::size_t bytes);

/// Asks for large pages in [start, start + bytes) of a block, both multiples of
/// lasting_block_alignment, where the system backs pages on request (only advice: where large
/// pages are off or short, the range keeps small ones). The first touch of a large page clears
/// all of it, so a program asks only for the part it is going to fill.
void advise_large_pages(void *start, std::size_t bytes);

}  // namespace trove::platform
