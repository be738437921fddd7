// Names the cases of a parameterised test after their `what` text, so that the test output
// tells which case failed.
#pragma once

#include <cctype>
#include <string>

namespace test_support {

/// For INSTANTIATE_TEST_SUITE_P: the case's `what`, every character a test name cannot hold
/// made '_'.
struct case_name {
    template <typename Info>
    std::string operator()(const Info &info) const {
        std::string name = info.param.what;
        for (char &c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    }
};

}  // namespace test_support
