/*
 * Keeps each PDF object as a string in a vector whose position gives its number, and turns the
 * vector into a complete file at the end. A number is reserved first and its body stored later, so
 * that bodies can refer to objects not yet written; streams get their dictionary here and are then
 * stored like other bodies. The last step writes the bodies in number order, notes their byte
 * offsets and builds the cross-reference table from them. The free functions format values for use
 * inside bodies.
 */
#include "pdf/pdf_document.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace metrix {
namespace {

// None when zlib fails (out of memory): the stream is then written as it is.
std::optional<std::vector<uint8_t>> deflated(std::span<const uint8_t> data) {
    // compressBound gives the worst case, so the buffer cannot be too small; compress2 then
    // overwrites size with the length really used.
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    // The fastest level: a proof is written once and read once, and font programs are
    // mostly compressed already.
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_SPEED) != Z_OK) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

void append(std::vector<uint8_t> &out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

int pdf_document::reserve() {
    // The number is the count after the append, so numbering starts at 1 and 0 stays free to mean
    // "none".
    bodies_.emplace_back();
    return int(bodies_.size());
}

void pdf_document::add(int number, std::string body) {
    // An unreserved number makes at() throw std::out_of_range; adding a number twice replaces the
    // earlier body.
    bodies_.at(size_t(number - 1)) = std::move(body);
}

void pdf_document::add_stream(int number, std::string_view entries, std::span<const uint8_t> data,
                              bool compress) {
    std::optional<std::vector<uint8_t>> packed;
    if (compress) {
        packed = deflated(data);
    }
    // This only views packed or data, so packed must live until the body is built. /Length has to
    // count the bytes as stored, after compression.
    std::span<const uint8_t> bytes = packed ? std::span<const uint8_t>(*packed) : data;
    std::string body = "<< /Length " + std::to_string(bytes.size());
    if (packed) {
        body += " /Filter /FlateDecode";
    }
    if (!entries.empty()) {
        body += " ";
        body += entries;
    }
    body += " >>\nstream\n";
    body.append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    // The line break before endstream is not part of the data and is not counted in /Length.
    body += "\nendstream";
    add(number, std::move(body));
}

void pdf_document::add_stream(int number, std::string_view entries, std::string_view data,
                              bool compress) {
    add_stream(
        number, entries,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(data.data()), data.size()),
        compress);
}

void pdf_document::require_version(int minor) {
    if (minor > minor_) {
        minor_ = minor;
    }
}

std::vector<uint8_t> pdf_document::finish(int root, int info) const {
    std::vector<uint8_t> out;
    // The binary comment tells transfer programs that the file is not text.
    append(out, "%PDF-1." + std::to_string(minor_) + "\n%\xe2\xe3\xcf\xd3\n");
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        // Taken before the object's header is appended, since the table must point at the object
        // number. With minor_ at 4 the first object starts at byte 15.
        offsets.push_back(out.size());
        append(out, std::to_string(i + 1) + " 0 obj\n");
        append(out, bodies_[i]);
        append(out, "\nendobj\n");
    }
    size_t xref = out.size();
    // Entry 0 is the head of the list of free objects, hence one entry more than there are bodies.
    append(out, "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n");
    for (size_t offset : offsets) {
        char line[24];
        // Readers find entries by multiplication, so each must be exactly 20 bytes, including the
        // space before the line break: 15 gives "0000000015 00000 n ".
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        append(out, line);
    }
    std::string trailer = "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " +
                          std::to_string(root) + " 0 R";
    if (info > 0) {
        trailer += " /Info " + std::to_string(info) + " 0 R";
    }
    append(out, trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return out;
}

std::string pdf_string(std::string_view text) {
    std::string out = "(";
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c == 127) {
            char octal[8];
            // Three digits keep a following digit out of the escape: a line feed and then "1"
            // becomes "\0121".
            std::snprintf(octal, sizeof octal, "\\%03o", unsigned(c));
            out += octal;
        } else {
            out += char(c);
        }
    }
    return out + ")";
}

std::string pdf_name(std::string_view name) {
    static const std::string_view delimiters = "()<>[]{}/%#";
    std::string out = "/";
    for (unsigned char c : name) {
        // "A B" becomes "/A#20B"; "#" is escaped too, as it would otherwise start an escape.
        if (c <= 32 || c >= 127 || delimiters.find(char(c)) != std::string_view::npos) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "#%02X", unsigned(c));
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string pdf_number(double value, int places) {
    double scale = std::pow(10.0, places);
    double rounded = std::round(value * scale) / scale;
    // Also catches negative zero: -0.0001 with 3 places would otherwise print as "-0.000".
    if (rounded == 0) {
        return "0";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, rounded);
    std::string out = text;
    // Without a point the zeros are significant, so 100 with 0 places stays "100". With 3 places
    // 2.5 goes from "2.500" to "2.5", and 3 from "3.000" to "3".
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') {
            out.pop_back();
        }
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    return out;
}

}  // namespace metrix
