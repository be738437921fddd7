// Type 1 encryption. The eexec part of a large font is a megabyte and more, and its pass
// cannot be split: its speed is that of the chain of operations from one byte's key to the
// next one's.
#include "fontfile/type1_cipher.h"

namespace metrix {

namespace {

// The key's high byte (bits 8 to 15), which makes the cipher: where the processor has registers
// for it, one instruction that the compiler does not choose by itself.
inline uint32_t high_byte(uint32_t key) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    uint32_t byte;
    asm("movzbl %h1, %k0" : "=Q"(byte) : "Q"(key));
    return byte;
#else
    return key >> 8 & 0xffu;
#endif
}

}  // namespace

uint16_t type1_encrypt(const char *plain, char *cipher, size_t size, uint16_t r) {
    // The next key is (c + r) * 52845 + 22719 (mod 65536): r * 52845 + 22719 does not wait
    // for the cipher c, which then costs one product and one sum. Only the low 16 bits of
    // `key` count.
    uint32_t key = r;
    for (size_t i = 0; i < size; ++i) {
        uint32_t ahead = key * 52845u + 22719u;
#if defined(__GNUC__)
        // Keeps the compiler from folding the two products back into the longer chain.
        asm("" : "+r"(ahead));
#endif
        uint32_t c = static_cast<uint8_t>(plain[i]) ^ high_byte(key);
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
