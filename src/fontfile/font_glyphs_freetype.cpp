/*
 * Opens a font program held in memory through FreeType and answers lookups by glyph name, by code
 * and for measurements. The factory loads the function table, copies the bytes and opens the face;
 * an object is handed out only if all of this succeeds, so the lookups use the face without
 * testing it. Lengths are converted from the font's units to thousandths of its size. The lookups
 * by code share the face's active charmap, so each one selects its charmap first.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "fontfile/font_glyphs.h"
#include "fontfile/freetype_calls.h"
#include "fontfile/standard_encoding.h"

namespace metrix {
namespace {

class freetype_glyphs : public font_glyphs {
  public:
    freetype_glyphs(const freetype_calls *ft, std::vector<uint8_t> bytes)
        : ft_(ft), bytes_(std::move(bytes)) {}
    // The face goes before the library that owns it. The null tests cover an object whose opening
    // failed part way.
    ~freetype_glyphs() override {
        if (face_) {
            ft_->done_face(face_);
        }
        if (library_) {
            ft_->done_freetype(library_);
        }
    }
    bool open(std::string &error);

    kind_t kind() const override { return kind_; }
    std::string postscript_name() const override {
        const char *name = ft_->get_postscript_name(face_);
        return name ? name : "";
    }
    int glyph_of(std::string_view name) const override;
    std::array<std::string, 256> own_encoding() const override;
    double advance_of(int glyph) const override {
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE yields the advance in font units, so no size has to be set on the face.
        ft_->get_advance(face_, FT_UInt(glyph), FT_LOAD_NO_SCALE, &advance);
        return per_mille(advance);
    }
    box_values boxes() const override;

  private:
    // With 2048 units per em, an advance of 1024 becomes 500; with 1000 units per em, values stay
    // as they are.
    double per_mille(double units) const { return units * 1000.0 / face_->units_per_EM; }
    int glyph_of_code_point(std::string_view name) const;

    const freetype_calls *ft_;
    std::vector<uint8_t> bytes_;  // FreeType reads the face from them while it is open
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    kind_t kind_ = truetype;
};

bool freetype_glyphs::open(std::string &error) {
    if (ft_->init_freetype(&library_) != 0 ||
        ft_->new_memory_face(library_, bytes_.data(), FT_Long(bytes_.size()), 0, &face_) != 0) {
        // Keeps the destructor from closing a face that was never opened.
        face_ = nullptr;
        error = "FreeType cannot read it as a font";
        return false;
    }
    std::string format = ft_->get_font_format(face_) ? ft_->get_font_format(face_) : "";
    if (format == "Type 1") {
        kind_ = type1;
    } else if (format == "CFF" && FT_IS_SFNT(face_)) {
        kind_ = opentype_cff;
    } else if (format == "TrueType") {
        kind_ = truetype;
    } else {
        error = "it is a " + format + " font, not Type 1, TrueType or OpenType";
        return false;
    }
    return true;
}

int freetype_glyphs::glyph_of(std::string_view name) const {
    if (name == ".notdef") {
        return 0;
    }
    // The name is copied because a string_view need not end in a null character, which FreeType's
    // lookup requires.
    std::string text(name);
    if (FT_HAS_GLYPH_NAMES(face_)) {
        FT_UInt glyph = ft_->get_name_index(face_, text.data());
        char found[128] = "";
        // FreeType answers 0 for a name it lacks; glyph 0 is .notdef.
        if (glyph != 0 && ft_->get_glyph_name(face_, glyph, found, sizeof found) == 0 &&
            text == found) {
            return int(glyph);
        }
    }
    // A Type 1 program is searched by its real names only; the other kinds may still match through
    // a code point in the name.
    return kind_ == type1 ? -1 : glyph_of_code_point(name);
}

// The names the converter gives glyphs without a name of their own: "uni" and four hex
// digits, or "u" and five or six.
int freetype_glyphs::glyph_of_code_point(std::string_view name) const {
    // "uni" is tested first because such names also start with "u". "uni20AC" leaves 4 digits and
    // "u1F600" leaves 5, while "union" leaves 2 and is refused.
    size_t digits = name.starts_with("uni") ? 3 : name.starts_with("u") ? 1 : 0;
    size_t count = name.size() - digits;
    if (digits == 0 || (digits == 3 && count != 4) || (digits == 1 && (count < 5 || count > 6))) {
        return -1;
    }
    unsigned long code = 0;
    for (char c : name.substr(digits)) {
        // Only capital hex digits count, so an ordinary name such as "uacute", which has the right
        // length, is refused at its "a". "uni0041" gives 4 * 16 + 1 = 65.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) {
            return -1;
        }
        code = code * 16 + unsigned(d);
    }
    // Selected on every call, since own_encoding may have left another charmap active.
    if (ft_->select_charmap(face_, FT_ENCODING_UNICODE) != 0) {
        return -1;
    }
    FT_UInt glyph = ft_->get_char_index(face_, code);
    return glyph == 0 ? -1 : int(glyph);
}

std::array<std::string, 256> freetype_glyphs::own_encoding() const {
    for (FT_Int i = 0; i < face_->num_charmaps; ++i) {
        FT_CharMap map = face_->charmaps[i];
        // Adobe's standard encoding counts as the program's own only for Type 1; other kinds with
        // that charmap go on to the fallback, which codes glyphs by their names.
        bool own = map->encoding == FT_ENCODING_ADOBE_CUSTOM ||
                   map->encoding == FT_ENCODING_ADOBE_EXPERT ||
                   (kind_ == type1 && map->encoding == FT_ENCODING_ADOBE_STANDARD);
        if (!own) {
            continue;
        }
        if (ft_->set_charmap(face_, map) != 0) {
            continue;
        }
        std::array<std::string, 256> names;
        for (FT_ULong code = 0; code < 256; ++code) {
            FT_UInt glyph = ft_->get_char_index(face_, code);
            char name[128] = "";
            // Index 0 means the code has no glyph, so its entry stays empty.
            if (glyph != 0 && ft_->get_glyph_name(face_, glyph, name, sizeof name) == 0) {
                names[code] = name;
            }
        }
        return names;
    }
    std::array<std::string, 256> names;
    char name[128] = "";
    // Starts after .notdef at index 0. A face without glyph names skips the loop and yields an
    // array of empty names.
    for (FT_Long glyph = 1; FT_HAS_GLYPH_NAMES(face_) && glyph < face_->num_glyphs; ++glyph) {
        if (ft_->get_glyph_name(face_, FT_UInt(glyph), name, sizeof name) != 0) {
            continue;
        }
        int code = standard_encoding_code(name);
        // The first glyph with a given name keeps the code; later duplicates do not replace it.
        if (code >= 0 && names[size_t(code)].empty()) {
            names[size_t(code)] = name;
        }
    }
    return names;
}

font_glyphs::box_values freetype_glyphs::boxes() const {
    box_values v;
    const FT_BBox &b = face_->bbox;
    v.bbox = {per_mille(double(b.xMin)), per_mille(double(b.yMin)), per_mille(double(b.xMax)),
              per_mille(double(b.yMax))};
    v.ascent = per_mille(face_->ascender);
    v.descent = per_mille(face_->descender);
    // The ascender stands in for the cap height unless the OS/2 table supplies one below.
    v.cap_height = v.ascent;
    if (FT_IS_SFNT(face_)) {
        auto *post = static_cast<TT_Postscript *>(ft_->get_sfnt_table(face_, FT_SFNT_POST));
        auto *os2 = static_cast<TT_OS2 *>(ft_->get_sfnt_table(face_, FT_SFNT_OS2));
        if (post) {
            // The angle is a 16.16 fixed-point number of degrees, so -786432 gives -12; it is not
            // scaled by the em.
            v.italic_angle = double(post->italicAngle) / 65536.0;
        }
        // sCapHeight exists from table version 2 on, and FreeType uses version 0xFFFF to mark an
        // absent OS/2 table.
        if (os2 && os2->version >= 2 && os2->version != 0xFFFF && os2->sCapHeight != 0) {
            v.cap_height = per_mille(os2->sCapHeight);
        }
    }
    return v;
}

}  // namespace

std::unique_ptr<font_glyphs> font_glyphs::open(std::span<const uint8_t> bytes, std::string &error) {
    const freetype_calls *ft = load_freetype(error);
    if (ft == nullptr) {
        return nullptr;
    }
    // The object owns a copy of the bytes, so the caller's buffer may go away once this returns.
    auto glyphs =
        std::make_unique<freetype_glyphs>(ft, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!glyphs->open(error)) {
        return nullptr;
    }
    return glyphs;
}

}  // namespace metrix
