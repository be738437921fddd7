// Font programs read with FreeType for the checks of installed fonts. An OpenType or
// TrueType font's glyphs are named as the conversion of the font names them; a Type 1
// font's names are its own.
#include <memory>
#include <vector>

#include "fontfile/font_file.h"
#include "fontfile/font_program.h"
#include "fontfile/freetype_calls.h"

namespace metrix {

namespace {

// Runs the font through the converter's own reader and moves the names out of the result, which is
// discarded afterwards. Without metrics, the reader's error is passed on and no names are added.
void sfnt_glyph_names(std::span<const uint8_t> bytes, std::string_view name,
                      font_program_facts &facts) {
    font_file_result font =
        read_font_deferring_boxes(std::vector<uint8_t>(bytes.begin(), bytes.end()), name);
    if (!font.metrics) {
        // A leading "! " is cut off, so "! bad table" is reported as "bad table".
        facts.error = font.error.starts_with("! ") ? font.error.substr(2) : font.error;
        return;
    }
    for (afm_glyph &glyph : font.metrics->glyphs)
        facts.glyph_names.push_back(std::move(glyph.name));
}

// Asks the face for each glyph's name in index order, leaving out failed lookups, empty names and
// .notdef.
void type1_glyph_names(const freetype_calls &ft, FT_Face face, font_program_facts &facts) {
    for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
        char text[256] = "";
        if (ft.get_glyph_name(face, static_cast<FT_UInt>(glyph), text, sizeof text) == 0 &&
            text[0] != '\0' && std::string_view(text) != ".notdef") {
            facts.glyph_names.emplace_back(text);
        }
    }
}

}  // namespace

font_program_facts read_font_program(std::span<const uint8_t> bytes, std::string_view name) {
    font_program_facts facts;
    std::string load_error;
    const freetype_calls *ft = load_freetype(load_error);
    if (ft == nullptr) {
        // Only a missing FreeType clears readable here; the later failures set just error, so a
        // caller can tell the two apart.
        facts.readable = false;
        facts.error = "FreeType cannot be loaded (" + load_error + ")";
        return facts;
    }
    FT_Library raw_library = nullptr;
    if (ft->init_freetype(&raw_library) != 0) {
        facts.error = "out of memory";
        return facts;
    }
    // Declared before the face's owner because locals are destroyed in reverse order: the face
    // must be closed while its library still exists.
    std::unique_ptr<FT_LibraryRec_, decltype(ft->done_freetype)> library(raw_library,
                                                                         ft->done_freetype);
    FT_Face raw_face = nullptr;
    // FreeType does not copy the buffer, so bytes must stay valid until the face is closed at
    // return.
    FT_Error error = ft->new_memory_face(raw_library, bytes.data(),
                                         static_cast<FT_Long>(bytes.size()), 0, &raw_face);
    if (error != 0) {
        facts.error = freetype_error(error);
        return facts;
    }
    std::unique_ptr<FT_FaceRec_, decltype(ft->done_face)> face(raw_face, ft->done_face);
    // Read before the names, so the embedding flags are kept even when the conversion of an sfnt
    // font fails.
    facts.fs_type = ft->get_fstype_flags(raw_face);
    if (FT_IS_SFNT(raw_face))
        sfnt_glyph_names(bytes, name, facts);
    else
        type1_glyph_names(*ft, raw_face, facts);
    return facts;
}

}  // namespace metrix
