// Helpers of the runtime's tests: exact-message patterns for death tests.
#pragma once

#include <string>
#include <string_view>

namespace runtime_fixture {

/// A death-test pattern that matches exactly text and nothing around it.
std::string exact(std::string_view text);

}  // namespace runtime_fixture
