/*
 * Turns loaded fonts into PDF page content, two pages to a font: a header with a chart of its
 * codes, then sample lines. Both lay characters out as a placement of rules and glyphs, which draw
 * turns into PDF operators. A font program is embedded when its first glyph is drawn, and its
 * object number is kept in the shared font list. For that reason finish, which writes the page
 * tree and the resources naming the embedded fonts, must come after every add_font.
 */
#include "proof/proof_pages.h"

#include <algorithm>
#include <cstdio>

#include "pdf/pdf_fonts.h"
#include "proof/proof_layout.h"

namespace metrix {
namespace {

namespace L = proof_layout;

// The lines hold pairs that TeX fonts commonly kern (AV, To, Wa) and sequences they commonly join
// (fi, ffl, double and triple hyphens, paired quotes), so both show on the page.
const char *const small_samples[] = {
    "The quick brown fox jumps over the lazy dog. 0123456789",
    "AVATAR Wave Yacht To Ta Te fi fl ff ffi ffl -- --- ``quoted''",
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG! (1/2) [x] 3.14",
};
const char *const large_samples[] = {"AVATAR Wave fi ffl", "The quick brown fox"};

std::string num(double v) {
    return pdf_number(v);
}

// The text is set in /H, the Helvetica that finish puts in the resources. It is painted in the
// current fill colour, so callers set that first.
std::string text_at(double x, double y, double size, std::string_view text) {
    if (text.size() > 120) {
        text = text.substr(0, 117);
    }
    return "BT /H " + num(size) + " Tf " + num(x) + " " + num(y) + " Td " + pdf_string(text) +
           " Tj ET\n";
}

// The paint operator is the caller's: f fills, S strokes and B does both, with whatever colours
// and line width are current.
std::string rect(double x, double y, double w, double h, std::string_view paint) {
    return num(x) + " " + num(y) + " " + num(w) + " " + num(h) + " re " + std::string(paint) + "\n";
}

// The TFM box of a character: its width, and its height above and depth below the baseline.
std::string box_of(const char_dims &d, double x, double y, double size, std::string_view paint) {
    double h = points(d.height, size), dp = points(d.depth, size);
    return rect(x, y - dp, points(d.width, size), h + dp, paint);
}

// Gives a code in TeX's own notations for octal and hexadecimal: 65 becomes '101 "41.
std::string octal_hex(int code) {
    char text[32];
    std::snprintf(text, sizeof text, "'%03o \"%02X", unsigned(code), unsigned(code));
    return text;
}

// Pads with zeros, since a PDF hex string is read by digit pairs: code 10 in one byte is 0A, glyph
// 300 in two bytes is 012C.
std::string hex_bytes(int value, int bytes) {
    char text[8];
    std::snprintf(text, sizeof text, bytes == 1 ? "%02X" : "%04X", unsigned(value));
    return text;
}

}  // namespace

void proof_pages::add_page(std::string content) {
    if (pages_object_ == 0) {
        pages_object_ = pdf_.reserve();
    }
    int page = pdf_.reserve(), stream = pdf_.reserve();
    pdf_.add_stream(stream, "", content);
    pages_.push_back(page);
    // The resources are one dictionary for all pages, written at the end.
    pdf_.add(page, "<< /Type /Page /Parent " + std::to_string(pages_object_) +
                       " 0 R /MediaBox [0 0 " + num(L::page_width) + " " + num(L::page_height) +
                       "] /Contents " + std::to_string(stream) + " 0 R /Resources " +
                       std::to_string(pages_object_ + 1) + " 0 R >>");
}

void proof_pages::add_font(int font) {
    if (pages_object_ == 0) {
        pages_object_ = pdf_.reserve();
        // Pages refer to their resources as pages_object_ + 1, so this number has to be reserved
        // directly after the page tree's, before anything else takes one.
        pdf_.reserve();  // the resources, next to the page tree
    }
    std::string content;
    header(font, content);
    chart(font, content);
    add_page(std::move(content));
    // A moved-from string has no specified content, so it is cleared before the samples are added
    // to it.
    content.clear();
    samples(font, content);
    add_page(std::move(content));
}

void proof_pages::header(int font, std::string &content) {
    const proof_font &f = fonts_.fonts()[size_t(font)];
    content += "0 g\n" + text_at(L::margin, 806, 14, f.name);
    std::vector<std::string> lines;
    // TFM sizes are fixed-point with 20 fraction bits, so 10485760 is shown as 10 pt.
    lines.push_back("TFM " + f.tfm_path + ", design size " + num(f.tfm.design_size() / 1048576.0) +
                    " pt, coding scheme " + f.tfm.coding_scheme());
    std::vector<int> raws;
    if (f.vf) {
        std::string used;
        for (const auto &[number, index] : f.locals) {
            // A virtual font may define one font at several sizes, and these share an index. Raws
            // keeps each index once, while fonts that were not found are listed each time.
            if (index >= 0 && std::find(raws.begin(), raws.end(), index) != raws.end()) {
                continue;  // the same font at another size
            }
            used += " " + (index >= 0 ? fonts_.fonts()[size_t(index)].name : "(not found)");
            if (index >= 0) {
                raws.push_back(index);
            }
        }
        lines.push_back("virtual font " + f.vf_path + ", drawing from" + used);
    } else {
        raws.push_back(font);
    }
    for (int raw : raws) {
        const proof_font &r = fonts_.fonts()[size_t(raw)];
        // A virtual font used by this one is named in the line above, but has no map line of its
        // own to show.
        if (r.vf) {
            continue;
        }
        if (!r.map) {
            lines.push_back(r.name + ": no map line");
            continue;
        }
        lines.push_back(r.name + ": PostScript name " + r.map->ps_name() + ", font program " +
                        (r.program ? r.program->path : std::string("not found")));
        lines.push_back("   encoding " +
                        (r.encoding ? r.encoding_name + " (" + r.encoding_path + ")"
                                    : std::string("of the font program")) +
                        ", map line in " + r.map->map_file);
        lines.push_back("   " + r.map->line.text);
    }
    double y = 790;
    for (const std::string &line : lines) {
        // Lines start at 790 and step down by 9, and must stay at or above 682 + 24 = 706 to clear
        // the chart. Ten fit, the last at 709; the rest are left out.
        if (y < L::chart_top + 24) {
            break;
        }
        content += text_at(L::margin, y, 7, line);
        y -= 9;
    }
}

void proof_pages::chart(int font, std::string &content) {
    const proof_font &f = fonts_.fonts()[size_t(font)];
    content += "0.6 g\n";
    for (int col = 0; col < 16; ++col) {
        char label[8];
        std::snprintf(label, sizeof label, "%X", unsigned(col));
        content += text_at(L::chart_left + col * L::cell_width + L::cell_width / 2 - 2,
                           L::chart_top + 4, 7, label);
    }
    for (int code = 0; code < 256; ++code) {
        int row = code / 16, col = code % 16;
        double left = L::chart_left + col * L::cell_width;
        // PDF y grows upwards while rows count downwards. Code 65 is row 4, column 1: its left
        // edge is 56 + 30 = 86, its foot 682 - 5 * 36 = 502 and its baseline 514.
        double foot = L::chart_top - (row + 1) * L::cell_height;
        char_dims d = dims_of(f, code);
        if (!d.exists) {
            content += "0.85 g\n" + rect(left, foot, L::cell_width, L::cell_height, "f");
            continue;
        }
        // Centring goes by the TFM width, not by the ink of the glyph.
        double x = left + (L::cell_width - points(d.width, L::chart_size)) / 2;
        double y = foot + L::chart_baseline;
        placement p;
        place_char(fonts_, font, code, x, y, L::chart_size, p);
        std::string glyphs;
        // The glyphs go to a string of their own because the box has to be painted beneath them,
        // yet its colour is known only once draw has reported whether any glyph is lacking.
        bool complete = draw(p, glyphs);
        content += complete
                       ? "0.3 w 0.6 0.75 1 RG\n" + box_of(d, x, y, L::chart_size, "S")
                       : "1 0.75 0.75 rg 0.4 w 1 0 0 RG\n" + box_of(d, x, y, L::chart_size, "B");
        // The fill colour is set again here, since the box and the glyphs have changed it.
        content += glyphs + "0.6 g\n" + text_at(left + 2, foot + 2, 4, octal_hex(code));
    }
    content += "0.3 w 0.7 G\n" + rect(L::chart_left, L::chart_top - 16 * L::cell_height,
                                      16 * L::cell_width, 16 * L::cell_height, "S");
    content += "0.3 g\n" + text_at(L::margin, L::chart_top - 16 * L::cell_height - 14, 7,
                                   "Boxes: TFM width, height and depth. Grey: no character. "
                                   "Red: a glyph the font program lacks. Codes in octal and hex.");
}

void proof_pages::samples(int font, std::string &content) {
    const proof_font &f = fonts_.fonts()[size_t(font)];
    content += "0 g\n" + text_at(L::margin, 806, 9, f.name + ": sample lines as TeX sets them");
    double y = L::sample_top;
    std::vector<int> missing;
    std::vector<std::string> errors;
    // The lambda captures y by reference, so each call uses the baseline as the loops have moved
    // it. Missing codes and errors gather over all the lines and give at most one warning each.
    auto line = [&](const char *text, double size) {
        placement p;
        set_line(fonts_, font, text, L::margin, y, size, p, missing, errors);
        draw(p, content);
    };
    for (const char *text : small_samples) {
        line(text, L::small_size);
        y -= L::small_leading;
    }
    // The small loop has already stepped down by 14, so only the difference to 32 is added. Small
    // baselines are 760, 746 and 732, the large ones 700 and 668.
    y -= L::large_leading - L::small_leading;
    for (const char *text : large_samples) {
        line(text, L::large_size);
        y -= L::large_leading;
    }
    if (!missing.empty()) {
        std::string codes;
        for (int c : missing) {
            codes += (codes.empty() ? "" : " ") + octal_hex(c);
        }
        warnings_.push_back(f.name + " has no character for the codes " + codes +
                            " of its sample lines");
    }
    if (!errors.empty()) {
        warnings_.push_back(f.name + ": " + errors.front() +
                            "; its sample lines are set without ligatures and kerns");
    }
}

// Returns false only when a font program is there but lacks a glyph. A font with no program at all
// gets grey outlines and still counts as complete, so its chart cells do not turn red.
bool proof_pages::draw(const placement &p, std::string &content) {
    bool complete = true;
    for (const placed_rule &r : p.rules) {
        content += "0 g\n" + rect(r.x, r.y, r.width, r.height, "f");
    }
    for (const placed_glyph &g : p.glyphs) {
        const proof_font &f = fonts_.fonts()[size_t(g.font)];
        char_dims d = dims_of(f, g.code);
        if (!f.program) {
            content += "0.4 w 0.5 G\n" + box_of(d, g.x, g.y, g.size, "S");
        } else if (f.program->glyph[size_t(g.code)] < 0) {
            complete = false;
            content += "1 0.75 0.75 rg\n" + box_of(d, g.x, g.y, g.size, "f");
        } else {
            draw_glyph(g, content);
        }
    }
    return complete;
}

void proof_pages::draw_glyph(const placed_glyph &g, std::string &content) {
    const proof_font &f = fonts_.fonts()[size_t(g.font)];
    int resource = pdf_font_of(g.font);
    // On 0 the font program may have just been dropped by pdf_font_of, so this return has to come
    // before f.program is used below.
    if (resource == 0) {
        return;
    }
    // Only load_program sets a program, and load_raw sets the map before calling it, so a font
    // with a program has a map line too.
    double extend = f.map->extend, slant = f.map->slant;
    bool cid = f.program->glyphs->kind() != font_glyphs::type1;
    // A Type 1 font is addressed by the character code in one byte, through its encoding; the
    // other kinds by the glyph's index in two bytes.
    std::string shown = cid ? hex_bytes(f.program->glyph[size_t(g.code)], 2) : hex_bytes(g.code, 1);
    // The font is selected at size 1 and the text matrix does the scaling. Size 10 with slant
    // 0.167 and extend 1 gives 10 0 1.67 10, then the position. The name /F with the list index
    // must match the one finish writes.
    content += "0 g BT /F" + std::to_string(g.font) + " 1 Tf " + num(g.size * extend) + " 0 " +
               num(g.size * slant) + " " + num(g.size) + " " + num(g.x) + " " + num(g.y) + " Tm <" +
               shown + "> Tj ET\n";
}

// Embeds a font on first use and returns the kept object number after that, so a font that is
// loaded but never drawn adds nothing to the PDF.
int proof_pages::pdf_font_of(int font) {
    proof_font &f = fonts_.fonts()[size_t(font)];
    if (f.pdf_font != 0 || !f.program) {
        return f.pdf_font;
    }
    const font_program &program = *f.program;
    font_glyphs::box_values b = program.glyphs->boxes();
    pdf_font_info info;
    info.name =
        f.map && !f.map->ps_name().empty() ? f.map->ps_name() : program.glyphs->postscript_name();
    info.bbox = b.bbox;
    info.ascent = b.ascent;
    info.descent = b.descent;
    info.cap_height = b.cap_height;
    info.italic_angle = b.italic_angle;
    info.symbolic = true;
    if (program.glyphs->kind() == font_glyphs::type1) {
        std::string error;
        std::optional<type1_parts> parts = split_type1(program.bytes, error);
        if (!parts) {
            // The warning must be built before the reset, because program refers into f.program.
            // Without its program the font is drawn as outlines from then on, and embedding is not
            // tried again.
            warnings_.push_back("font program " + program.path + " cannot be embedded: " + error);
            f.program.reset();
            return 0;
        }
        std::array<double, 256> widths{};
        for (int c = 0; c < 256; ++c) {
            // Converts a fixed-point TFM width to the thousandths PDF uses: 524288, half the
            // design size, becomes 500.
            widths[size_t(c)] = dims_of(f, c).width / 1048.576;
        }
        f.pdf_font = add_type1_font(pdf_, info, *parts, f.encoding, widths);
    } else {
        // These widths are keyed by glyph index, not by code, so codes that share a glyph share
        // one entry and glyphs no code selects are left out.
        std::map<int, double> widths;
        for (int glyph : program.glyph) {
            if (glyph >= 0) {
                widths[glyph] = program.glyphs->advance_of(glyph);
            }
        }
        f.pdf_font = add_sfnt_font(pdf_, info, program.bytes,
                                   program.glyphs->kind() == font_glyphs::opentype_cff, widths);
    }
    return f.pdf_font;
}

int proof_pages::finish() {
    // With no page added the two adjacent numbers are reserved here, and the page tree is written
    // empty.
    if (pages_object_ == 0) {
        pages_object_ = pdf_.reserve();
        pdf_.reserve();
    }
    std::string kids;
    for (int page : pages_) {
        kids += (kids.empty() ? "" : " ") + std::to_string(page) + " 0 R";
    }
    pdf_.add(pages_object_, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                std::to_string(pages_.size()) + " >>");
    std::string font_list =
        "/H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
        "/Encoding /WinAnsiEncoding >>";
    for (size_t i = 0; i < fonts_.fonts().size(); ++i) {
        // Only fonts that a drawn glyph caused to be embedded have an object number, which is why
        // this list cannot be made before the pages.
        if (fonts_.fonts()[i].pdf_font != 0) {
            font_list += " /F" + std::to_string(i) + " " +
                         std::to_string(fonts_.fonts()[i].pdf_font) + " 0 R";
        }
    }
    pdf_.add(pages_object_ + 1, "<< /Font << " + font_list + " >> /ProcSet [/PDF /Text] >>");
    int catalog = pdf_.reserve();
    pdf_.add(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages_object_) + " 0 R >>");
    return catalog;
}

}  // namespace metrix
