// trove doctor: installs broken in one way each, every problem found with its whole message,
// and a good install all "ok".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "child.h"
#include "files.h"

namespace {

using test_support::run_result;
namespace fs = std::filesystem;

// A TFM file with a character at each of `codes` (from 1 to 255), all of one width: the file
// length, the counts, a two-word header, the characters and the dimension tables.
std::string tiny_tfm(std::vector<int> codes = {1, 2, 3, 4}, uint32_t checksum = 0) {
    // An empty list gives bc = 1 and ec = 0, the way a TFM file says it has no characters:
    // `characters` is then 0 and the loop over the codes never runs. The minimum and maximum are
    // taken from the list, so the codes may come in any order.
    const uint32_t bc = codes.empty() ? 1 : *std::min_element(codes.begin(), codes.end());
    const uint32_t ec = codes.empty() ? 0 : *std::max_element(codes.begin(), codes.end());
    const uint32_t characters = ec + 1 - bc;
    // The length in the first word must count the whole file: 6 words of counts, 2 of header and 5
    // of dimension tables make the 13, and one word for each code from bc to ec is added. The
    // default four codes give 17, which the damaged_tfm case expects to read in its message.
    // Adding a table word below means changing 13 and the counts here too.
    std::vector<uint32_t> words = {(13 + characters) << 16 | 2,
                                   bc << 16 | ec,
                                   2u << 16 | 1,
                                   1u << 16 | 1,
                                   0,
                                   0,
                                   checksum,
                                   10u << 20};
    // Codes between bc and ec that are not in the list still need a word, since a character is
    // found by its distance from bc. With codes {1, 3} three words are written, the middle one
    // zero.
    for (uint32_t code = bc; code <= ec; ++code) {
        const bool present = std::find(codes.begin(), codes.end(), int(code)) != codes.end();
        // The top byte is the index into the width table. Index 0 marks a code without a
        // character, so characters that exist use index 1, the width 0.5.
        words.push_back(present ? 1u << 24 : 0);
    }
    // Dimensions are fixed-point numbers with 20 fraction bits, so 1 << 19 is 0.5. The first entry
    // of each table has to be zero, which is why the widths need two words and the other three
    // tables one each.
    for (uint32_t table : {0u, 1u << 19, 0u, 0u, 0u})  // widths 0 and 0.5, height, depth, italic
        words.push_back(table);
    std::string bytes;
    for (uint32_t w : words) {
        // TFM words are stored with the high byte first whatever the machine, so each is taken
        // apart by shifts and not copied from memory.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>(w >> shift & 0xFF);
    }
    return bytes;
}

// A VF file that names the fonts `names`, expecting their TFM files' checksum to be
// `checksum`, and has no characters.
std::string tiny_vf(const std::vector<std::string> &names, uint32_t checksum = 0) {
    // The bytes go in high byte first, as in tiny_tfm, so that equal `checksum` arguments to both
    // functions make a matching pair.
    const std::string sum = {static_cast<char>(checksum >> 24), static_cast<char>(checksum >> 16),
                             static_cast<char>(checksum >> 8), static_cast<char>(checksum)};
    // This is 10 with 20 fraction bits, the same design size as in tiny_tfm. It is built from a
    // list of characters because a string literal would end at its first zero byte.
    const std::string design_size = {0, '\xA0', 0, 0};
    std::string bytes = {'\xF7', '\xCA', 0, 0, 0, 0, 0};  // pre, id, no comment, checksum 0
    bytes += design_size;
    for (size_t i = 0; i < names.size(); ++i) {
        // The font number takes a single byte, so at most 256 names fit.
        bytes += {'\xF3', static_cast<char>(i)};   // fnt_def1 k
        bytes += sum + design_size + design_size;  // checksum, at size, design size
        // The length of the directory part comes first, zero here, then the length of the name.
        // Each is one byte, so a name may have at most 255 characters.
        bytes += {0, static_cast<char>(names[i].size())};
        bytes += names[i];
    }
    // At least one post byte has to be written, even when the size is already a multiple of four;
    // then four are added. With the one name "good" the preamble of 11 bytes and the definition of
    // 20 make 31, and one post byte brings it to 32.
    do {
        bytes += '\xF8';  // post, then more up to a multiple of four bytes
    } while (bytes.size() % 4 != 0);
    return bytes;
}

// The font's bytes with its OS/2 fsType set to `fs_type`.
std::string with_fs_type(std::string font, uint16_t fs_type) {
    // The casts to uint8_t keep bytes above 0x7F from turning negative where char is signed, which
    // would spoil the bits of the other byte. Reading with at() throws on a font that is too
    // short.
    auto u16 = [&](size_t at) { return uint8_t(font.at(at)) << 8 | uint8_t(font.at(at + 1)); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | u16(at + 2); };
    // The number of tables is at byte 4 and their 16-byte records start at byte 12: a tag, a
    // checksum, the table's offset at 8 and its length at 12. A font without an OS/2 table comes
    // back unchanged.
    for (size_t i = 0, tables = u16(4); i < tables; ++i) {
        const size_t record = 12 + 16 * i;
        if (font.compare(record, 4, "OS/2") == 0) {
            // The offset in the record counts from the start of the file, and fsType is 8 bytes
            // into the OS/2 table.
            const size_t at = u32(record + 8) + 8;
            font[at] = static_cast<char>(fs_type >> 8);
            font[at + 1] = static_cast<char>(fs_type & 0xFF);
        }
    }
    return font;
}

// SetUp writes this line into test.map and the expected messages quote it, so the two can't drift
// apart. It names both the encoding and the font program, which leads doctor on to check those
// files.
const std::string map_line = "good Basic-Test \" GoodEncoding ReEncodeFont \" <good.enc <basic.ttf";

// A tree with the TeX font "good": its TFM, its map line in test.map, which updmap.cfg names,
// its encoding and the TrueType font basic.ttf, all listed in the tree's ls-R.
class Doctor : public ::testing::Test {
  public:
    // Builds the good install that each test starts from and then changes. The configuration lies
    // in cnf, beside the tree and not in it, so it is no part of what mkdb lists.
    void SetUp() override {
        dir_.write("cnf/texmf.cnf", "TEXMF = " + tree() +
                                        "\n"
                                        "TEXMFDBS = $TEXMF\n"
                                        "TFMFONTS = $TEXMF/fonts/tfm//\n"
                                        "VFFONTS = $TEXMF/fonts/vf//\n"
                                        "TEXFONTMAPS = $TEXMF/fonts/map//\n"
                                        "TEXPSHEADERS = $TEXMF/fonts/enc//\n"
                                        "TTFONTS = $TEXMF/fonts/truetype//\n"
                                        "T1FONTS = $TEXMF/fonts/type1//\n");
        write("fonts/tfm/test/good.tfm", tiny_tfm());
        write("fonts/map/test/test.map", "% the fonts of the tests\n" + map_line + "\n");
        // The glyph names stand at codes 0 to 4, so /A, /V, /x and /o fall on the codes 1 to 4 for
        // which the default tiny_tfm has characters. Moving a name changes which glyphs doctor
        // asks basic.ttf for.
        write("fonts/enc/test/good.enc", "/GoodEncoding [ /.notdef /A /V /x /o ] def\n");
        write("fonts/truetype/test/basic.ttf",
              test_support::read_file(std::string(TROVE_TEST_FONT_DIR) + "/basic.ttf"));
        write("web2c/updmap.cfg", "# the map files\nMap test.map\n");
        // Has to come last: ls-R lists what is in the tree when it is made, and a file written
        // afterwards is reported as not listed until make_database is called again.
        make_database();
    }

