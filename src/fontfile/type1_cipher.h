// Type 1 encryption, of the eexec part and of each charstring: a byte's cipher depends on
// every byte before it, so a run of bytes is encrypted in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace metrix {

inline constexpr uint16_t eexec_key = 55665, charstring_key = 4330;
/// The bytes that open each encrypted charstring.
inline constexpr size_t type1_len_iv = 4;

/// Encrypts `size` bytes from `plain` to `cipher` (which may be the same place), starting
/// with the key `r`; gives the key after them.
uint16_t type1_encrypt(const char *plain, char *cipher, size_t size, uint16_t r);

/// A charstring written encrypted with its own key, its lenIV bytes first.
class charstring_cipher {
  public:
    explicit charstring_cipher(char *at);

    void put(std::string_view plain) {
        r_ = type1_encrypt(plain.data(), at_, plain.size(), r_);
        at_ += plain.size();
    }
    char *end() const { return at_; }

  private:
    char *at_;
    uint16_t r_ = charstring_key;
};

}  // namespace metrix
