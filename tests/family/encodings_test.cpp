// The built-in text encodings: every slot against the reference table written from the
// LaTeX encoding guide by another hand, and the encoding file a font with other glyph names
// gets.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "family/encodings.h"

namespace {

using metrix::family::encoding_file_text;
using metrix::family::encoding_for_font;
using metrix::family::find_text_encoding;
using metrix::family::font_encoding;
using metrix::family::text_encoding;
using metrix::family::text_encodings;

const std::string reference_file = std::string(TROVE_TEST_DATA_DIR) + "/encodings_reference.txt";

// ENCODING -> code -> glyph, from the lines "ENC 'OCTAL NAME".
std::map<std::string, std::map<int, std::string>> read_reference() {
    std::map<std::string, std::map<int, std::string>> table;
    std::ifstream in(reference_file);
    for (std::string line; std::getline(in, line);) {
        // Empty lines and lines that begin with # carry no slot and are skipped before the words
        // are read.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string encoding, octal, glyph;
        words >> encoding >> octal >> glyph;
        EXPECT_EQ(octal.substr(0, 1), "'") << line;
        // The quote marks the number as octal and is cut off before the conversion: a line "T1
        // '101 A" sets slot 65 of T1 to A. A second line for the same slot would replace the
        // first.
        table[encoding][std::stoi(octal.substr(1), nullptr, 8)] = glyph;
    }
    return table;
}

TEST(TextEncodings, EverySlotIsTheReferenceTablesGlyph) {
    // Without this check a missing file would give an empty table and a failure that looks like
    // wrong encodings.
    if (!std::ifstream(reference_file))
        GTEST_SKIP() << "the reference table " << reference_file << " is absent";
    auto reference = read_reference();
    // Three is the number of built-in encodings, so a mistyped encoding name in the table shows up
    // here as a fourth entry.
    ASSERT_EQ(reference.size(), 3u);
    for (const text_encoding *encoding : text_encodings()) {
        // If the table lacked this name, operator[] would add an empty map, and each filled slot
        // would then fail below.
        const std::map<int, std::string> &slots = reference[encoding->name];
        for (int code = 0; code < 256; ++code) {
            auto want = slots.find(code);
            // A null pointer marks an empty slot. It has to become "" first, since a std::string
            // can't be made from null; a slot absent from the table gives "" as well, so a glyph
            // on one side alone is a mismatch.
            std::string ours = encoding->glyphs[code] != nullptr ? encoding->glyphs[code] : "";
            EXPECT_EQ(ours, want == slots.end() ? "" : want->second)
                << encoding->name << " slot " << code;
        }
    }
}

// This also fixes the order of the list: T1, OT1, TS1. The last check shows that the beginning of
// a name is not enough.
TEST(TextEncodings, AreFoundByNameInAnyCase) {
    EXPECT_EQ(find_text_encoding("t1"), text_encodings()[0]);
    EXPECT_EQ(find_text_encoding("OT1"), text_encodings()[1]);
    EXPECT_EQ(find_text_encoding("Ts1"), text_encodings()[2]);
    EXPECT_EQ(find_text_encoding("T2A"), nullptr);
    EXPECT_EQ(find_text_encoding("T"), nullptr);
}

// The file holds the LIGKERN comments, then the vector of 256 names, .notdef for the empty
// slots; a glyph the font names otherwise takes the font's name there and in the comments,
// under file and vector names of its own.
TEST(TextEncodings, AFontsOwnNamesGiveAFileOfTheirOwn) {
    const text_encoding &t1 = *find_text_encoding("T1");
    font_encoding plain = encoding_for_font(t1, {"f", "i", "fi"});
    EXPECT_EQ(plain.file_name, "metrix-t1.enc");
    EXPECT_EQ(plain.vector_name, "MetrixT1Encoding");
    // The font has both uniFB02 and fl, and keeps fl because the standard name is present. Slot
    // 28, fi, is the one renamed, to f_i.
    font_encoding own = encoding_for_font(t1, {"f", "i", "f_i", "uniFB02", "fl"});
    EXPECT_EQ(own.renamed, (std::map<int, std::string>{{28, "f_i"}}));
    EXPECT_EQ(own.file_name.size(), std::string("metrix-t1-12345678.enc").size());
    EXPECT_TRUE(own.file_name.starts_with("metrix-t1-")) << own.file_name;
    // "metrix-t1-" is 10 characters long, so substr(10, 8) is the part that sets this file apart.
    // The vector name has to carry the same part.
    EXPECT_EQ(own.vector_name, "MetrixT1Encoding" + own.file_name.substr(10, 8));
    // This font has no fl, yet it gets the same file: the name depends on the renamed slots and
    // not on the whole glyph set.
    EXPECT_EQ(encoding_for_font(t1, {"f", "i", "f_i"}).file_name, own.file_name);

    std::string text = encoding_file_text(own);
    EXPECT_NE(text.find("% LIGKERN f f =: ff ; f i =: f_i ; f l =: fl ;"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n/" + own.vector_name + " [\n/grave /acute"), std::string::npos);
    // The vector is written eight names to a line. This line holds slots 24 to 31, with f_i fifth,
    // at 28.
    EXPECT_NE(text.find("/perthousandzero /dotlessi /dotlessj /ff /f_i /fl /ffi /ffl\n"),
              std::string::npos);
    EXPECT_TRUE(
        text.ends_with("/ydieresis /zacute /zcaron /zdotaccent /ij /exclamdown "
                       "/questiondown /sterling\n/Agrave /Aacute /Acircumflex /Atilde "
                       "/Adieresis /Aring /AE /Ccedilla\n/Egrave /Eacute /Ecircumflex "
                       "/Edieresis /Igrave /Iacute /Icircumflex /Idieresis\n/Eth "
                       "/Ntilde /Ograve /Oacute /Ocircumflex /Otilde /Odieresis /OE\n"
                       "/Oslash /Ugrave /Uacute /Ucircumflex /Udieresis /Yacute /Thorn "
                       "/SS\n/agrave /aacute /acircumflex /atilde /adieresis /aring /ae "
                       "/ccedilla\n/egrave /eacute /ecircumflex /edieresis /igrave "
                       "/iacute /icircumflex /idieresis\n/eth /ntilde /ograve /oacute "
                       "/ocircumflex /otilde /odieresis /oe\n/oslash /ugrave /uacute "
                       "/ucircumflex /udieresis /yacute /thorn /germandbls\n] def\n"));
    // An empty glyph set renames nothing, so the standard names are written. The line searched for
    // ends in two empty slots, which must be filled with .notdef to keep later names in their
    // places.
    std::string ts1 = encoding_file_text(encoding_for_font(*find_text_encoding("TS1"), {}));
    EXPECT_NE(ts1.find("\n/capitalbreve /capitalmacron /capitaldotaccent /capitalcedilla "
                       "/capitalogonek /quotestraightbase /.notdef /.notdef\n"),
              std::string::npos);
}

}  // namespace
