// The FreeType functions: from the library loaded at run time where the build names it
// (METRIX_FREETYPE_LIBRARY), else linked in.
#include "fontfile/freetype_calls.h"

#ifdef METRIX_FREETYPE_LIBRARY
#include <dlfcn.h>
#endif

namespace metrix {

namespace {

#ifdef METRIX_FREETYPE_LIBRARY

// F is deduced from the table member passed in, so the raw address is cast to the signature
// declared there; nothing checks that the library's function really has it. On a missing symbol
// the text in error names both the library and the symbol.
template <class F>
bool find(void *library, const char *name, F &function, std::string &error) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (function == nullptr)
        error = std::string(METRIX_FREETYPE_LIBRARY) + " has no " + name;
    return function != nullptr;
}

// The && chain stops at the first missing symbol, so error names that one and the members after it
// stay null. A table is therefore usable only when this returns true.
bool find_all(void *library, freetype_calls &c, std::string &error) {
    return find(library, "FT_Init_FreeType", c.init_freetype, error) &&
           find(library, "FT_Done_FreeType", c.done_freetype, error) &&
           find(library, "FT_New_Memory_Face", c.new_memory_face, error) &&
           find(library, "FT_Done_Face", c.done_face, error) &&
           find(library, "FT_Load_Sfnt_Table", c.load_sfnt_table, error) &&
           find(library, "FT_Get_Sfnt_Table", c.get_sfnt_table, error) &&
           find(library, "FT_Get_Sfnt_Name_Count", c.get_sfnt_name_count, error) &&
           find(library, "FT_Get_Sfnt_Name", c.get_sfnt_name, error) &&
           find(library, "FT_Select_Charmap", c.select_charmap, error) &&
           find(library, "FT_Set_Charmap", c.set_charmap, error) &&
           find(library, "FT_Get_First_Char", c.get_first_char, error) &&
           find(library, "FT_Get_Next_Char", c.get_next_char, error) &&
           find(library, "FT_Get_Char_Index", c.get_char_index, error) &&
           find(library, "FT_Get_Glyph_Name", c.get_glyph_name, error) &&
           find(library, "FT_Load_Glyph", c.load_glyph, error) &&
           find(library, "FT_Get_Advance", c.get_advance, error) &&
           find(library, "FT_Outline_Get_BBox", c.outline_get_bbox, error) &&
           find(library, "FT_Get_Name_Index", c.get_name_index, error) &&
           find(library, "FT_Get_Font_Format", c.get_font_format, error) &&
           find(library, "FT_Get_Postscript_Name", c.get_postscript_name, error) &&
           find(library, "FT_Get_FSType_Flags", c.get_fstype_flags, error);
}

// The library stays loaded until the process ends.
const freetype_calls *load(std::string &error) {
    // These statics keep the outcome of the first call for the whole process, and callers share
    // the one table.
    static freetype_calls calls;
    static std::string failure;
    static bool tried = false;
    static bool loaded = false;
    if (!tried) {
        // Set before the attempt, so a failed load is remembered too and not tried again.
        tried = true;
        // RTLD_NOW makes unresolved symbols fail here instead of at some later call, and
        // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
        // afterwards.
        void *library = dlopen(METRIX_FREETYPE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            // dlerror may return null, and a std::string must not be assigned from null.
            const char *reason = dlerror();
            failure = reason ? reason : METRIX_FREETYPE_LIBRARY;
        } else {
            loaded = find_all(library, calls, failure);
        }
    }
    // Later callers get the stored failure text as well; after a successful load this empties
    // error.
    error = failure;
    return loaded ? &calls : nullptr;
}

#else

const freetype_calls *load(std::string &) {
    // The initialisers are matched to the members by position, so their order must follow the
    // declaration in freetype_calls.
    static const freetype_calls calls = {
        &FT_Init_FreeType,    &FT_Done_FreeType,  &FT_New_Memory_Face,     &FT_Done_Face,
        &FT_Load_Sfnt_Table,  &FT_Get_Sfnt_Table, &FT_Get_Sfnt_Name_Count, &FT_Get_Sfnt_Name,
        &FT_Select_Charmap,   &FT_Set_Charmap,    &FT_Get_First_Char,      &FT_Get_Next_Char,
        &FT_Get_Char_Index,   &FT_Get_Glyph_Name, &FT_Load_Glyph,          &FT_Get_Advance,
        &FT_Outline_Get_BBox, &FT_Get_Name_Index, &FT_Get_Font_Format,     &FT_Get_Postscript_Name,
        &FT_Get_FSType_Flags,
    };
    return &calls;
}

#endif

// FreeType's texts of its errors, made from its error list as its documentation shows.
struct error_text {
    int code;
    const char *text;
};
#undef FTERRORS_H_
// The name e is the enumerator from the header's earlier inclusion, so the numeric v is not
// needed.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
// The closing entry has code 0 and a null text, which the search must not turn into a string.
#define FT_ERROR_END_LIST \
    { 0, nullptr }        \
    }                     \
    ;
constexpr error_text error_texts[] =
#include FT_ERRORS_H

}  // namespace

// A code absent from the list still gives a usable message: 9999 would become "error 9999".
std::string freetype_error(FT_Error error) {
    for (const error_text &e : error_texts) {
        if (e.code == error && e.text)
            return e.text;
    }
    return "error " + std::to_string(error);
}

// The table has static storage, so callers keep the pointer freely and never release it.
const freetype_calls *load_freetype(std::string &error) {
    return load(error);
}

}  // namespace metrix
