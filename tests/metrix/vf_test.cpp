// The virtual font written directly (-F): the VF file and its TFM file are read back with the
// tests' own strict readers and compared with what the VPL file of the same run says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "metrix/driver.h"
#include "metrix/vf.h"
#include "metrix_in_helpers.h"
#include "texfont/dvi_commands.h"
#include "texfont/tfm_reader.h"
#include "texfont/vf_reader.h"
#include "texfont/virtual_font.h"

namespace {

using metrix::tfm_file;
using metrix::vf_file;
using metrix_in_test::child_result;
using test_support::temp_tree;
using lines = std::vector<std::string>;

// A printed VPL value in design units (1000 per design size) as a fix_word.
int32_t fix(const std::string &printed) {
    // Example: a printed -80 gives -80 * 1048576 / 1000 = -83886.08, stored as -83886.
    // std::llround rounds halves away from zero, so a value and its negation always give the same
    // magnitude.
    return int32_t(std::llround(std::stold(printed) * 1048576.0L / 1000.0L));
}

// The C form holds the character itself and any other form is read as octal, so "O 301" gives 193.
// The unsigned char cast keeps a byte above 127 from turning into a negative code.
int code_of(const std::string &form, const std::string &value) {
    return form == "C" ? (unsigned char)value[0] : std::stoi(value, nullptr, 8);
}

// What the VPL file says about one character, in the terms of the readers.
struct vpl_char {
    // All four are fix_words. A dimension the VPL file does not list stays 0, which is also what
    // the TFM file must then give.
    int32_t width = 0, height = 0, depth = 0, italic = 0;
    lines commands;  // its packet
    // Tells a character without a MAP from one whose MAP is empty. Only the former gets the
    // default packet at the end of read_vpl.
    bool mapped = false;
};

// A reading of the VPL file of our own layout: one item per line.
struct vpl_reading {
    std::map<int, vpl_char> chars;
    // Code to the steps of its program, in the same text form that program_of returns. A code
    // whose label has no step after it gets no entry.
    std::map<int, lines> programs;
    lines boundary_program;
    // Stays -1 when the VPL file names no boundary character.
    int boundary_char = -1;
    std::map<int, int32_t> font_at;  // MAPFONT number to FONTAT, 2^20 when not given
    std::vector<int32_t> params = std::vector<int32_t>(7, 0);
};

// Turning parentheses into blanks flattens an item: "(CHARWD R 500)" becomes CHARWD, R, 500. A
// line with nothing but closing parentheses gives an empty list, which read_vpl skips.
std::vector<std::string> words_of(std::string line) {
    for (char &c : line) {
        c = c == '(' || c == ')' ? ' ' : c;
    }
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) {
        w.push_back(word);
    }
    return w;
}

// Several labels may stand before one program, and a further label may come in the middle of it.
// The list open holds every code whose program is still running, and each step is added to all of
// them until STOP.
void read_ligtable_line(const std::vector<std::string> &w, vpl_reading &r, std::vector<int> &open) {
    if (w[0] == "LABEL") {
        // 256 stands for the left boundary. It is outside the range of one byte, so it cannot
        // clash with a character.
        int code = w[1] == "BOUNDARYCHAR" ? 256 : code_of(w[1], w[2]);
        // A label for a code that already has steps is ignored, so the first program found counts.
        bool has = code == 256 ? !r.boundary_program.empty() : r.programs.count(code) > 0;
        if (!has) {
            open.push_back(code);
        }
        return;
    }
    if (w[0] == "STOP") {
        // Without this the steps of the next program would also be added to the codes of this one.
        open.clear();
        return;
    }
    // After words_of, "(KRN C A R -20)" has the code in words 1 and 2 and the amount in word 4,
    // and becomes "KRN 65 -20972". A ligature has a second code in words 3 and 4, so the hyphen
    // pair reads "LIG 45 177".
    std::string step = w[0] == "KRN" ? "KRN " + std::to_string(code_of(w[1], w[2])) + " " +
                                           std::to_string(fix(w[4]))
                                     : w[0] + " " + std::to_string(code_of(w[1], w[2])) + " " +
                                           std::to_string(code_of(w[3], w[4]));
    for (int code : open) {
        (code == 256 ? r.boundary_program : r.programs[code]).push_back(step);
    }
}

// Writes a MAP item in the words the VF reader uses for DVI commands, so that the two packets can
// be compared as plain strings.
void read_map_line(const std::vector<std::string> &w, vpl_char &ch) {
    if (w[0] == "SETCHAR") {
        ch.commands.push_back("set " + std::to_string(code_of(w[1], w[2])));
    } else if (w[0] == "SELECTFONT") {
        ch.commands.push_back("font " + w[2]);
    } else if (w[0] == "MOVERIGHT") {
        ch.commands.push_back("right " + std::to_string(fix(w[2])));
    } else if (w[0] == "MOVEUP") {
        // DVI counts downward movement as positive, so the sign is turned: "(MOVEUP R 210)"
        // becomes "down -220201".
        ch.commands.push_back("down " + std::to_string(-fix(w[2])));
    } else {
        // An unknown item must fail the test, because leaving it out would make the expected
        // packet too short without saying why.
        ADD_FAILURE() << "unexpected MAP line " << w[0];
    }
}