    // The helpers from here on are public and const because the `breaks` functions of the cases
    // call them from outside the class, on a const Doctor.
    std::string tree() const { return dir_.path("tree"); }
    void write(const std::string &relative, const std::string &content) const {
        dir_.write("tree/" + relative, content);
    }
    // Leaves ls-R as it was, so the removed file stays listed there. A file that is not there is
    // no error.
    void remove(const std::string &relative) const { fs::remove(tree() + "/" + relative); }
    // ASSERT_EQ leaves only this function. A failure in SetUp keeps the test body from running,
    // but one inside a case's `breaks` is recorded and the test goes on.
    void make_database() const { ASSERT_EQ(run({"mkdb", tree()}).status, 0); }

    // Each call uses a block name of its own and removes the block afterwards, so a run can't
    // answer from what an earlier one stored before the tree was changed.
    run_result run(const std::vector<std::string> &args) const {
        const std::string block = test_support::unique_block_name("doctor");
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir_.root(),
                                        "TEXMFCNF=" + dir_.path("cnf"), "TROVE_SHM_NAME=" + block};
        run_result result =
            test_support::run_program(test_support::built_program("trove"), args, env, "", 30);
        test_support::remove_blocks(block);
        return result;
    }

    /// The text with every "@" made the tree's root.
    std::string in_tree(std::string text) const {
        // The search starts again from the beginning after each replacement, so the tree's own
        // path must not contain an "@", or the loop would not end.
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, tree());
        return text;
    }

    // A new fixture is made for each test, so what one test breaks never reaches another.
    test_support::temp_tree dir_{"trove-doctor"};
};

