/*
 * Takes Type 1 font programs apart and writes Type 1, TrueType and OpenType fonts into a PDF
 * document as linked objects. Splitting looks at the first bytes to choose between the segmented
 * form and plain text, and yields the three parts whose sizes the embedded stream must state. Both
 * functions that add a font reserve their object numbers first, then store the font program, the
 * descriptor that points to it and the dictionaries on top, and return the number of the outermost
 * dictionary.
 */
#include "pdf/pdf_fonts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace metrix {
namespace {

// The length is checked before memcmp, so input shorter than the text gives false and is not read
// past its end.
bool starts(std::span<const uint8_t> bytes, size_t at, std::string_view text) {
    return at + text.size() <= bytes.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

std::optional<type1_parts> split_pfb(std::span<const uint8_t> bytes, std::string &error) {
    type1_parts parts;
    size_t at = 0;
    // Each segment starts with 0x80, a type byte and a four-byte length. The loop ends at the end
    // marker (type 3), at a byte other than 0x80 or when fewer than two bytes remain; anything
    // after that is ignored.
    while (at + 2 <= bytes.size() && bytes[at] == 0x80 && bytes[at + 1] != 3) {
        int type = bytes[at + 1];
        if (at + 6 > bytes.size() || (type != 1 && type != 2)) {
            error = "a PFB segment header is cut short or of unknown type";
            return std::nullopt;
        }
        // The length has its low byte first: 2C 01 00 00 is 300.
        size_t length = size_t(bytes[at + 2]) | size_t(bytes[at + 3]) << 8 |
                        size_t(bytes[at + 4]) << 16 | size_t(bytes[at + 5]) << 24;
        at += 6;
        // The header check above ensures that at is within the input, so the subtraction cannot
        // wrap, whereas at + length might overflow where size_t has 32 bits.
        if (length > bytes.size() - at) {
            error = "a PFB segment runs beyond the end of the file";
            return std::nullopt;
        }
        // Text segments count as clear text until encrypted bytes have been seen and as trailer
        // afterwards; consecutive segments of one kind are joined.
        std::vector<uint8_t> &to = type == 2                 ? parts.encrypted
                                   : parts.encrypted.empty() ? parts.clear
                                                             : parts.trailer;
        to.insert(to.end(), bytes.begin() + long(at), bytes.begin() + long(at + length));
        at += length;
    }
    // The trailer may be missing; the other two parts may not.
    if (parts.clear.empty() || parts.encrypted.empty()) {
        error = "the PFB file lacks its clear text or its encrypted part";
        return std::nullopt;
    }
    return parts;
}

int hex_digit(uint8_t c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

bool is_space(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the encrypted part ends: before the 512 zeros and the cleartomark of the trailer.
size_t encrypted_end(std::span<const uint8_t> bytes, size_t from) {
    std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    // The last occurrence is wanted, as the word may also turn up earlier. If there is none after
    // the start, everything up to the end counts as encrypted and the trailer stays empty.
    size_t mark = text.rfind("cleartomark");
    if (mark == std::string_view::npos || mark < from) {
        return bytes.size();
    }
    size_t end = mark;
    int zeros = 0;
    // Walks back from the mark over zeros and white space. It stops at the 512th zero, because
    // hexadecimal data may itself end in "0" digits, which belong to the encrypted part; with
    // fewer zeros it stops at the first other byte.
    while (end > from && zeros < 512 && (bytes[end - 1] == '0' || is_space(bytes[end - 1]))) {
        zeros += bytes[--end] == '0';
    }
    return end;
}

std::optional<type1_parts> split_text(std::span<const uint8_t> bytes, std::string &error) {
    std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    size_t eexec = text.find("eexec");
    if (!starts(bytes, 0, "%!") || eexec == std::string_view::npos) {
        error = "it is no Type 1 font program (no %! and eexec)";
        return std::nullopt;
    }
    size_t start = eexec + 5;
    // White space after eexec stays with the clear text, so that the encrypted part begins at its
    // first real byte.
    while (start < bytes.size() && is_space(bytes[start])) {
        ++start;
    }
    size_t end = encrypted_end(bytes, start);
    type1_parts parts;
    parts.clear.assign(bytes.begin(), bytes.begin() + long(start));
    parts.trailer.assign(bytes.begin() + long(end), bytes.end());
    // The Type 1 format demands that binary data have a byte that is no hexadecimal digit among
    // its first four, so four digits in a row mean the hexadecimal form.
    bool hex = end - start >= 4 &&
               std::all_of(bytes.begin() + long(start), bytes.begin() + long(start + 4),
                           [](uint8_t c) { return hex_digit(c) >= 0; });
    if (!hex) {
        parts.encrypted.assign(bytes.begin() + long(start), bytes.begin() + long(end));
        return parts;
    }
    // Holds the first digit of a pair, or -1 between pairs. Other characters are skipped, so a
    // line break may fall inside a pair: "4", line break, "F" still gives 0x4F. A last digit
    // without a partner is dropped.
    int high = -1;
    for (size_t i = start; i < end; ++i) {
        int d = hex_digit(bytes[i]);
        if (d < 0) {
            continue;
        }
        if (high < 0) {
            high = d;
        } else {
            parts.encrypted.push_back(uint8_t(high << 4 | d));
            high = -1;
        }
    }
    return parts;
}

std::string descriptor(const pdf_font_info &info, std::string_view font_file, int file) {
    // Flags: 4 symbolic, 32 nonsymbolic (the standard Latin set), 64 italic.
    int flags = (info.symbolic ? 4 : 32) | (info.italic_angle != 0 ? 64 : 0);
    std::string box;
    for (double v : info.bbox) {
        box += (box.empty() ? "" : " ") + pdf_number(v, 0);
    }
    return "<< /Type /FontDescriptor /FontName " + pdf_name(info.name) + " /Flags " +
           std::to_string(flags) + " /FontBBox [" + box + "] /ItalicAngle " +
           pdf_number(info.italic_angle) + " /Ascent " + pdf_number(info.ascent, 0) + " /Descent " +
           pdf_number(info.descent, 0) + " /CapHeight " + pdf_number(info.cap_height, 0) +
           " /StemV " + pdf_number(info.stem_v, 0) + " /" + std::string(font_file) + " " +
           std::to_string(file) + " 0 R >>";
}

std::string differences(const std::array<std::string, 256> &names) {
    // The 0 is the code of the first name and each further name takes the next code, so an empty
    // entry must still write a name or all later glyphs would shift.
    std::string out = "<< /Type /Encoding /Differences [0";
    for (const std::string &name : names) {
        out += " " + pdf_name(name.empty() ? ".notdef" : name);
    }
    return out + "] >>";
}

}  // namespace

std::optional<type1_parts> split_type1(std::span<const uint8_t> bytes, std::string &error) {
    // A PFB file opens with a text segment, hence 80 01; all other input goes to split_text, which
    // does its own check for "%!".
    if (starts(bytes, 0, "\x80\x01")) {
        return split_pfb(bytes, error);
    }
    return split_text(bytes, error);
}

int add_type1_font(pdf_document &pdf, const pdf_font_info &info, const type1_parts &program,
                   const std::optional<std::array<std::string, 256>> &encoding,
                   const std::array<double, 256> &widths) {
    // All numbers are needed before the first body is written, since the font names the descriptor
    // and the descriptor names the file.
    int font = pdf.reserve(), desc = pdf.reserve(), file = pdf.reserve();
    std::vector<uint8_t> bytes = program.clear;
    bytes.insert(bytes.end(), program.encrypted.begin(), program.encrypted.end());
    bytes.insert(bytes.end(), program.trailer.begin(), program.trailer.end());
    // The three lengths are those of the uncompressed parts, in the order in which they were
    // joined, and let a reader find the encrypted part; add_stream adds the stored length itself.
    pdf.add_stream(file,
                   "/Length1 " + std::to_string(program.clear.size()) + " /Length2 " +
                       std::to_string(program.encrypted.size()) + " /Length3 " +
                       std::to_string(program.trailer.size()),
                   bytes);
    pdf.add(desc, descriptor(info, "FontFile", file));
    std::string w;
    // One width per code, matching /FirstChar 0 and /LastChar 255 below.
    for (double v : widths) {
        w += (w.empty() ? "" : " ") + pdf_number(v);
    }
    std::string dict = "<< /Type /Font /Subtype /Type1 /BaseFont " + pdf_name(info.name) +
                       " /FirstChar 0 /LastChar 255 /Widths [" + w + "] /FontDescriptor " +
                       std::to_string(desc) + " 0 R";
    if (encoding) {
        dict += " /Encoding " + differences(*encoding);
    }
    pdf.add(font, dict + " >>");
    return font;
}

int add_sfnt_font(pdf_document &pdf, const pdf_font_info &info, std::span<const uint8_t> program,
                  bool cff, const std::map<int, double> &widths) {
    // The references form a chain: the composite font names the CID font, that names the
    // descriptor, and that names the font program.
    int font = pdf.reserve(), cid = pdf.reserve(), desc = pdf.reserve(), file = pdf.reserve();
    if (cff) {
        pdf.require_version(6);
    }
    pdf.add_stream(file, cff ? "/Subtype /OpenType" : "/Length1 " + std::to_string(program.size()),
                   program);
    pdf.add(desc, descriptor(info, cff ? "FontFile3" : "FontFile2", file));
    std::string w;
    // Each glyph gets its own array after its index: widths {3: 500, 7: 250.5} give " 3 [500] 7
    // [250.5]".
    for (const auto &[glyph, width] : widths) {
        w += " " + std::to_string(glyph) + " [" + pdf_number(width) + "]";
    }
    std::string name = pdf_name(info.name);
    // /DW 0 gives a glyph missing from widths no advance at all, so the map must hold every glyph
    // shown. /CIDToGIDMap applies to TrueType outlines only and is left out for CFF.
    pdf.add(cid, "<< /Type /Font /Subtype /" + std::string(cff ? "CIDFontType0" : "CIDFontType2") +
                     " /BaseFont " + name +
                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                     " /FontDescriptor " +
                     std::to_string(desc) + " 0 R /DW 0 /W [" + w + " ]" +
                     (cff ? "" : " /CIDToGIDMap /Identity") + " >>");
    // Identity-H reads two bytes, high byte first, as the CID: glyph 258 is shown by the bytes 01
    // 02.
    pdf.add(font, "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                      " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cid) +
                      " 0 R] >>");
    return font;
}

}  // namespace metrix
