// Bounds of one expansion (module variable): how deep variables, braces and the expansion
// of values may nest, and how much text one expansion may produce, both far beyond any real
// path. Past either, the program stops with a fatal error instead of running out of stack,
// memory or time on a definition that refers to itself many times over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trove {

inline constexpr int deepest_expansion = 1000;
inline constexpr std::size_t largest_expansion = std::size_t{1} << 20;

/// Held by every nested step of an expansion. The outermost one starts a new count, and its
/// text is the one that the messages name.
class expansion_step {
  public:
    explicit expansion_step(std::string_view text);
    ~expansion_step();
    expansion_step(const expansion_step &) = delete;
    expansion_step &operator=(const expansion_step &) = delete;
};

/// The number of the outermost expansion under way, a new one for each, or 0 between them.
std::uint64_t expansion_under_way();

/// Counts text produced by the expansion under way: the references expanded, what they
/// gave, and the alternatives of braces.
void expansion_produces(std::size_t bytes);

}  // namespace trove