// Reads line by line and remembers the last top-level item in group, together with the character
// or font it opened. An indented line is understood by that context alone, so the function depends
// on the layout in which the VPL file is printed.
vpl_reading read_vpl(const std::string &text) {
    // The indexes follow the order of the first seven TFM parameters, so r.params can be compared
    // with the TFM list as a whole.
    const std::map<std::string, size_t> param_index = {
        {"SLANT", 0},   {"SPACE", 1}, {"STRETCH", 2},   {"SHRINK", 3},
        {"XHEIGHT", 4}, {"QUAD", 5},  {"EXTRASPACE", 6}};
    vpl_reading r;
    std::istringstream in(text);
    std::string group, line;
    int code = -1, font = -1;
    std::vector<int> open;
    while (std::getline(in, line)) {
        std::vector<std::string> w = words_of(line);
        // Skipped before group is set, so a comment or title between items does not change the
        // group that the next indented line belongs to.
        if (w.empty() || w[0] == "comment" || w[0] == "COMMENT" || w[0] == "VTITLE") {
            continue;
        }
        // Only top-level items start with a parenthesis in the first column, and nested ones are
        // indented.
        bool top = line[0] == '(';
        if (top) {
            group = w[0];
        }
        if (top && w[0] == "CHARACTER") {
            code = code_of(w[1], w[2]);
            // Entered at once, so that a character without any nested line still counts as
            // present.
            r.chars[code] = vpl_char{};
        } else if (top && w[0] == "MAPFONT") {
            font = std::stoi(w[2]);
            // The value 2^20 is 1.0 as a fix_word: the font is used at its own design size unless
            // a FONTAT line follows.
            r.font_at[font] = 1 << 20;
        } else if (top && w[0] == "BOUNDARYCHAR") {
            r.boundary_char = code_of(w[1], w[2]);
        } else if (group == "LIGTABLE" && !top) {
            read_ligtable_line(w, r, open);
        } else if (group == "FONTDIMEN" && param_index.count(w[0])) {
            size_t i = param_index.at(w[0]);
            // The slant is a pure ratio and not a length in design units, so it is scaled by 2^20
            // without the division by 1000.
            r.params[i] = i == 0 ? int32_t(std::llround(std::stold(w[2]) * 1048576.0L)) : fix(w[2]);
        } else if (group == "MAPFONT" && w[0] == "FONTAT") {
            r.font_at[font] = fix(w[2]);
        } else if (group == "CHARACTER" && w[0] == "MAP") {
            // Only the line that opens the MAP is noted here. Its contents fall through to the
            // last branch.
            r.chars[code].mapped = true;
        } else if (group == "CHARACTER" && w[0].starts_with("CHAR") && w.size() == 3) {
            vpl_char &ch = r.chars[code];
            int32_t *field = w[0] == "CHARWD"   ? &ch.width
                             : w[0] == "CHARHT" ? &ch.height
                             : w[0] == "CHARDP" ? &ch.depth
                                                : &ch.italic;
            *field = fix(w[2]);
        } else if (group == "CHARACTER" && !top) {
            // This branch must come last: whatever is nested in a CHARACTER and is neither MAP nor
            // a CHAR dimension is taken for a MAP command.
            read_map_line(w, r.chars[code]);
        }
    }
    // A VPL character without a MAP stands for the same code in the first font, so the expected
    // packet is written out in that form.
    for (auto &[c, ch] : r.chars) {
        if (!ch.mapped) {
            ch.commands = {"set " + std::to_string(c)};
        }
    }
    return r;
}

// The outputs of one run: the raw TFM file, the VPL file, the VF file and its TFM file.
struct outputs {
    // raw describes the font that the packets draw from, and tfm describes the virtual font as TeX
    // sees it.
    tfm_file raw, tfm;
    vf_file vf;
    vpl_reading vpl;
};

// Takes both names without an extension. When a file cannot be read, the failure is recorded and
// empty outputs are returned. expect_agreement then stops at its first check, because there are no
// characters.
outputs read_outputs(const temp_tree &dir, const std::string &raw, const std::string &name) {
    outputs o;
    std::string error;
    std::optional<tfm_file> r = metrix::read_tfm_path(dir.path(raw + ".tfm"), error);
    EXPECT_TRUE(r) << "raw tfm: " << error;
    std::optional<tfm_file> t = metrix::read_tfm_path(dir.path(name + ".tfm"), error);
    EXPECT_TRUE(t) << "virtual font tfm: " << error;
    std::optional<vf_file> v = metrix::read_vf_path(dir.path(name + ".vf"), error);
    EXPECT_TRUE(v) << "vf: " << error;
    if (r && t && v) {
        o = {*r, *t, *v, read_vpl(dir.read(name + ".vpl"))};
    }
    return o;
}

// Returns null for a code outside bc..ec and for one inside it with width index 0, which is how a
// TFM file marks a missing character. The table starts at bc, so with bc = 32 code 65 is entry 33.
const metrix::tfm_char *char_of(const tfm_file &tfm, int code) {
    if (code < tfm.counts.bc || code > tfm.counts.ec) {
        return nullptr;
    }
    const metrix::tfm_char &ch = tfm.chars[size_t(code - tfm.counts.bc)];
    return ch.width_index != 0 ? &ch : nullptr;
}

// A merged table stands for the values of its characters: each entry lies between the least
// and the greatest value merged into it, and the groups do not overlap.
void expect_merged(const char *what, const std::vector<int32_t> &table,
                   const std::vector<std::pair<int, int32_t>> &index_and_value) {
    std::map<int, std::pair<int32_t, int32_t>> groups;  // index to least and greatest value
    for (auto [index, value] : index_and_value) {
        // try_emplace leaves an existing group as it is, so the first value starts the range as
        // both ends and later values can only widen it.
        auto [at, added] = groups.try_emplace(index, value, value);
        at->second = {std::min(at->second.first, value), std::max(at->second.second, value)};
    }
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (auto [index, range] : groups) {
        int32_t entry = table[size_t(index)];
        EXPECT_TRUE(range.first <= entry && entry <= range.second)
            << what << " entry " << entry << " stands for " << range.first << ".." << range.second;
        ranges.push_back(range);
    }
    // Once the ranges are sorted by their least value, comparing neighbours is enough to find an
    // overlap. The comparison is strict, so one value spread over two entries fails as well.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        EXPECT_LT(ranges[i - 1].second, ranges[i].first) << what << " groups overlap";
    }
}

