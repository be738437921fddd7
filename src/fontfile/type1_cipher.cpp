// Type 1 encryption. The eexec part of a large font is a megabyte and more, and its pass
// cannot be split: its speed is that of the chain of operations from one byte's key to the
// next one's.
#include "fontfile/type1_cipher.h"

namespace metrix {

uint16_t type1_encrypt(const char *plain, char *cipher, size_t size, uint16_t r) {
    // The next key is (c + r) * 52845 + 22719 (mod 65536): r * 52845 + 22719 does not wait
    // for the cipher c, which then costs one product and one sum. Only the low 16 bits of
    // `key` count; the high byte of those makes the cipher.
    uint32_t key = r;
    for (size_t i = 0; i < size; ++i) {
        uint32_t ahead = key * 52845u + 22719u;
#if defined(__GNUC__)
        // Keeps the compiler from folding the two products back into the longer chain.
        asm("" : "+r"(ahead));
#endif
        uint32_t c =
            static_cast<uint8_t>(static_cast<uint8_t>(plain[i]) ^ static_cast<uint8_t>(key >> 8));
        key = c * 52845u + ahead;
        cipher[i] = static_cast<char>(c);
    }
    return static_cast<uint16_t>(key);
}

charstring_cipher::charstring_cipher(char *at) : at_(at) {
    constexpr char lead[type1_len_iv] = {};
    put(std::string_view(lead, type1_len_iv));
}

}  // namespace metrix