// The Type 1 fonts of fonts-urw-base35.
const std::string type1_fonts = std::string(TROVE_TEST_ROOT) + "/usr/share/fonts/type1/urw-base35/";

// What the checks of the font program say in a build that reads no font programs.
const std::string not_read =
    "skipped: the glyphs and the licence of basic.ttf are not checked: this build reads no "
    "font programs (it was built without FreeType)\n";

TEST_F(Doctor, FindsAllWellInAGoodInstall) {
    run_result r = run({"doctor", "good"});
    // Only the last lines depend on the build: with font reading there are two answers, without it
    // a single "skipped" line, and the status is 0 both ways.
    std::string program_lines =
#ifdef TROVE_TEST_READS_FONT_FILES
        "ok: basic.ttf has every glyph that good.enc names for good.tfm\n"
        "ok: the licence of basic.ttf allows embedding it (fsType 0x0004)\n";
#else
        not_read;
#endif
    // The whole output is compared, so the order of the checks counts too: the TFM, its map line,
    // the map file, the engines, the encoding, then the font program.
    EXPECT_EQ(r.out, in_tree("ok: good.tfm is @/fonts/tfm/test/good.tfm, listed in @/ls-R\n"
                             "ok: the map line of good is in @/fonts/map/test/test.map: " +
                             map_line +
                             "\n"
                             "ok: test.map is @/fonts/map/test/test.map, listed in @/ls-R\n"
                             "ok: the engines read @/fonts/map/test/test.map: "
                             "@/web2c/updmap.cfg has \"Map test.map\"\n"
                             "ok: good.enc is @/fonts/enc/test/good.enc, listed in @/ls-R\n"
                             "ok: basic.ttf is @/fonts/truetype/test/basic.ttf, listed in "
                             "@/ls-R\n") +
                         program_lines);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // With --quiet the "ok" and "skipped" lines are both left out, so this holds in either build.
    // It also shows that a name may be given with its .tfm suffix.
    EXPECT_EQ(run({"doctor", "--quiet", "good.tfm"}).out, "");
}

// One way to spoil the good install, with the complete list of problems doctor must then report,
// in order.
struct broken_case {
    std::string what;
    // Runs after SetUp, so ls-R still describes the good install unless the function calls
    // make_database itself.
    std::function<void(const Doctor &)> breaks;
    std::vector<std::string> problems;  // "@" is the tree's root
    bool reads_font_programs = false;   // the problem shows only where the build reads them
    // The names given to doctor. The virtual font cases name "virt" instead, so that "good" is
    // reached only through the VF file.
    std::vector<std::string> fonts = {"good"};
};

// Must stay in the namespace of broken_case, as GoogleTest finds it through the type of its
// argument.
void PrintTo(const broken_case &c, std::ostream *os) {
    *os << c.what;
}

class DoctorFinds : public Doctor, public ::testing::WithParamInterface<broken_case> {};

