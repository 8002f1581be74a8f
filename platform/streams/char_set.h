// A set of the 256 byte values, stored as 32 bytes: byte n is bit (n mod 8) of byte (n div 8).
//
// Filter validators keep their valid characters in this form. Bytes are code page 866.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace streams {

class CharSet {
 public:
  static constexpr std::size_t kStoredSize = 32;

  CharSet() = default;
  // The set of the bytes of `chars`.
  static CharSet Of(std::string_view chars) {
    CharSet set;
    for (char c : chars) set.Add(static_cast<std::uint8_t>(c));
    return set;
  }
  static CharSet FromBytes(const std::array<std::uint8_t, kStoredSize>& bytes) {
    CharSet set;
    set.bits_ = bytes;
    return set;
  }

  bool Has(std::uint8_t c) const { return (bits_[c >> 3] >> (c & 7)) & 1; }
  void Add(std::uint8_t c) {
    bits_[c >> 3] = static_cast<std::uint8_t>(bits_[c >> 3] | 1 << (c & 7));
  }
  void Remove(std::uint8_t c) {
    bits_[c >> 3] = static_cast<std::uint8_t>(bits_[c >> 3] & ~(1 << (c & 7)));
  }
  // The stored form.
  const std::array<std::uint8_t, kStoredSize>& bytes() const { return bits_; }

  bool operator==(const CharSet&) const = default;

 private:
  std::array<std::uint8_t, kStoredSize> bits_{};
};

}  // namespace streams
