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
/// aligned to lasting_block_alignment and marked for large pages where the system has them;
/// nullptr when the system gives no memory. A block is never returned before the process ends.
void *map_lasting_block(std::size_t bytes);

}  // namespace trove::platform