// Everything the VF file and its TFM file say against the VPL file and the raw TFM file.
void expect_agreement(const outputs &o) {
    const vpl_reading &vpl = o.vpl;
    // Stops here when read_outputs could not read a file. An ASSERT leaves this function only, and
    // the calling test goes on.
    ASSERT_FALSE(vpl.chars.empty());
    EXPECT_EQ(metrix::ligkern_fault(o.tfm), "");
    // The VF file repeats the checksum and design size of its own TFM file in its header, while
    // each font definition below carries those of the raw TFM file.
    EXPECT_EQ(o.vf.checksum, o.tfm.checksum());
    EXPECT_EQ(o.vf.design_size, o.tfm.design_size());
    EXPECT_EQ(o.tfm.params, vpl.params);
    // The map is ordered by code, so its first and last keys are the lowest and highest
    // characters, which must be exactly the range of the TFM file.
    EXPECT_EQ(o.tfm.counts.bc, vpl.chars.begin()->first);
    EXPECT_EQ(o.tfm.counts.ec, vpl.chars.rbegin()->first);
    // Equal counts, together with the lookup by number below, make the two sets of fonts the same.
    // A number unknown to the VPL file makes at() throw, which fails the test.
    ASSERT_EQ(o.vf.fonts.size(), vpl.font_at.size());
    for (const auto &[number, def] : o.vf.fonts) {
        EXPECT_EQ(def.checksum, o.raw.checksum()) << "font " << number;
        EXPECT_EQ(def.design_size, o.raw.design_size());
        EXPECT_EQ(def.at, uint32_t(vpl.font_at.at(number)));
    }
    std::vector<std::pair<int, int32_t>> heights, depths, italics;
    for (const auto &[code, ch] : vpl.chars) {
        const metrix::tfm_char *info = char_of(o.tfm, code);
        ASSERT_NE(info, nullptr) << "code " << code;
        // Widths must agree exactly. Heights, depths and italic corrections are only gathered here
        // with their indexes, because a TFM file has few entries for them and near values may
        // share one.
        EXPECT_EQ(o.tfm.widths[size_t(info->width_index)], ch.width) << "code " << code;
        heights.emplace_back(info->height_index, ch.height);
        depths.emplace_back(info->depth_index, ch.depth);
        italics.emplace_back(info->italic_index, ch.italic);
        ASSERT_TRUE(o.vf.packets.count(code)) << "code " << code;
        const metrix::vf_packet &p = o.vf.packets.at(code);
        EXPECT_EQ(p.width, ch.width) << "code " << code;
        EXPECT_EQ(p.commands, ch.commands) << "code " << code;
        // A packet may only set characters that the raw font has. A code with no metrics there
        // would have nothing to draw.
        for (const std::string &command : p.commands) {
            if (command.starts_with("set ")) {
                EXPECT_NE(char_of(o.raw, std::stoi(command.substr(4))), nullptr) << command;
            }
        }
        std::string error;
        std::optional<lines> program = metrix::program_of(o.tfm, code, error);
        ASSERT_TRUE(program) << error;
        // A character without a program in the VPL file must have none in the TFM file either,
        // hence the empty list.
        lines expected = vpl.programs.count(code) ? vpl.programs.at(code) : lines();
        EXPECT_EQ(*program, expected) << "program of code " << code;
    }
    // The loop has found a packet for each VPL character, so equal sizes rule out extra packets.
    EXPECT_EQ(o.vf.packets.size(), vpl.chars.size());
    expect_merged("height", o.tfm.heights, heights);
    expect_merged("depth", o.tfm.depths, depths);
    // Italic corrections are merged only beyond 63 distinct values besides the zero entry.
    if (o.tfm.italics.size() < 64) {
        for (auto [index, value] : italics) {
            EXPECT_EQ(o.tfm.italics[size_t(index)], value);
        }
    }
    expect_merged("italic correction", o.tfm.italics, italics);
    EXPECT_EQ(metrix::right_boundary_of(o.tfm), vpl.boundary_char);
    std::string error;
    std::optional<lines> boundary = metrix::boundary_program_of(o.tfm, error);
    ASSERT_TRUE(boundary) << error;
    EXPECT_EQ(*boundary, vpl.boundary_program);
}

