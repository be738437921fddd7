// The strict PFB reader of the tests.
#include "type1_reader.h"

#include <cstdint>
#include <cstdlib>

namespace test_support {

namespace {

// Undoes the Type 1 cipher, which serves both the eexec part and the charstrings; they differ only
// in the starting key `r`. The next key comes from the cipher byte `c`, not from the decrypted
// one, so feeding back the plain byte would garble everything after the first. The first `skip`
// bytes are filler and are dropped; input shorter than that gives an empty string, not an error.
std::string decrypt(const std::string &cipher, uint16_t r, size_t skip) {
    std::string plain;
    for (unsigned char c : cipher) {
        plain += static_cast<char>(c ^ (r >> 8));
        // The unsigned factor keeps the product out of signed overflow: (255 + 65535) * 52845 is
        // beyond a 32-bit int. The cast then keeps the low 16 bits as the next key.
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    }
    return plain.size() < skip ? "" : plain.substr(skip);
}

// Each segment is a six-byte header (0x80, the type, a four-byte length) and its data. `at` never
// passes the end of `pfb`, because a segment is accepted only if its data fits, so the
// subtractions from `pfb.size()` cannot wrap.
bool segments(const std::string &pfb, std::vector<std::string> &parts, std::string &error) {
    size_t at = 0;
    const int types[] = {1, 2, 1};
    for (int type : types) {
        if (pfb.size() - at < 6 || static_cast<uint8_t>(pfb[at]) != 0x80 || pfb[at + 1] != type) {
            error = "segment of type " + std::to_string(type) + " missing at " + std::to_string(at);
            return false;
        }
        size_t length = 0;
        // The length is stored low byte first, so it is gathered from the last byte down: 00 02 00
        // 00 gives 512.
        for (int i = 3; i >= 0; --i)
            length = length << 8 | static_cast<uint8_t>(pfb[at + 2 + i]);
        if (length > pfb.size() - at - 6) {
            error = "segment beyond the end of the file";
            return false;
        }
        parts.push_back(pfb.substr(at + 6, length));
        at += 6 + length;
    }
    // Comparing the whole rest, not just its first two bytes, also refuses anything after the end
    // marker.
    if (pfb.substr(at) != "\x80\x03") {
        error = "no end marker after the third segment";
        return false;
    }
    return true;
}

// "HEAD LEN RD <LEN bytes> TAIL" entries, from `at` on, while `head` starts one.
bool entries(const std::string &text, size_t &at, const std::string &head, const char *tail,
             std::vector<std::pair<std::string, std::string>> &out, std::string &error) {
    // The first text that does not start with `head` ends the list without an error; the caller
    // checks what stands there.
    while (text.compare(at, head.size(), head) == 0) {
        size_t name_end = text.find(' ', at + head.size());
        std::string key = text.substr(at + head.size(), name_end - at - head.size());
        char *end = nullptr;
        // `strtol` skips the blank before the number and leaves `end` at the blank before RD.
        // Exactly one blank follows RD, and the data starts right after it, so a data byte that
        // looks like a blank is not lost.
        long length = std::strtol(text.c_str() + name_end, &end, 10);
        size_t data = static_cast<size_t>(end - text.c_str());
        if (text.compare(data, 4, " RD ") != 0 || data + 4 + length > text.size()) {
            error = "entry " + key + " is no charstring of its length";
            return false;
        }
        std::string cipher = text.substr(data + 4, static_cast<size_t>(length));
        size_t next = data + 4 + static_cast<size_t>(length);
        if (text.compare(next, std::string(tail).size() + 2, std::string(" ") + tail + "\n") != 0) {
            error = "entry " + key + " does not end with " + tail;
            return false;
        }
        out.emplace_back(key, charstring_text(decrypt(cipher, 4330, 4)));
        // The 2 is the blank before `tail` and the line end after it.
        at = next + std::string(tail).size() + 2;
    }
    return true;
}

}  // namespace

// One pass over the bytes, where the first byte of each item tells its kind. Bytes 139, 248, 136,
// 13 read as "0 500 hsbw": 139 - 139 = 0, then (248 - 247) * 256 + 136 + 108 = 500, then operator
// 13. An item cut off by the end of the string shows as an operator, such as "op255", so the
// damage is visible in the text.
std::string charstring_text(const std::string &plain) {
    static const std::map<int, const char *> names = {{1, "hstem"},
                                                      {3, "vstem"},
                                                      {4, "vmoveto"},
                                                      {5, "rlineto"},
                                                      {6, "hlineto"},
                                                      {7, "vlineto"},
                                                      {8, "rrcurveto"},
                                                      {9, "closepath"},
                                                      {10, "callsubr"},
                                                      {11, "return"},
                                                      {13, "hsbw"},
                                                      {14, "endchar"},
                                                      {21, "rmoveto"},
                                                      {22, "hmoveto"},
                                                      {30, "vhcurveto"},
                                                      {31, "hvcurveto"},
                                                      {1200, "dotsection"},
                                                      {1201, "vstem3"},
                                                      {1202, "hstem3"},
                                                      {1206, "seac"},
                                                      {1207, "sbw"},
                                                      {1212, "div"},
                                                      {1216, "callothersubr"},
                                                      {1217, "pop"},
                                                      {1233, "setcurrentpoint"}};
    std::string text;
    for (size_t i = 0; i < plain.size();) {
        int b = static_cast<uint8_t>(plain[i++]);
        long value = 0;
        std::string word;
        if (b >= 32 && b <= 246) {
            value = b - 139;
        } else if (b >= 247 && b <= 254 && i < plain.size()) {
            int w = static_cast<uint8_t>(plain[i++]);
            value = b <= 250 ? (b - 247) * 256 + w + 108 : -(b - 251) * 256 - w - 108;
        } else if (b == 255 && i + 4 <= plain.size()) {
            uint32_t u = 0;
            for (int k = 0; k < 4; ++k)
                u = u << 8 | static_cast<uint8_t>(plain[i++]);
            value = static_cast<int32_t>(u);
        } else {
            // Byte 12 starts a two-byte operator, kept apart from the one-byte ones by adding
            // 1200: 12 followed by 12 becomes 1212, "div".
            int op = b == 12 && i < plain.size() ? 1200 + static_cast<uint8_t>(plain[i++]) : b;
            auto name = names.find(op);
            word = name != names.end() ? name->second : "op" + std::to_string(op);
        }
        text += (text.empty() ? "" : " ") + (word.empty() ? std::to_string(value) : word);
    }
    return text;
}

std::optional<type1_program> read_type1_program(const std::string &pfb, std::string &error) {
    std::vector<std::string> parts;
    if (!segments(pfb, parts, error))
        return std::nullopt;
    type1_program program;
    program.clear_text = parts[0];
    program.private_text = decrypt(parts[1], 55665, 4);
    const std::string &text = program.private_text;
    size_t at = text.find("/Subrs ");
    size_t subrs_at = at == std::string::npos ? at : text.find('\n', at);
    // Without "/CharStrings " the inner search gives npos, and a search from there finds nothing
    // either, so one check covers both.
    size_t chars_at = text.find(" dict dup begin\n", text.find("/CharStrings "));
    if (subrs_at == std::string::npos || chars_at == std::string::npos) {
        error = "no Subrs or CharStrings";
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> subrs, charstrings;
    at = subrs_at + 1;
    if (!entries(text, at, "dup ", "NP", subrs, error))
        return std::nullopt;
    // " dict dup begin\n" has 16 characters; the first "/" entry follows it.
    at = chars_at + 16;
    if (!entries(text, at, "/", "ND", charstrings, error))
        return std::nullopt;
    // An entry that does not begin with "/" ends the list early and is caught here.
    if (text.compare(at, 4, "end\n") != 0) {
        error = "CharStrings do not end with end";
        return std::nullopt;
    }
    // A subroutine is called by its number, so its place in the vector must be that number: the
    // keys have to run 0, 1, 2 without a gap.
    for (size_t i = 0; i < subrs.size(); ++i) {
        if (subrs[i].first != std::to_string(i)) {
            error = "Subrs out of order at " + subrs[i].first;
            return std::nullopt;
        }
        program.subrs.push_back(subrs[i].second);
    }
    program.charstrings.insert(charstrings.begin(), charstrings.end());
    return program;
}

}  // namespace test_support
