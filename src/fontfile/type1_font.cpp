// The Type 1 font program: clear text with the font dictionary, the eexec-encrypted Private
// dictionary with Subrs and CharStrings, and the trailer of zeros, in the three segments of
// a PFB file.
#include "fontfile/type1_font.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "fontfile/postscript_name.h"
#include "fontfile/type1_cipher.h"
#include "fontfile/type1_glyphs.h"
#include "fontfile/work_crew.h"

namespace metrix {

namespace {

// A number as the PostScript text shows it: whole numbers without a point.
std::string number(double value) {
    char text[32];
    // 700 becomes "700" and 0.039625 stays "0.039625". Whole numbers from 1e9 on take the second
    // form, with an exponent, so the text stays well within the buffer.
    if (value == std::floor(value) && std::fabs(value) < 1e9)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string ps_string(const std::string &text) {
    std::string out = "(";
    // The unsigned type matters: a byte above 127 taken as a negative char would be widened with
    // its sign and print far more than three octal digits.
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char octal[8];
            // All three digits are written, so that a digit following in the text is not read as
            // part of the escape: byte 7 before a "1" gives \0071.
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
        // At a scale of 0.48828125 (2048 units per em) a length of 1434 comes to 700.195 and is
        // written as 700.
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
    // At most nine entries follow, five texts and four values, so the dictionary's room for 10 is
    // enough.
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
    // With a first entry of 1/2048, `unit` is 0.48828125 and the entry becomes 0.001. The other
    // three of the first four are divided by the same number, which keeps their ratio to it; the
    // last two, the translation, are written as they are.
    out += "/FontMatrix [";
    for (size_t i = 0; i < 6; ++i)
        out += (i ? " " : "") + number(i < 4 ? t.font_matrix[i] / unit : t.font_matrix[i]);
    out += "] readonly def\n/FontBBox {";
    for (size_t i = 0; i < 4; ++i)
        out += (i ? " " : "") + w.length(t.font_bbox[i]);
    // "currentdict end" leaves the font dictionary on the operand stack, where the eexec part's
    // "dup /Private" expects it.
    return out + "} readonly def\ncurrentdict end\ncurrentfile eexec\n";
}

std::string private_values(const writer &w) {
    const cff_private &p = w.font.priv;
    std::string out;
    // Takes its values by copy, since it trims them. The limits are even, so cutting keeps whole
    // pairs: 17 BlueValues lose the lone last one, then two more, and 14 remain.
    auto array = [&](const char *key, std::vector<double> values, size_t most) {
        if (values.size() % 2 != 0)
            values.pop_back();  // the zones come in pairs; a lone edge is no zone
        if (values.size() > most)
            values.resize(most);
        // BlueValues is written even as an empty array, because a Type 1 Private dictionary must
        // have it; the other arrays may be absent.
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

// The eexec-encrypted part begins with four bytes that no reader mistakes for hexadecimal
// text or white space: readers that take either form look at the first four.
std::string lead_bytes() {
    // Tries four equal bytes, encrypted as they will be at the start of the eexec part. Zeros pass
    // at once: the key 55665 has the high byte 217, so the first cipher byte is 217, neither a
    // hexadecimal digit nor white space.
    for (char lead = 0;; ++lead) {
        std::string first(4, lead);
        type1_encrypt(first.data(), first.data(), first.size(), eexec_key);
        bool hex = true;
        for (char c : first)
            hex = hex && std::isxdigit(static_cast<unsigned char>(c)) != 0;
        // Gives the plain bytes, not the encrypted ones: write() encrypts them again along with
        // the rest of the part, from the same key.
        if (!hex && !std::isspace(static_cast<unsigned char>(first[0])))
            return std::string(4, lead);
    }
}

// The eexec part's text around the Subrs' and the CharStrings' lines.
struct private_text {
    std::string head, middle, tail;
};

private_text private_dictionary(const writer &w, const type1_glyphs &glyphs) {
    private_text t;
    // The lead bytes must come first in the part, as they were tested with the starting key.
    t.head = lead_bytes() +
             "dup /Private 16 dict dup begin\n"
             "/RD {string currentfile exch readstring pop} executeonly def\n"
             "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n";
    t.head += private_values(w);
    t.head += "/MinFeature {16 16} def\n/password 5839 def\n/lenIV 4 def\n";
    t.head += "/Subrs " + std::to_string(glyphs.subr_count()) + " array\n";
    // "2 index" reaches past the Private dictionary and its name to the font dictionary, which is
    // to receive CharStrings.
    t.middle =
        "ND\n2 index /CharStrings " + std::to_string(glyphs.glyph_count()) + " dict dup begin\n";
    // The two "end" close CharStrings and Private; the two "put" then store them in the font
    // dictionary in that order, the reverse of how they were stacked. The "mark" is what the
    // trailer's "cleartomark" clears back to.
    t.tail =
        "end\nend\nreadonly put\nnoaccess put\n"
        "dup /FontName get exch definefont pop\nmark currentfile closefile\n";
    return t;
}

char *put_text(char *at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char *put_segment_header(char *at, uint8_t type, size_t size) {
    *at++ = static_cast<char>(0x80);
    *at++ = static_cast<char>(type);
    // The size goes low byte first: 700 is written as BC 02 00 00. With the marker and the type, a
    // header takes the 6 bytes that write() counts for each segment.
    for (int shift = 0; shift < 32; shift += 8)
        *at++ = static_cast<char>(static_cast<uint32_t>(size) >> shift & 0xff);
    return at;
}

std::string trailer() {
    std::string out;
    for (int line = 0; line < 8; ++line)
        out += std::string(64, '0') + "\n";
    return out + "cleartomark\n";
}

// Fewer glyphs than this a thread are converted faster than a thread starts.
constexpr size_t glyphs_per_thread = 128;

unsigned crew_size(size_t glyphs, unsigned threads) {
    if (threads == 0) {
        // Rounds up, so 300 glyphs ask for 3 threads, within the machine's number; an empty font
        // still gets one. A caller's own nonzero number is taken unchanged.
        threads = static_cast<unsigned>(std::clamp<size_t>(
            (glyphs + glyphs_per_thread - 1) / glyphs_per_thread, 1, machine_threads()));
    }
    return threads;
}

double type1_scale(const cff_font &font) {
    double matrix_units = 1000 * font.top.font_matrix[0];
    return matrix_units == 1 ? 1.0 : matrix_units;
}

}  // namespace

// Stops at the first bad name. The check matters because clear_text() writes the font's name
// straight after a "/" without escaping; ps_string() keeps a bad name readable in the message.
std::string type1_font_writer::name_error(const cff_font &font, std::string_view shown) {
    std::string file(shown);
    if (!is_postscript_name(font.name)) {
        return "! font file " + file + " names its CFF font " + ps_string(font.name) +
               ", which is no PostScript name";
    }
    for (const std::string &name : font.glyph_names) {
        if (!is_postscript_name(name)) {
            return "! font file " + file + " names a glyph " + ps_string(name) +
                   ", which is no PostScript name";
        }
    }
    return "";
}

// `glyphs_` is built from `scale_` and `*crew_`, and members are initialized in the order of their
// declaration, so both must be declared before it.
type1_font_writer::type1_font_writer(const cff_font &font, std::span<const uint16_t> advances,
                                     unsigned units_per_em, unsigned threads)
    : font_(font),
      scale_(type1_scale(font)),
      crew_(std::make_unique<work_crew>(crew_size(font.charstrings.size(), threads))),
      glyphs_(std::make_unique<type1_glyphs>(font, advances, units_per_em, scale_, *crew_)) {}

type1_font_writer::~type1_font_writer() = default;

std::vector<std::string> type1_font_writer::warnings(std::string_view shown) const {
    return glyphs_->warnings(shown);
}

// The PFB file: the clear text, the eexec part (written plain, the charstrings encrypted on
// the crew's threads, then encrypted in place) and the trailer, in one buffer sized once.
pfb_bytes type1_font_writer::write() {
    writer w{font_, scale_};
    const type1_glyphs &glyphs = *glyphs_;
    std::string clear = clear_text(w), end = trailer();
    private_text p = private_dictionary(w, glyphs);
    size_t eexec_size = p.head.size() + glyphs.subrs_size() + p.middle.size() +
                        glyphs.charstrings_size() + p.tail.size();
    pfb_bytes pfb;
    // Three headers of 6 bytes, the three segments and the 2 bytes of the end marker. This must
    // match what is written below exactly, as the buffer starts uninitialized and the writes are
    // not checked against its end.
    pfb.size = 3 * 6 + clear.size() + eexec_size + end.size() + 2;
    pfb.data = std::make_unique_for_overwrite<char[]>(pfb.size);
    char *at = put_text(put_segment_header(pfb.data.get(), 1, clear.size()), clear);
    char *eexec = put_segment_header(at, 2, eexec_size);
    at = put_text(eexec, p.head);
    glyphs.write_subrs(at);
    // `lines` is where the charstrings will go. Their room is skipped for now and the text after
    // it is written first, since its place follows from the sizes alone.
    char *lines = put_text(at + glyphs.subrs_size(), p.middle);
    at = put_text(lines + glyphs.charstrings_size(), p.tail);
    at = put_text(put_segment_header(at, 1, end.size()), end);
    put_text(at, "\x80\x03");
    // The lines are written on the helpers while this thread encrypts what is written.
    std::vector<std::atomic<bool>> written(glyphs.part_count());
    crew_->run_beside(
        glyphs.part_count(),
        [&](size_t k, unsigned) {
            glyphs.write_part(k, lines);
            // Release here and acquire in the loop below make the part's bytes visible to the
            // encrypting thread once it sees the flag.
            written[k].store(true, std::memory_order_release);
        },
        [&] {
            // Everything before `lines` is complete by now, so it can be encrypted while the first
            // parts are being written.
            uint16_t key =
                type1_encrypt(eexec, eexec, static_cast<size_t>(lines - eexec), eexec_key);
            size_t from = 0;
            // Parts may be finished in any order but are encrypted in theirs, because the key
            // after one part starts the next. Encryption is in place, so a part must be wholly
            // written before its turn.
            for (size_t k = 0; k < glyphs.part_count(); ++k) {
                while (!written[k].load(std::memory_order_acquire))
                    std::this_thread::yield();
                size_t to = glyphs.part_end(k);
                key = type1_encrypt(lines + from, lines + from, to - from, key);
                from = to;
            }
            // `from` is now the end of the last part, which must be where the tail begins for the
            // key to run on without a gap.
            type1_encrypt(lines + from, lines + from, p.tail.size(), key);
        });
    return pfb;
}

type1_font_result write_type1_font(const cff_font &font, std::span<const uint16_t> advances,
                                   unsigned units_per_em, std::string_view shown,
                                   unsigned threads) {
    type1_font_result result;
    // Names are checked before the writer is built, so a font with a bad name costs no conversion
    // and returns with the error alone.
    result.error = type1_font_writer::name_error(font, shown);
    if (!result.error.empty())
        return result;
    type1_font_writer writer(font, advances, units_per_em, threads);
    result.warnings = writer.warnings(shown);
    result.pfb = std::string(writer.write().view());
    return result;
}

}  // namespace metrix