// A font with ligatures, kerns, a composite, a character at two codes, a character that
// shares another's kerns, and a boundary character.
const char *const text_afm =
    "StartFontMetrics 2.0\nFontName Test-Text\nEncodingScheme FontSpecific\n"
    "ItalicAngle -9\nXHeight 450\n"
    "C 32 ; WX 250 ; N space ; B 0 0 0 0 ;\n"
    "C 45 ; WX 333 ; N hyphen ; B 40 200 290 260 ;\n"
    "C 46 ; WX 250 ; N period ; B 70 -10 180 100 ;\n"
    "C 65 ; WX 700 ; N A ; B 0 0 690 680 ;\n"
    "C 84 ; WX 610 ; N T ; B 20 0 600 660 ;\n"
    "C 86 ; WX 700 ; N V ; B 10 -15 720 660 ;\n"
    "C 96 ; WX 333 ; N quoteleft ; B 80 430 250 680 ;\n"
    "C 97 ; WX 450 ; N a ; B 30 -10 440 460 ;\n"
    "C 102 ; WX 330 ; N f ; B 20 0 390 690 ;\n"
    "C 105 ; WX 280 ; N i ; B 20 0 260 680 ;\n"
    "C 108 ; WX 280 ; N l ; B 20 0 260 690 ;\n"
    "C 170 ; WX 444 ; N quotedblleft ; B 40 430 410 680 ;\n"
    "C 174 ; WX 560 ; N fi ; B 20 0 540 690 ;\n"
    "C 175 ; WX 560 ; N fl ; B 20 0 540 690 ;\n"
    "C 177 ; WX 500 ; N endash ; B 0 200 500 250 ;\n"
    "C 194 ; WX 333 ; N acute ; B 90 510 300 690 ;\n"
    "C -1 ; WX 700 ; N Aacute ; B 0 0 690 900 ;\n"
    "KPX A V -80\nKPX A T -60\nKPX V A -70\nKPX T A -65\nKPX T a -40\nKPX hyphen A -20\n"
    "KPX f period -10\nKPX V period -100\n"
    "CC Aacute 2 ; PCC A 0 0 ; PCC acute 180 210 ;\nEndFontMetrics\n";

// Hyphen stands at both 45 and 127, so the ligature of two hyphens needs a step for each code.
// Code 200 has no glyph and serves as the boundary character, and the line with <> gives Aacute
// the kerns of A.
std::string text_encoding() {
    std::map<int, std::string> glyphs = {{32, "space"},
                                         {45, "hyphen"},
                                         {46, "period"},
                                         {65, "A"},
                                         {84, "T"},
                                         {86, "V"},
                                         {96, "quoteleft"},
                                         {97, "a"},
                                         {102, "f"},
                                         {105, "i"},
                                         {108, "l"},
                                         {127, "hyphen"},
                                         {170, "quotedblleft"},
                                         {174, "fi"},
                                         {175, "fl"},
                                         {177, "endash"},
                                         {193, "Aacute"},
                                         {194, "acute"}};
    return metrix_in_test::encoding_text(
        "TestText", glyphs,
        "% LIGKERN f i =: fi ; f l =: fl ; hyphen hyphen =: endash ;\n"
        "% LIGKERN || = 200 ; || quoteleft =: quotedblleft ; period || |=: period ;\n"
        "% LIGKERN Aacute <> A ;");
}

// Many characters, each kerning with all the others: programs beyond instruction 255.
std::string many_kerns_afm(int chars) {
    // Glyph names are single letters counted from A, so chars may be at most 26. Both width and
    // height grow with i, which gives 26 distinct heights, more than a TFM height table can hold.
    std::string text = "StartFontMetrics 2.0\nFontName Test-Kerns\n";
    for (int i = 0; i < chars; ++i) {
        text += "C " + std::to_string(65 + i) + " ; WX " + std::to_string(400 + 10 * i) + " ; N " +
                char('A' + i) + " ; B 0 0 300 " + std::to_string(600 + i) + " ;\n";
    }
    for (int i = 0; i < chars; ++i) {
        // The amounts run from 0 to -96 and shift from one row to the next, so programs do not
        // come out alike and cannot share their steps. The minus binds before %: for i = 4, j = 0
        // and 26 characters, -104 % 97 is -7.
        for (int j = 0; j < chars; ++j) {
            text += "KPX " + std::string(1, char('A' + i)) + " " + char('A' + j) + " " +
                    std::to_string(-(i * chars + j) % 97) + "\n";
        }
    }
    return text + "EndFontMetrics\n";
}

class VirtualFontRun : public ::testing::Test {
  protected:
    // The search path lists the current directory, for files a test writes, and then the test
    // data. Both variables get it, as fonts and encodings are looked up separately.
    child_result run(const lines &args) {
        std::string path = ".;" + std::string(TROVE_TEST_DATA_DIR);
        return metrix_in_test::run_metrix(dir.root(), args,
                                          {{"AFMFONTS", path}, {"TEXPSHEADERS", path}});
    }
    temp_tree dir;
};

struct agreement_case {
    const char *name;
    // The whole argument list, including the name of the input font, which need not be font.afm.
    lines args;  // after "font.afm"
    // Base names, without extension, of the raw TFM file and of the VPL, VF and TFM files of the
    // virtual font.
    const char *raw, *vf;
};

class VirtualFontAgreement : public VirtualFontRun,
                             public ::testing::WithParamInterface<agreement_case> {};

