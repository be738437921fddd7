// FreeType's view of a font program.
#include "freetype_outlines.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace test_support {

namespace {

// Each reader declares this before its face: locals are destroyed in reverse order, so the face is
// released while its library still exists.
struct library {
    FT_Library handle = nullptr;
    library() { FT_Init_FreeType(&handle); }
    ~library() { FT_Done_FreeType(handle); }
};

// FreeType reads the font from the caller's memory without copying it, so `bytes` must outlive the
// face. A null handle marks a font that failed to open.
struct face {
    FT_Face handle = nullptr;
    face(FT_Library lib, std::span<const uint8_t> bytes) {
        if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &handle) !=
            0)
            handle = nullptr;
    }
    ~face() {
        if (handle != nullptr)
            FT_Done_Face(handle);
    }
};

std::string glyph_name(FT_Face f, FT_UInt gid) {
    char name[256] = "";
    if (FT_HAS_GLYPH_NAMES(f))
        FT_Get_Glyph_Name(f, gid, name, sizeof name);
    // A glyph without a name gets one from its index, so glyph 7 becomes "gid7".
    return name[0] != '\0' ? name : "gid" + std::to_string(gid);
}

}  // namespace

std::optional<std::map<std::string, glyph_outline>> freetype_outlines(std::span<const uint8_t> font,
                                                                      std::string &error) {
    library lib;
    face f(lib.handle, font);
    if (f.handle == nullptr) {
        error = "FreeType cannot open the font";
        return std::nullopt;
    }
    std::map<std::string, glyph_outline> glyphs;
    for (FT_Long gid = 0; gid < f.handle->num_glyphs; ++gid) {
        auto id = static_cast<FT_UInt>(gid);
        std::string name = glyph_name(f.handle, id);
        // Unscaled loading keeps font units and needs no character size. Each load overwrites the
        // face's one glyph slot, hence the copying below.
        if (FT_Load_Glyph(f.handle, id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
            error = "FreeType cannot load glyph " + name;
            return std::nullopt;
        }
        const FT_Outline &o = f.handle->glyph->outline;
        glyph_outline g;
        g.advance = f.handle->glyph->metrics.horiAdvance;
        // Each entry is the index of a contour's last point: contours of 3 and 4 points give 2 and
        // 6.
        for (int c = 0; c < o.n_contours; ++c)
            g.ends.push_back(o.contours[c]);
        // The macro keeps only the low tag bits: 1 on the curve, 0 a conic control point, 2 a
        // cubic one.
        for (int p = 0; p < o.n_points; ++p)
            g.points.push_back({o.points[p].x, o.points[p].y, FT_CURVE_TAG(o.tags[p])});
        // When names repeat, the first glyph keeps the entry.
        glyphs.emplace(name, std::move(g));
    }
    return glyphs;
}

std::string outline_text(const glyph_outline &glyph) {
    std::string text = std::to_string(glyph.advance) + " |";
    for (int end : glyph.ends)
        text += " " + std::to_string(end);
    text += " |";
    for (const std::vector<long> &p : glyph.points)
        text +=
            " " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    return text;
}

grey_map freetype_render(std::span<const uint8_t> font, const std::vector<std::string> &glyphs,
                         int points, int dpi) {
    library lib;
    face f(lib.handle, font);
    grey_map map;
    // Sizes are in 64ths of a point; width 0 means the same as the height.
    if (f.handle == nullptr || FT_Set_Char_Size(f.handle, 0, points * 64, dpi, dpi) != 0)
        return map;
    // The em in pixels serves as ascent: 12 points at 300 dpi give 50, descent 16 and height 66.
    long ascent = points * dpi / 72, descent = ascent / 3;
    map.height = static_cast<int>(ascent + descent);
    map.width = static_cast<int>(glyphs.size() * static_cast<size_t>(points * dpi / 72) + 8);
    map.pixels.assign(static_cast<size_t>(map.width * map.height), 0);
    long pen = 4;
    for (const std::string &name : glyphs) {
        // An unknown name gives index 0, so the font's glyph 0 is drawn.
        FT_UInt gid = FT_Get_Name_Index(f.handle, name.c_str());
        if (FT_Load_Glyph(f.handle, gid, FT_LOAD_RENDER) != 0)
            return {};
        const FT_GlyphSlot slot = f.handle->glyph;
        const FT_Bitmap &b = slot->bitmap;
        for (unsigned row = 0; row < b.rows; ++row) {
            for (unsigned col = 0; col < b.width; ++col) {
                // `bitmap_top` counts upwards from the baseline while rows run downwards: with
                // ascent 50 and top 33, row 0 lands at y 17.
                long x = pen + slot->bitmap_left + col, y = ascent - slot->bitmap_top + row;
                // Pixels outside the map are clipped. Combining with OR keeps a glyph's blank
                // pixels from erasing its neighbour's ink.
                if (x >= 0 && y >= 0 && x < map.width && y < map.height)
                    map.pixels[static_cast<size_t>(y * map.width + x)] |=
                        b.buffer[row * b.pitch + col];
            }
        }
        // The advance is in 64ths of a pixel; adding 32 rounds to nearest, so 1000 moves the pen
        // 16.
        pen += (slot->advance.x + 32) >> 6;
    }
    return map;
}

}  // namespace test_support
