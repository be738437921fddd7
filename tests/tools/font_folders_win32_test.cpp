// The Windows zip's texmf.cnf: the font paths name Windows' own font folders, the system's and
// the one of the fonts a user installed without administrator rights, and no POSIX directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child.h"
#include "files.h"

namespace {

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

struct font_path_case {
    const char *format;
    const char *tree_part;
};

class ShippedConfiguration : public testing::TestWithParam<font_path_case> {};

TEST_P(ShippedConfiguration, NamesTheWindowsFontFolders) {
    ASSERT_NE(environment("SystemRoot"), "");
    ASSERT_NE(environment("LOCALAPPDATA"), "");
    const std::string block = test_support::unique_block_name("cnf");
    // The whole environment of the child: the two folders' variables as Windows sets them.
    test_support::run_result r = test_support::run_program(
        test_support::built_program("trove"), {"path", GetParam().format},
        {std::string("TEXMFCNF=") + TROVE_TEST_WIN32_CNF_DIR, "TROVE_SHM_NAME=" + block,
         "SystemRoot=" + environment("SystemRoot"), "LOCALAPPDATA=" + environment("LOCALAPPDATA")},
        "", 60);
    test_support::remove_blocks(block);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string system_fonts = environment("SystemRoot") + "/Fonts";
    const std::string user_fonts = environment("LOCALAPPDATA") + "/Microsoft/Windows/Fonts";
    EXPECT_NE(r.out.find(GetParam().tree_part), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(";" + system_fonts + ";" + user_fonts), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("/usr/share"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Formats, ShippedConfiguration,
                         testing::Values(font_path_case{"truetype fonts", "/fonts/truetype//"},
                                         font_path_case{"opentype fonts", "/fonts/opentype//"},
                                         font_path_case{"type1 fonts", "/fonts/type1//"},
                                         font_path_case{"afm", "/fonts/afm//"}));

}  // namespace
