// The FreeType functions the font-file reader calls, reached through one table. Where the
// build allows, FreeType is loaded only when a font file is first read: linked in, it and the
// libraries it needs would be loaded at the start of every conversion, AFM conversions too.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H

#include <string>

namespace metrix {

struct freetype_calls {
    decltype(&FT_Init_FreeType) init_freetype;
    decltype(&FT_Done_FreeType) done_freetype;
    decltype(&FT_New_Memory_Face) new_memory_face;
    decltype(&FT_Done_Face) done_face;
    decltype(&FT_Load_Sfnt_Table) load_sfnt_table;
    decltype(&FT_Get_Sfnt_Table) get_sfnt_table;
    decltype(&FT_Get_Sfnt_Name_Count) get_sfnt_name_count;
    decltype(&FT_Get_Sfnt_Name) get_sfnt_name;
    decltype(&FT_Select_Charmap) select_charmap;
    decltype(&FT_Set_Charmap) set_charmap;
    decltype(&FT_Get_First_Char) get_first_char;
    decltype(&FT_Get_Next_Char) get_next_char;
    decltype(&FT_Get_Char_Index) get_char_index;
    decltype(&FT_Get_Glyph_Name) get_glyph_name;
    decltype(&FT_Load_Glyph) load_glyph;
    decltype(&FT_Get_Advance) get_advance;
    decltype(&FT_Outline_Get_BBox) outline_get_bbox;
    decltype(&FT_Get_Name_Index) get_name_index;
    decltype(&FT_Get_Font_Format) get_font_format;
    decltype(&FT_Get_Postscript_Name) get_postscript_name;
    decltype(&FT_Get_FSType_Flags) get_fstype_flags;
};

/// The functions, loaded on the first call; none when FreeType cannot be loaded, with the
/// reason in `error`.
const freetype_calls *load_freetype(std::string &error);

/// FreeType's text for one of its error codes.
std::string freetype_error(FT_Error error);

}  // namespace metrix
