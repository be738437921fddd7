// The TFM name a conversion takes when the command line gives none.
#include <gtest/gtest.h>

#include "metrix/options.h"

namespace {

struct name_case {
    const char *afm_name;
    const char *tfm_name;
};

class DefaultTfmName : public testing::TestWithParam<name_case> {};

TEST_P(DefaultTfmName, FollowsTheAfmNameOrTheUrlsLastComponent) {
    EXPECT_EQ(metrix::default_tfm_name(GetParam().afm_name), GetParam().tfm_name);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DefaultTfmName,
    testing::Values(name_case{"x.afm", "x.afm"}, name_case{"dir/x.afm", "dir/x.afm"},
                    name_case{"http://127.0.0.1:8080/fonts/x.afm", "x.afm"},
                    name_case{"ftp://host/pub/y.afm", "y.afm"},
                    // Only the two URL schemes the library fetches count.
                    name_case{"file://host/z.afm", "file://host/z.afm"}));

}  // namespace
