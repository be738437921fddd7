// The Type 1 font program: clear text with the font dictionary, the eexec-encrypted Private
// dictionary with Subrs and CharStrings, and the trailer of zeros, in the three segments of
// a PFB file.
#include "fontfile/type1_font.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "fontfile/postscript_name.h"
#include "fontfile/type1_charstring.h"
#include "fontfile/type2_charstring.h"

namespace metrix {

namespace {

constexpr uint16_t eexec_key = 55665, charstring_key = 4330;
constexpr size_t len_iv = 4;

// Type 1 encryption of `plain` appended to `out`; `r` is the running key, returned as it
// stands after the last byte.
uint16_t encrypt_into(std::string &out, std::string_view plain, uint16_t r) {
    size_t at = out.size();
    out.resize(at + plain.size());
    auto *to = reinterpret_cast<unsigned char *>(out.data() + at);
    for (unsigned char c : plain) {
        unsigned cipher = (c ^ (r >> 8)) & 0xffu;
        r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
        *to++ = static_cast<unsigned char>(cipher);
    }
    return r;
}

std::string encrypt(std::string_view plain, uint16_t r) {
    std::string out;
    encrypt_into(out, plain, r);
    return out;
}

// A number as the PostScript text shows it: whole numbers without a point.
std::string number(double value) {
    char text[32];
    if (value == std::floor(value) && std::fabs(value) < 1e9)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string ps_string(const std::string &text) {
    std::string out = "(";
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ")";
}

struct writer {
    const cff_font &font;
    double scale;  // the font's units to 1/1000 em

    // A length in the font's units as the Type 1 font gives it: exact at 1000 units per em.
    std::string length(double value) const {
        return number(scale == 1 ? value : std::round(value * scale));
    }
    std::string lengths(const std::vector<double> &values) const {
        std::string out = "[";
        for (size_t i = 0; i < values.size(); ++i)
            out += (i ? " " : "") + length(values[i]);
        return out + "]";
    }
};

std::string font_info(const writer &w) {
    const cff_top &t = w.font.top;
    std::string out = "/FontInfo 10 dict dup begin\n";
    auto text = [&](const char *key, const std::string &value) {
        if (!value.empty())
            out += std::string("/") + key + " " + ps_string(value) + " readonly def\n";
    };
    text("version", t.version);
    text("Notice", t.notice.empty() ? t.copyright : t.notice);
    text("FullName", t.full_name);
    text("FamilyName", t.family_name);
    text("Weight", t.weight);
    out += "/ItalicAngle " + number(t.italic_angle) + " def\n";
    out += std::string("/isFixedPitch ") + (t.fixed_pitch ? "true" : "false") + " def\n";
    out += "/UnderlinePosition " + w.length(t.underline_position) + " def\n";
    out += "/UnderlineThickness " + w.length(t.underline_thickness) + " def\n";
    return out + "end readonly def\n";
}

std::string clear_text(const writer &w) {
    const cff_top &t = w.font.top;
    std::string out = "%!PS-AdobeFont-1.0: " + w.font.name + " " + t.version + "\n";
    out += "%%Title: " + w.font.name + "\n";
    out += "11 dict begin\n" + font_info(w);
    out += "/FontName /" + w.font.name + " def\n";
    out += "/Encoding StandardEncoding def\n/PaintType 0 def\n/FontType 1 def\n";
    // The outlines are in 1/1000 em now: the matrix keeps only the font's slant or shape.
    double unit = w.scale == 1 ? 1 : 1000 * t.font_matrix[0];
    out += "/FontMatrix [";
    for (size_t i = 0; i < 6; ++i)
        out += (i ? " " : "") + number(i < 4 ? t.font_matrix[i] / unit : t.font_matrix[i]);
    out += "] readonly def\n/FontBBox {";
    for (size_t i = 0; i < 4; ++i)
        out += (i ? " " : "") + w.length(t.font_bbox[i]);
    return out + "} readonly def\ncurrentdict end\ncurrentfile eexec\n";
}

std::string private_values(const writer &w) {
    const cff_private &p = w.font.priv;
    std::string out;
    auto array = [&](const char *key, std::vector<double> values, size_t most) {
        if (values.size() % 2 != 0)
            values.pop_back();  // the zones come in pairs; a lone edge is no zone
        if (values.size() > most)
            values.resize(most);
        if (!values.empty() || std::string(key) == "BlueValues")
            out += std::string("/") + key + " " + w.lengths(values) + " def\n";
    };
    array("BlueValues", p.blue_values, 14);
    array("OtherBlues", p.other_blues, 10);
    array("FamilyBlues", p.family_blues, 14);
    array("FamilyOtherBlues", p.family_other_blues, 10);
    if (p.blue_scale)
        out += "/BlueScale " + number(*p.blue_scale) + " def\n";
    if (p.blue_shift)
        out += "/BlueShift " + w.length(*p.blue_shift) + " def\n";
    if (p.blue_fuzz)
        out += "/BlueFuzz " + w.length(*p.blue_fuzz) + " def\n";
    if (p.std_hw)
        out += "/StdHW [" + w.length(*p.std_hw) + "] def\n";
    if (p.std_vw)
        out += "/StdVW [" + w.length(*p.std_vw) + "] def\n";
    if (!p.stem_snap_h.empty())
        out += "/StemSnapH " + w.lengths(p.stem_snap_h) + " def\n";
    if (!p.stem_snap_v.empty())
        out += "/StemSnapV " + w.lengths(p.stem_snap_v) + " def\n";
    if (p.force_bold)
        out += "/ForceBold true def\n";
    if (p.language_group)
        out += "/LanguageGroup " + std::to_string(*p.language_group) + " def\n";
    return out;
}

// The eexec-encrypted part, encrypted as it is written: text, and charstrings that are
// encrypted with their own key on the way, both in one pass over their bytes.
class eexec_stream {
  public:
    explicit eexec_stream(size_t size) {
        out_.reserve(size);
        text(lead_bytes());
    }

    void text(std::string_view plain) { r_ = encrypt_into(out_, plain, r_); }

    void charstring(const std::string &plain) {
        size_t at = out_.size();
        out_.resize(at + len_iv + plain.size());
        auto *to = reinterpret_cast<unsigned char *>(out_.data() + at);
        uint16_t inner = charstring_key, outer = r_;
        auto put = [&](unsigned char c) {
            unsigned once = (c ^ (inner >> 8)) & 0xffu;
            inner = static_cast<uint16_t>((once + inner) * 52845u + 22719u);
            unsigned twice = (once ^ (outer >> 8)) & 0xffu;
            outer = static_cast<uint16_t>((twice + outer) * 52845u + 22719u);
            *to++ = static_cast<unsigned char>(twice);
        };
        for (size_t i = 0; i < len_iv; ++i)
            put(0);
        for (unsigned char c : plain)
            put(c);
        r_ = outer;
    }

    std::string take() { return std::move(out_); }

  private:
    // The part begins with four bytes that no reader mistakes for hexadecimal text or white
    // space: readers that take either form look at the first four.
    static std::string lead_bytes() {
        for (char lead = 0;; ++lead) {
            std::string first = encrypt(std::string(4, lead), eexec_key);
            bool hex = true;
            for (char c : first)
                hex = hex && std::isxdigit(static_cast<unsigned char>(c)) != 0;
            if (!hex && !std::isspace(static_cast<unsigned char>(first[0])))
                return std::string(4, lead);
        }
    }

    std::string out_;
    uint16_t r_ = eexec_key;
};

// "HEAD LENGTH RD <encrypted charstring> TAIL", a line of the Subrs or CharStrings.
void add_entry(eexec_stream &out, const std::string &head, const std::string &plain,
               const char *tail) {
    out.text(head + " " + std::to_string(plain.size() + len_iv) + " RD ");
    out.charstring(plain);
    out.text(std::string(" ") + tail + "\n");
}

struct glyph_programs {
    std::vector<std::pair<std::string, std::string>> charstrings;  // name, plain bytes
    std::vector<std::string> subrs;
    std::vector<std::string> warnings;
};

glyph_programs glyph_charstrings(const writer &w, std::span<const uint16_t> advances,
                                 unsigned units_per_em, std::string_view shown) {
    glyph_programs out;
    type1_charstrings programs(w.scale);
    std::set<std::string> named;
    size_t duplicates = 0;
    for (size_t gid = 0; gid < w.font.charstrings.size(); ++gid) {
        const std::string &name = w.font.glyph_names[gid];
        if (!named.insert(name).second) {
            ++duplicates;
            continue;
        }
        uint16_t units = gid < advances.size() ? advances[gid] : 0;
        long advance = std::lround(units * 1000.0 / units_per_em);
        t2_result run = run_type2(w.font, gid);
        if (run.error.empty()) {
            out.charstrings.emplace_back(name, programs.glyph(run.glyph, advance));
            continue;
        }
        out.warnings.push_back("glyph " + name + " of " + std::string(shown) +
                               " has a damaged charstring (" + run.error + "); it is drawn empty");
        out.charstrings.emplace_back(name, programs.empty_glyph(advance));
    }
    if (duplicates == 1) {
        out.warnings.push_back(
            "1 glyph of " + std::string(shown) +
            " repeats the name of an earlier one; the Type 1 font leaves it out");
    } else if (duplicates > 1) {
        out.warnings.push_back(
            std::to_string(duplicates) + " glyphs of " + std::string(shown) +
            " repeat the names of earlier ones; the Type 1 font leaves them out");
    }
    out.subrs = programs.subrs();
    return out;
}

std::string private_part(const writer &w, const glyph_programs &glyphs) {
    size_t size = 4096;
    for (const auto &[name, plain] : glyphs.charstrings)
        size += name.size() + plain.size() + 24;
    for (const std::string &subr : glyphs.subrs)
        size += subr.size() + 24;
    eexec_stream out(size);
    out.text(
        "dup /Private 16 dict dup begin\n"
        "/RD {string currentfile exch readstring pop} executeonly def\n"
        "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n");
    out.text(private_values(w));
    out.text("/MinFeature {16 16} def\n/password 5839 def\n/lenIV 4 def\n");
    out.text("/Subrs " + std::to_string(glyphs.subrs.size()) + " array\n");
    for (size_t i = 0; i < glyphs.subrs.size(); ++i)
        add_entry(out, "dup " + std::to_string(i), glyphs.subrs[i], "NP");
    out.text("ND\n2 index /CharStrings " + std::to_string(glyphs.charstrings.size()) +
             " dict dup begin\n");
    for (const auto &[name, plain] : glyphs.charstrings)
        add_entry(out, "/" + name, plain, "ND");
    out.text(
        "end\nend\nreadonly put\nnoaccess put\n"
        "dup /FontName get exch definefont pop\nmark currentfile closefile\n");
    return out.take();
}

void segment(std::string &pfb, uint8_t type, const std::string &data) {
    pfb += static_cast<char>(0x80);
    pfb += static_cast<char>(type);
    auto size = static_cast<uint32_t>(data.size());
    for (int shift = 0; shift < 32; shift += 8)
        pfb += static_cast<char>(size >> shift & 0xff);
    pfb += data;
}

std::string trailer() {
    std::string out;
    for (int line = 0; line < 8; ++line)
        out += std::string(64, '0') + "\n";
    return out + "cleartomark\n";
}

}  // namespace

type1_font_result write_type1_font(const cff_font &font, std::span<const uint16_t> advances,
                                   unsigned units_per_em, std::string_view shown) {
    type1_font_result result;
    std::string file(shown);
    if (!is_postscript_name(font.name)) {
        result.error = "! font file " + file + " names its CFF font " + ps_string(font.name) +
                       ", which is no PostScript name";
        return result;
    }
    for (const std::string &name : font.glyph_names) {
        if (!is_postscript_name(name)) {
            result.error = "! font file " + file + " names a glyph " + ps_string(name) +
                           ", which is no PostScript name";
            return result;
        }
    }
    double matrix_units = 1000 * font.top.font_matrix[0];
    writer w{font, matrix_units == 1 ? 1.0 : matrix_units};
    glyph_programs glyphs = glyph_charstrings(w, advances, units_per_em, shown);
    segment(result.pfb, 1, clear_text(w));
    segment(result.pfb, 2, private_part(w, glyphs));
    segment(result.pfb, 1, trailer());
    result.pfb += "\x80\x03";
    result.warnings = std::move(glyphs.warnings);
    return result;
}

}  // namespace metrix
