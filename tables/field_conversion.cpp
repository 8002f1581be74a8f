#include "tables/field_conversion.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/streams/cp866.h"
#include "tables/record.h"

namespace tables {
namespace {

// Unicode (BMP) to code page 866; 0 means "none" for every character but U+0000.
const std::array<unsigned char, 65536>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::array<unsigned char, 65536>();
    for (int b = 0x80; b < 0x100; ++b) {
      (*t)[streams::Cp866ToUnicode(static_cast<std::uint8_t>(b))] = static_cast<unsigned char>(b);
    }
    return t;
  }();
  return *table;
}

// Code page 866 for U+0400 + k (k below 128), '?' where it has none.
const std::array<unsigned char, 128>& CyrillicTable() {
  static const std::array<unsigned char, 128> table = [] {
    std::array<unsigned char, 128> t{};
    for (std::size_t k = 0; k < t.size(); ++k) {
      const unsigned char b = ReverseTable()[0x400 + k];
      t[k] = b != 0 ? b : static_cast<unsigned char>('?');
    }
    return t;
  }();
  return table;
}

// Runs for every text a scan reads, hence the direct writes and the inline two-byte case
// (Cyrillic). Each byte written goes through `map` (the identity when null).
template <bool kMapped>
void Convert(std::string_view utf8, std::size_t width, const std::uint8_t* map, std::string* out) {
  const auto& reverse = ReverseTable();
  out->resize(std::min(width, utf8.size()));  // a character takes at least one byte
  char* const begin = out->data();
  char* to = begin;
  char* const end = begin + out->size();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const stop = p + utf8.size();
  auto put = [&to, map](unsigned char b) {
    if constexpr (kMapped) b = map[b];
    *to++ = static_cast<char>(b);
  };
  const auto& cyrillic = CyrillicTable();
  while (p < stop && to < end) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
      put(b0);
      ++p;
      continue;
    }
    // The Cyrillic block (U+0400 to U+047F, leads D0 and D1) from a table of its own: most
    // texts are mostly Cyrillic.
    if ((b0 & 0xFE) == 0xD0 && p + 1 < stop && (p[1] & 0xC0) == 0x80) {
      put(cyrillic[static_cast<std::size_t>((b0 & 1) << 6 | (p[1] & 0x3F))]);
      p += 2;
      continue;
    }
    char32_t c;
    if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && p + 1 < stop && (p[1] & 0xC0) == 0x80) {
      c = (char32_t{b0} & 0x1F) << 6 | (p[1] & 0x3F);
      p += 2;
    } else if ((b0 & 0xF0) == 0xE0 && p + 2 < stop && (p[1] & 0xC0) == 0x80 &&
               (p[2] & 0xC0) == 0x80) {
      c = (char32_t{b0} & 0x0F) << 12 | (char32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F);
      p += 3;
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    } else {
      // Four-byte and malformed sequences: the general decoder knows how far to skip.
      const std::string_view rest(reinterpret_cast<const char*>(p),
                                  static_cast<std::size_t>(stop - p));
      p += streams::DecodeUtf8(rest, &c);
    }
    const unsigned char b = c < 0x10000 ? reverse[c] : 0;
    put(b != 0 ? b : static_cast<unsigned char>('?'));
  }
  out->resize(static_cast<std::size_t>(to - begin));
}

}  // namespace

void Utf8ToCp866Cut(std::string_view utf8, std::size_t width, std::string* out) {
  Convert<false>(utf8, width, nullptr, out);
}

void Utf8ToCp866CutMapped(std::string_view utf8, std::size_t width, const std::uint8_t* map,
                          std::string* out) {
  Convert<true>(utf8, width, map, out);
}

std::string FormatDate(std::int64_t packed) {
  char text[16];
  const auto n =
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(packed / 10000),
                    static_cast<int>(packed / 100 % 100), static_cast<int>(packed % 100));
  return std::string(text, static_cast<std::size_t>(n));
}

bool ParseDate(std::string_view s, std::int64_t* packed) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int digits[8];
  int n = 0;
  for (std::size_t k : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[k] < '0' || s[k] > '9') return false;
    digits[n++] = s[k] - '0';
  }
  const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int m = digits[4] * 10 + digits[5];
  const int d = digits[6] * 10 + digits[7];
  const Date date{static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(m),
                  static_cast<std::int16_t>(y)};
  if (!IsValidDate(date)) return false;
  *packed = std::int64_t{y} * 10000 + m * 100 + d;
  return true;
}

}  // namespace tables