TEST_P(DoctorFinds, EachProblemWithItsWholeMessage) {
    const broken_case &c = GetParam();
#ifndef TROVE_TEST_READS_FONT_FILES
    // Without font reading doctor prints no problem for these cases, so the expected text could
    // not match.
    if (c.reads_font_programs)
        GTEST_SKIP() << "this build reads no font programs (no FreeType)";
#endif
    c.breaks(*this);
    std::vector<std::string> args = {"doctor", "--quiet"};
    args.insert(args.end(), c.fonts.begin(), c.fonts.end());
    run_result r = run(args);
    std::string expected;
    // The output must equal these lines and nothing more, so a case also fails when its damage
    // sets off a second, unlisted problem.
    for (const std::string &problem : c.problems)
        expected += in_tree("problem: " + problem + "\n");
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

// A case that adds a file usually calls make_database, or the file would be reported as missing
// from ls-R as well. Cases that rewrite or remove a listed file don't need to, and those about a
// stale ls-R must not.
INSTANTIATE_TEST_SUITE_P(
    Installs, DoctorFinds,
    ::testing::Values(
        broken_case{"tfm_without_map_line",
                    [](const Doctor &d) { d.write("fonts/map/test/test.map", "other Other\n"); },
                    {"no map file along the map path has a line for good, so drivers can't print "
                     "it: add its map line to a map file of `trove path map'"}},
        broken_case{"map_line_without_font_program",
                    [](const Doctor &d) { d.remove("fonts/truetype/test/basic.ttf"); },
                    {"basic.ttf is not found along the truetype fonts path: put it into a "
                     "directory of `trove path \"truetype fonts\"'"}},
        broken_case{"map_line_naming_no_font_program",
                    [](const Doctor &d) {
                        // The encoding stays named, so this shows that "<good.enc" alone does not
                        // count as a font program.
                        d.write("fonts/map/test/test.map", "good Basic-Test <good.enc\n");
                    },
                    {"the map line of good names no font program, so PDF and PostScript output "
                     "can't carry Basic-Test: add \"<FILE\" naming its .pfb, .otf or .ttf file"}},
        broken_case{"encoding_naming_a_missing_glyph",
                    [](const Doctor &d) {
                        // Here /Euro is at code 1, for which good.tfm has a character, so its
                        // absence from basic.ttf matters. /A at code 0 has no character and is not
                        // asked for.
                        d.write("fonts/enc/test/good.enc", "/GoodEncoding [ /A /Euro /V ] def\n");
                    },
                    {"basic.ttf lacks 1 glyph that good.enc names for characters of good.tfm "
                     "(Euro), which print as nothing: convert the font again from this font "
                     "program, or install the program it was converted from"},
                    true},
        broken_case{"type1_program_lacking_a_glyph",
                    [](const Doctor &d) {
                        // The names fall on codes 0 to 3. Only /zzz is expected in the message, so
                        // /Euro and /germandbls must be found in the Type 1 font; code 4 has a
                        // character but no name in this short vector, and that is no problem.
                        const std::string font = "NimbusRoman-Regular.t1";
                        d.write("fonts/type1/test/" + font,
                                test_support::read_file(type1_fonts + font));
                        d.write("fonts/map/test/test.map",
                                "good NimbusRoman-Regular <good.enc <" + font + "\n");
                        d.write("fonts/enc/test/good.enc",
                                "/GoodEncoding [ /A /Euro /zzz /germandbls ] def\n");
                        d.make_database();
                    },
                    {"NimbusRoman-Regular.t1 lacks 1 glyph that good.enc names for characters "
                     "of good.tfm (zzz), which print as nothing: convert the font again from "
                     "this font program, or install the program it was converted from"},
                    true},
        broken_case{"encoding_not_found",
                    [](const Doctor &d) { d.remove("fonts/enc/test/good.enc"); },
                    {"good.enc is not found along the PostScript header path: put it into a "
                     "directory of `trove path \"PostScript header\"'"}},
        broken_case{"no_encoding_file",
                    [](const Doctor &d) { d.write("fonts/enc/test/good.enc", "[ /A ] def\n"); },
                    {"good.enc (@/fonts/enc/test/good.enc) is no encoding file: it does not "
                     "begin with a vector name and \"[\""},
                    true},
        broken_case{"stale_ls_r",
                    [](const Doctor &d) {
                        // Moves the TFM without making the database again: ls-R lists the old
                        // place, and doctor has to find the new one in the directories themselves.
                        d.remove("fonts/tfm/test/good.tfm");
                        d.write("fonts/tfm/new/good.tfm", tiny_tfm());
                    },
                    {"good.tfm is @/fonts/tfm/new/good.tfm, but @/ls-R does not list it, so "
                     "programs do not find it: run `trove mkdb @'"}},
        broken_case{"tfm_not_found",
                    [](const Doctor &d) { d.remove("fonts/tfm/test/good.tfm"); },
                    {"good.tfm is not found along the tfm path: put it into a directory of "
                     "`trove path tfm'"}},
        broken_case{
            "damaged_tfm",
            [](const Doctor &d) { d.write("fonts/tfm/test/good.tfm", tiny_tfm().substr(0, 40)); },
            {"good.tfm (@/fonts/tfm/test/good.tfm) is no valid TFM file (file length "
             "word 17 but 10 words present): install the font again"}},
        broken_case{"two_conflicting_map_lines",
                    [](const Doctor &d) {
                        // The new map file is not entered in ls-R, yet the conflict is the only
                        // problem expected, so map lines must be found in files that ls-R does not
                        // list.
                        d.write("fonts/map/test/test2.map", "good Other-Name <basic.ttf\n");
                    },
                    {"the map files have different lines for good: @/fonts/map/test/test.map has "
                     "\"" +
                     map_line +
                     "\", @/fonts/map/test/test2.map has \"good Other-Name <basic.ttf\": "
                     "remove the wrong one"}},
        broken_case{"map_file_unknown_to_the_engines",
                    [](const Doctor &d) { d.write("web2c/updmap.cfg", "#! Map test.map\n"); },
                    {"no engine reads @/fonts/map/test/test.map: no updmap.cfg of the trees has "
                     "\"Map test.map\" and no style file of ours loads it: add the line \"Map "
                     "test.map\" to @/web2c/updmap.cfg"}},
        broken_case{"map_file_found_elsewhere_first",
                    [](const Doctor &d) {
                        // This file has the same name but no line for good, and directory a is
                        // searched before test. The line is therefore found in one test.map while
                        // the engines load the other.
                        d.write("fonts/map/a/test.map", "other Other\n");
                        // Both files have to be listed, so that the order of the search is the
                        // only thing wrong.
                        d.make_database();
                    },
                    {"the engines read @/fonts/map/a/test.map as test.map, never "
                     "@/fonts/map/test/test.map: rename one of them"}},
        broken_case{"map_file_missing_from_ls_r",
                    [](const Doctor &d) {
                        // The line for good moves along with the file and updmap.cfg still names
                        // test.map, so those checks pass and only the missing ls-R entry is left.
                        d.write("fonts/map/new/test.map", map_line + "\n");
                        d.remove("fonts/map/test/test.map");
                    },
                    {"test.map is @/fonts/map/new/test.map, but @/ls-R does not list it, so "
                     "programs do not find it: run `trove mkdb @'"}},
        broken_case{"licence_forbidding_embedding",
                    [](const Doctor &d) {
                        // Keeps the name, the place and the glyphs of the font, so only the
                        // licence check has something to report.
                        d.write("fonts/truetype/test/basic.ttf",
                                with_fs_type(test_support::read_file(
                                                 std::string(TROVE_TEST_FONT_DIR) + "/basic.ttf"),
                                             0x0002));
                    },
                    {"the licence of basic.ttf forbids embedding it (fsType 0x0002), so PDF and "
                     "PostScript output can't carry it: use another font, or ask its vendor for "
                     "a licence that allows embedding"},
                    true},
        broken_case{"virtual_font_naming_a_missing_font",
                    [](const Doctor &d) {
                        // virt has no map line and none is missed, since its characters come from
                        // the fonts its VF file names. Of these good is complete, while gone has
                        // neither a TFM nor a map line, which gives two problems.
                        d.write("fonts/tfm/test/virt.tfm", tiny_tfm());
                        d.write("fonts/vf/test/virt.vf", tiny_vf({"good", "gone"}));
                        d.make_database();
                    },
                    {"gone.tfm is not found along the tfm path: put it into a directory of "
                     "`trove path tfm'",
                     "no map file along the map path has a line for gone, so drivers can't print "
                     "it: add its map line to a map file of `trove path map'"},
                    false,
                    {"virt"}},
        broken_case{"virtual_font_made_for_another_tfm",
                    [](const Doctor &d) {
                        // Only this TFM's checksum and the one the VF file expects for it differ.
                        // Elsewhere both are left at 0 and agree.
                        d.write("fonts/tfm/test/good.tfm", tiny_tfm({1, 2, 3, 4}, 0x22222222));
                        d.write("fonts/tfm/test/virt.tfm", tiny_tfm());
                        d.write("fonts/vf/test/virt.vf", tiny_vf({"good"}, 0x11111111));
                        d.make_database();
                    },
                    {"virt.vf was made for a good.tfm of checksum 0x11111111, but good.tfm has "
                     "0x22222222, so drivers warn of a checksum mismatch: make the virtual font "
                     "again from the TFM files installed"},
                    false,
                    {"virt"}},
        broken_case{
            "damaged_virtual_font",
            [](const Doctor &d) {
                d.write("fonts/tfm/test/virt.tfm", tiny_tfm());
                // The preamble takes 11 bytes, 7 up to the end of its checksum and 4 of design
                // size, so 9 bytes end inside the design size.
                d.write("fonts/vf/test/virt.vf", tiny_vf({"good"}).substr(0, 9));
                d.make_database();
            },
            {"virt.vf (@/fonts/vf/test/virt.vf) is no valid VF file (preamble cut short): install "
             "the font again"},
            false,
            {"virt"}}),
    test_support::case_name{});

// /Euro is now at code 5, and good.tfm has characters only at 1 to 4, so the glyph missing from
// basic.ttf is no problem. In the case encoding_naming_a_missing_glyph it is at code 1 and is
// reported.
TEST_F(Doctor, TakesOnlyTheGlyphsOfCodesThatTheTfmHasACharacterFor) {
    // A conversion leaves out the characters whose glyphs the font lacks.
    write("fonts/enc/test/good.enc", "/GoodEncoding [ /.notdef /A /V /x /o /Euro ] def\n");
    run_result r = run({"doctor", "--quiet", "good"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Doctor, FollowsAVirtualFontToEachFontItNames) {
    write("fonts/tfm/test/virt.tfm", tiny_tfm());
    write("fonts/vf/test/virt.vf", tiny_vf({"good", "good"}));
    // loop names itself, so following the names without remembering those already seen would never
    // end.
    write("fonts/vf/test/loop.vf", tiny_vf({"loop", "good"}));
    write("fonts/tfm/test/loop.tfm", tiny_tfm());
    make_database();
    run_result r = run({"doctor", "virt", "loop"});
    const std::string out = r.out;
    // The first map line checked is that of good, reached through virt, so the text before it
    // holds just the checks of virt and of good.tfm. The two names in virt.vf are printed as one.
    EXPECT_EQ(out.substr(0, out.find("ok: the map line")),
              in_tree("ok: virt.tfm is @/fonts/tfm/test/virt.tfm, listed in @/ls-R\n"
                      "ok: virt.vf is @/fonts/vf/test/virt.vf, listed in @/ls-R\n"
                      "ok: virt.vf names the fonts good\n"
                      "ok: good.tfm is @/fonts/tfm/test/good.tfm, listed in @/ls-R\n"));
    // A font named twice (at two sizes) and a font that names itself are checked once, and
    // the fonts checked before are not again.
    EXPECT_NE(out.find(in_tree("ok: loop.vf is @/fonts/vf/test/loop.vf, listed in @/ls-R\n"
                               "ok: loop.vf names the fonts loop, good\n")),
              std::string::npos);
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(Doctor, TakesAStyleFileOfOursThatLoadsTheMapFileForTheEngines) {
    // Takes away the "Map test.map" line, so that only the style file can show that the engines
    // read the map file.
    write("web2c/updmap.cfg", "");
    // The style file is written after ls-R was made and is not listed there, but it has to be
    // taken all the same.
    write("tex/latex/metrix/fam/fam.sty",
          "\\ProvidesPackage{fam}\n\\pdfmapfile{+test.map}\n\\endinput\n");
    run_result r = run({"doctor", "good"});
    EXPECT_NE(r.out.find(in_tree("ok: the engines read @/fonts/map/test/test.map: "
                                 "@/tex/latex/metrix/fam/fam.sty loads it\n")),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 0);
}

// An option alone is no name. The message goes to standard error and --quiet does not silence it.
TEST_F(Doctor, NeedsATfmName) {
    run_result r = run({"doctor", "--quiet"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "trove: doctor needs at least one TFMNAME\nTry `trove --help' for more "
              "information.\n");
}

}  // namespace