TEST_P(VirtualFontAgreement, VfAndTfmSayWhatTheVplSays) {
    const agreement_case &c = GetParam();
    dir.write("font.afm", text_afm);
    dir.write("text.enc", text_encoding());
    // Written for every case, though only LongPrograms reads it, so that the cases need no setup
    // of their own.
    dir.write("kerns.afm", many_kerns_afm(26));
    lines args = c.args;
    child_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The run must also be free of warnings, not just succeed.
    EXPECT_EQ(r.err, "");
    outputs o = read_outputs(dir, c.raw, c.vf);
    expect_agreement(o);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, VirtualFontAgreement,
    ::testing::Values(
        agreement_case{"Plain", {"font", "-t", "text.enc", "-v", "out", "-F"}, "font", "out"},
        agreement_case{
            "SmallCaps", {"font", "-t", "text.enc", "-V", "sc", "-/f", "raw"}, "raw", "sc"},
        agreement_case{"ExtendedSlantedOctal",
                       {"font", "-e", "1.1", "-s", ".2", "-O", "-V", "x.vpl", "-F"},
                       "font",
                       "x"},
        agreement_case{"BasicFixture", {"basic", "-F", "-v", "vbasic"}, "basic", "vbasic"},
        agreement_case{"LongPrograms", {"kerns", "-V", "k", "-F"}, "kerns", "k"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VirtualFontRun, SharedLabelsKernLikeAndBoundary) {
    dir.write("font.afm", text_afm);
    dir.write("text.enc", text_encoding());
    ASSERT_EQ(run({"font", "-t", "text.enc", "-v", "out", "-F"}).status, 0);
    outputs o = read_outputs(dir, "font", "out");
    // hyphen at 45 and 127 starts at one program; Aacute (193) shares A's kerns only.
    const metrix::tfm_char *h1 = char_of(o.tfm, 45), *h2 = char_of(o.tfm, 127);
    // Tag 1 means that the remainder is the index of the character's first ligature or kern
    // instruction. Equal remainders therefore prove that one program is shared and not stored
    // twice.
    ASSERT_TRUE(h1 && h2 && h1->tag == 1);
    EXPECT_EQ(h1->remainder, h2->remainder);
    std::string error;
    // The kern of -20 units is -20 * 1048.576 = -20971.52, rounded to -20972.
    EXPECT_EQ(*metrix::program_of(o.tfm, 45, error),
              (lines{"LIG 45 177", "LIG 127 177", "KRN 65 -20972"}));
    EXPECT_EQ(*metrix::program_of(o.tfm, 193, error), (lines{"KRN 84 -62915", "KRN 86 -83886"}));
    EXPECT_EQ(*metrix::program_of(o.tfm, 65, error), (lines{"KRN 84 -62915", "KRN 86 -83886"}));
    // The code comes from "|| = 200" in the encoding. The ligature of period with the boundary,
    // below, names the same code.
    EXPECT_EQ(metrix::right_boundary_of(o.tfm), 200);
    EXPECT_EQ(*metrix::boundary_program_of(o.tfm, error), (lines{"LIG 96 170"}));
    EXPECT_EQ(*metrix::program_of(o.tfm, 46, error), (lines{"/LIG 200 46"}));
    // The composite Aacute: A, a move back by A's width less 180, up by 210, the acute.
    EXPECT_EQ(o.vf.packets.at(193).commands,
              (lines{"set 65", "right -545260", "down -220201", "set 194"}));
}

// Debian's fonts-urw-base35: with small capitals, the encoding's kern aliases meet
// characters that the small capitals give kerns of their own.
constexpr const char *urw_afm_dir = "/usr/share/fonts/type1/urw-base35";

TEST_F(VirtualFontRun, EveryUrwFontWithSmallCapitalsLabelsEachCodeOnceAndAgrees) {
    // A machine without the fonts skips the test instead of failing it.
    if (!std::filesystem::is_directory(urw_afm_dir)) {
        GTEST_SKIP() << "the Debian package fonts-urw-base35 is not installed";
    }
    std::vector<std::string> fonts;
    for (const auto &entry : std::filesystem::directory_iterator(urw_afm_dir)) {
        if (entry.path().extension() == ".afm") {
            fonts.push_back(entry.path().stem().string());
        }
    }
    // Guards against a run that passes because it found few fonts or none.
    ASSERT_EQ(fonts.size(), 35u);
    for (const std::string &font : fonts) {
        SCOPED_TRACE(font);
        // Each font writes to the same output names, so the files must be read before the next
        // round replaces them.
        child_result r = metrix_in_test::run_metrix(dir.root(), {font, "-V", "out", "-F", "raw"},
                                                    {{"AFMFONTS", urw_afm_dir}});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream vpl(dir.read("out.vpl"));
        // Labels are counted in the raw text, because read_ligtable_line ignores a second label
        // for a code with a program and the agreement check alone would not notice it.
        std::map<std::string, int> labels;
        for (std::string line; std::getline(vpl, line);) {
            if (line.starts_with("   (LABEL ")) {
                // Cutting at the closing parenthesis drops whatever follows the label on its line,
                // so the same label always gives the same key.
                std::string label = line.substr(0, line.find(')'));
                EXPECT_EQ(++labels[label], 1) << label;
            }
        }
        expect_agreement(read_outputs(dir, "raw", "out"));
    }
}

// The remainder of a character is one byte and reaches only instructions 0 to 255. A later program
// is reached through an instruction in that range that holds the real start.
TEST_F(VirtualFontRun, ProgramsBeyondInstruction255StartIndirectly) {
    dir.write("kerns.afm", many_kerns_afm(26));
    ASSERT_EQ(run({"kerns", "-v", "k", "-F"}).status, 0);
    outputs o = read_outputs(dir, "kerns", "k");
    // With 26 letters there are up to 676 kerns, far beyond what one byte can address.
    ASSERT_GT(o.tfm.counts.nl, 600);
    // Sixteen is the most a TFM height table can hold, the zero entry included.
    EXPECT_EQ(o.tfm.counts.nh, 16);  // 26 heights merged
    int indirect = 0;
    for (int code = 'A'; code <= 'Z'; ++code) {
        const metrix::tfm_char *ch = char_of(o.tfm, code);
        ASSERT_TRUE(ch && ch->tag == 1);
        // The top byte of an instruction is its skip byte, and at the start of a program a value
        // above 128 marks an indirect start.
        indirect += (o.tfm.ligkern[size_t(ch->remainder)] >> 24) > 128 ? 1 : 0;
    }
    EXPECT_GT(indirect, 0);
    expect_agreement(o);
}

TEST_F(VirtualFontRun, SmallCapitalsDrawFromTheScaledFont) {
    dir.write("font.afm", text_afm);
    ASSERT_EQ(run({"font", "-V", "sc", "-F", "raw"}).status, 0);
    outputs o = read_outputs(dir, "raw", "sc");
    ASSERT_EQ(o.vf.fonts.size(), 2u);
    EXPECT_EQ(o.vf.fonts.at(0).name, "raw");
    EXPECT_EQ(o.vf.fonts.at(0).at, 1u << 20);
    EXPECT_EQ(o.vf.fonts.at(1).at, 838861u);  // FONTAT D 800
    // The small letter is drawn as the capital A from font 1. Its width is 80 percent of A's 700
    // units, not the 450 of the glyph a.
    EXPECT_EQ(o.vf.packets.at('a').commands, (lines{"font 1", "set 65"}));
    EXPECT_EQ(o.vf.packets.at('a').width, fix("560.0"));
}

struct refusal_case {
    const char *name;
    lines args;
    // The first line of the error output, without its newline.
    const char *message;
};

class VirtualFontRefusal : public VirtualFontRun,
                           public ::testing::WithParamInterface<refusal_case> {};

TEST_P(VirtualFontRefusal, FailsWithoutLeavingOutputs) {
    const refusal_case &c = GetParam();
    dir.write("font.afm", text_afm);
    // An encoding under a .tfm name, for the case where the virtual font's TFM file would
    // overwrite an input.
    dir.write("e.tfm", text_encoding());
    // The operator =:| replaces the left character and keeps the right one. A V becomes V V, which
    // becomes A V again, so the two rules have no end.
    dir.write("loops.enc", metrix_in_test::encoding_text("Loops", {{65, "A"}, {86, "V"}},
                                                         "% LIGKERN A V =:| V ; V V =:| A ;"));
    // Here |=: keeps the boundary on the left and puts A in place of A, so the rule at once meets
    // the same pair again.
    dir.write("edge.enc", metrix_in_test::encoding_text("Edge", {{65, "A"}, {86, "V"}},
                                                        "% LIGKERN || A |=: A ;"));
    dir.mkdir("sub");
    child_result r = run(c.args);
    EXPECT_EQ(r.status, 1);
    // Only the first line is compared, as more may follow the message. Without any newline find
    // returns npos, npos + 1 wraps to 0 and the empty string fails the comparison.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), std::string(c.message) + "\n");
    // Covers the raw TFM file too: a refused run must leave none of its outputs, not only no
    // virtual font.
    for (const char *left : {"x.vf", "x.tfm", "x.vpl", "font.tfm", "a.vf", "e.vf"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.path(left))) << left;
    }
}

// The naming cases show that files are compared by where they lead and not by spelling: ./sub/../x
// is the same file as x. With -a, even the same base name in another directory is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualFontRefusal,
    ::testing::Values(
        refusal_case{"WithoutVpl",
                     {"font", "-F"},
                     "! option -F needs -v or -V: give the virtual font a name with one of them"},
        refusal_case{"TfmIsTheRawTfm",
                     {"font", "-v", "font", "-F"},
                     "! virtual font tfm file font.tfm is also the tfm output file; give -v or "
                     "-V another name"},
        refusal_case{"TfmIsTheRawTfmByAnotherPath",
                     {"font", "-v", "./sub/../x", "-F", "x"},
                     "! virtual font tfm file ./sub/../x.tfm is also the tfm output file; give "
                     "-v or -V another name"},
        refusal_case{"InstalledTfmHasTheRawName",
                     {"font", "-a", "-v", "sub/font", "-F"},
                     "! virtual font tfm file sub/font.tfm has the name of the raw tfm file; give "
                     "-v or -V another name"},
        refusal_case{"VfIsTheVpl",
                     {"font", "-v", "a.vf", "-F"},
                     "! virtual font vf file a.vf is also the vpl output file; give -v or -V "
                     "another name"},
        refusal_case{"LigatureCycle",
                     {"font", "-t", "loops.enc", "-v", "x", "-F"},
                     "! the ligatures of A followed by V come back to that pair without end, and "
                     "TeX would loop on it; break the loop in the LIGKERN instructions"},
        refusal_case{"LigatureCycleOfTheLeftBoundary",
                     {"font", "-t", "edge.enc", "-v", "x", "-F"},
                     "! the ligatures of the left boundary || followed by A come back to that "
                     "pair without end, and TeX would loop on it; break the loop in the LIGKERN "
                     "instructions"},
        refusal_case{"TfmIsAnInput",
                     {"font", "-t", "e.tfm", "-v", "e", "-F"},
                     "! tfm output file e.tfm is an input file"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VirtualFontRun, MoreThan255WidthsInTheVirtualFontAreFatal) {
    // 128 capitals of distinct widths and 128 small letters of one width: the raw font has
    // 129 widths, its small capitals add 128 scaled ones.
    std::string afm = "StartFontMetrics 2.0\nFontName Test-Widths\n";
    for (int i = 0; i < 128; ++i) {
        // Gives three digits with leading zeros, so i = 7 yields the names C007 and c007, a
        // capital and the small letter that takes its shape.
        std::string n = std::to_string(1000 + i).substr(1);
        afm += "C " + std::to_string(i) + " ; WX " + std::to_string(600 + i) + " ; N C" + n +
               " ; B 0 0 500 700 ;\n";
        afm += "C " + std::to_string(128 + i) + " ; WX 400 ; N c" + n + " ; B 0 0 300 500 ;\n";
    }
    dir.write("w.afm", afm + "EndFontMetrics\n");
    // The scaled widths run from 480 to 581.6 and the capitals from 600 to 727, so none coincide.
    // That makes 256 widths, one more than the table can hold beside its zero entry.
    child_result r = run({"w", "-V", "x", "-F"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "! 256 chars with different widths in the virtual font\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path("x.vf")));
    EXPECT_EQ(run({"w", "-v", "x", "-F"}).status, 0);  // without small capitals it fits
}

// A conversion that a fatal message stops while the VPL writer feeds the virtual font leaves
// no listener behind: a caller that goes on after fatal messages (a fuzz target) runs the
// next conversion without the collector of the stopped one.
TEST(VirtualFontListener, AConversionStoppedInsideTheVplWriterLeavesNoneBehind) {
    // The accent is to be moved by 3000000 - 700 = 2999300 units, or 2999.3 design sizes. This is
    // beyond the range of a fix_word, which ends below 2048, so the VPL writer is stopped in the
    // middle of a character.
    const std::string far_part =
        "StartFontMetrics 2.0\nFontName Test-Far\n"
        "C 65 ; WX 700 ; N A ; B 0 0 700 700 ;\nC 194 ; WX 300 ; N acute ; B 0 0 300 200 ;\n"
        "C -1 ; WX 700 ; N Aacute ; B 0 0 700 900 ;\nCC Aacute 2 ; PCC A 0 0 ; PCC acute 3000000 0 "
        ";\n"
        "EndFontMetrics\n";
    const std::string plain =
        "StartFontMetrics 2.0\nFontName Test-Plain\n"
        "C 65 ; WX 700 ; N A ; B 0 0 700 700 ;\nEndFontMetrics\n";
    // Run in a child process because the hook, the options and the model are global, and changes
    // to them must not reach other tests.
    child_result r = metrix_in_test::run_in_child([&] {
        struct stopped {};
        // The exception takes control out of the conversion at the fatal message. A type of its
        // own keeps the catch below from hiding any other exception.
        metrix::conv_fatal_hook = [] { throw stopped{}; };
        auto convert = [](const std::string &afm, bool vf) {
            // State from the stopped conversion must be cleared before the next one. What this
            // test checks is what such a reset might not reach, the listener itself.
            metrix::reset_model();
            metrix::next_code.fill(-1);
            metrix::tfm_words.assign(10000, 0);
            metrix::options.output_base = "x";
            metrix::options.vpl_level = 1;
            metrix::options.tfm_file = test_support::scratch_stream();
            metrix::options.vpl_file = test_support::scratch_stream();
            // Null streams ask for a conversion without a virtual font, so in the second run no
            // collector is wanted.
            metrix::options.vf_file = vf ? test_support::scratch_stream() : nullptr;
            metrix::options.vf_tfm_file = vf ? test_support::scratch_stream() : nullptr;
            metrix::convert(test_support::stream_holding(afm));
        };
        try {
            convert(far_part, true);
        } catch (const stopped &) {
            std::puts("stopped");
        }
        // Not inside a try block: were this conversion to stop as well, the exception would escape
        // and the child would not end with status 0.
        convert(plain, false);
    });
    EXPECT_EQ(r.status, 0);
    // The order shows that the first conversion had begun before it was stopped and that the
    // second one ran.
    EXPECT_EQ(r.out, "x Test-Far\nstopped\nx Test-Plain\n");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "! dimension too large for the virtual font: (MOVERIGHT R 2999300)\n");
}

// ---- the collector alone: MAP commands that the VPL writer does not use ------------------

vf_file collected(const std::function<void(metrix::virtual_font_collector &)> &items) {
    // Feeds the collector as the VPL writer would: units first, then the fonts, then the
    // characters from items, with each open matched by a close. The result is turned into bytes
    // and read back, so the tests see what a reader of the file sees.
    metrix::virtual_font_collector c;
    // With 1000 units to the design size, a width of 500 comes back as 524288, half of 2^20.
    c.property("(DESIGNUNITS R 1000)");
    c.open("MAPFONT D 0");
    c.property("(FONTNAME raw)");
    c.close();
    // The number leaves a gap after 0, which shows that fonts keep their VPL numbers and are not
    // renumbered.
    c.open("MAPFONT D 5");
    c.property("(FONTNAME raw)");
    c.close();
    items(c);
    std::string error;
    metrix::byte_string bytes = metrix::vf_bytes(c.font(), 7, {});
    std::optional<vf_file> vf = metrix::read_vf_bytes(bytes, error);
    EXPECT_TRUE(vf) << error;
    return vf.value_or(vf_file{});
}

TEST(VirtualFontCollector, EveryMapCommandBecomesItsDviCommand) {
    // A short packet states its length in one byte, so 300 characters force the long form.
    std::string long_special(300, 'x');
    vf_file vf = collected([&](metrix::virtual_font_collector &c) {
        c.open("CHARACTER C A");
        c.property("(CHARWD R 500)");
        c.open("MAP");
        // SELECTFONT comes after POP and refers to a font that collected has defined. Moves left
        // and up have no DVI command of their own and must come back as negative moves right and
        // down.
        for (const char *item :
             {"(PUSH)", "(MOVELEFT R 10)", "(MOVEDOWN R 20)", "(SETRULE R 30 R 40)", "(POP)",
              "(SELECTFONT D 5)", "(SPECIAL ps: 1 0 0 setrgbcolor)", "(SETCHAR O 301)",
              "(MOVEUP R 0.5)", "(MOVERIGHT R 123456.0)"}) {
            c.property(item);
        }
        c.close();
        c.close();
        // The remark after the code must not disturb the reading of the code, octal 200.
        c.open("CHARACTER O 200 (comment long)");
        c.property("(CHARWD R -5.5)");
        c.open("MAP");
        c.property("(SPECIAL " + long_special + ")");
        c.close();
        c.close();
        c.open("CHARACTER C B");
        c.close();
    });
    EXPECT_EQ(vf.comment, "");
    ASSERT_EQ(vf.packets.size(), 3u);
    const metrix::vf_packet &a = vf.packets.at('A');
    EXPECT_FALSE(a.long_form);
    EXPECT_EQ(a.width, 524288);
    // Each length is rounded by itself: -10 units are -10485.76 and become -10486, and 0.5 units
    // up are 524.288 and become a down of -524.
    EXPECT_EQ(a.commands,
              (lines{"push", "right -10486", "down 20972", "rule 31457 41943", "pop", "font 5",
                     "special ps: 1 0 0 setrgbcolor", "set 193", "down -524", "right 129452999"}));
    const metrix::vf_packet &l = vf.packets.at(0200);
    EXPECT_TRUE(l.long_form);  // too long for the short form, and a negative width
    EXPECT_EQ(l.width, -5767);
    EXPECT_EQ(l.commands, (lines{"special " + long_special}));
    EXPECT_EQ(vf.packets.at('B').commands, (lines{"set 66"}));  // no MAP: itself in font 0
}

struct refused_item {
    const char *name;
    std::vector<const char *> items;  // inside a CHARACTER's MAP
    const char *message;
};

class VirtualFontCollectorRefusal : public ::testing::TestWithParam<refused_item> {};

TEST_P(VirtualFontCollectorRefusal, IsFatal) {
    const refused_item &c = GetParam();
    child_result r = metrix_in_test::run_in_child([&] {
        // No DESIGNUNITS is given here, so numbers count in whole design sizes. This is why a move
        // of 3000 is too large, while the test above, with 1000 units, accepts 123456.
        metrix::virtual_font_collector collector;
        collector.open("MAPFONT D 0");
        collector.close();
        collector.open("CHARACTER C A");
        collector.open("MAP");
        for (const char *item : c.items) {
            collector.property(item);
        }
        // Closing the MAP is what brings out a PUSH without its POP. The other refused items fail
        // already when they are given.
        collector.close();
    });
    EXPECT_EQ(r.status, 1);
    // The whole error output is compared, so the message must be printed once and nothing may
    // follow it.
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
}

// Only font 0 is defined, so selecting font 1 is refused. A code in the H form is refused as a
// whole item, although its command is known.
INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualFontCollectorRefusal,
    ::testing::Values(
        refused_item{"UnknownFont",
                     {"(SELECTFONT D 1)"},
                     "! the virtual font cannot take the vpl item (SELECTFONT D 1)"},
        refused_item{
            "PopWithoutPush", {"(POP)"}, "! the virtual font cannot take the vpl item (POP)"},
        refused_item{"PushLeftOpen",
                     {"(PUSH)"},
                     "! the virtual font cannot take the vpl item (PUSH) without (POP)"},
        refused_item{"UnknownCommand",
                     {"(SETCHAR H 41)"},
                     "! the virtual font cannot take the vpl item (SETCHAR H 41)"},
        refused_item{"MoveTooLarge",
                     {"(MOVERIGHT R 3000)"},
                     "! dimension too large for the virtual font: (MOVERIGHT R 3000)"}),
    [](const auto &info) { return std::string(info.param.name); });

struct fix_case {
    const char *value, *units;
    // Empty when the quotient has no fix_word, either because it is too large or because the units
    // are zero.
    std::optional<int32_t> fix;
};

class PrintedFixWord : public ::testing::TestWithParam<fix_case> {};

TEST_P(PrintedFixWord, IsRoundedToTheNearest) {
    const fix_case &c = GetParam();
    std::optional<metrix::decimal> value = metrix::parse_decimal(c.value);
    std::optional<metrix::decimal> units = metrix::parse_decimal(c.units);
    ASSERT_TRUE(value && units);
    EXPECT_EQ(metrix::printed_fix_word(*value, *units), c.fix);
}

// The last cases mark the upper limit. 2047.9 gives 2147378790, just below 2^31, while 2048 would
// be 2^31 itself and does not fit in 32 signed bits. The pair 1 and -1 shows that rounding is
// symmetric: 1048.576 becomes 1049 on both sides of zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintedFixWord,
    ::testing::Values(fix_case{"1000", "1000", 1 << 20}, fix_case{"-80", "1000", -83886},
                      fix_case{"-64.0", "1000", -67109}, fix_case{"0.212557", "1", 222882},
                      fix_case{"10.0", "1", 10 << 20}, fix_case{"1", "1000", 1049},
                      fix_case{"-1", "1000", -1049}, fix_case{"2047.9", "1", 2147378790},
                      fix_case{"2048", "1", std::nullopt}, fix_case{"1", "0", std::nullopt}));

TEST(PrintedDecimal, RefusesWhatNoVplNumberIs) {
    // A sign or a point needs at least one digit, exponents and trailing letters are not accepted,
    // and 19 digits are too many even though the number would fit in 64 bits.
    for (const char *text : {"", "-", ".", "1.2.3", "1e5", "12a", "1234567890123456789"}) {
        EXPECT_FALSE(metrix::parse_decimal(text)) << text;
    }
}

}  // namespace
