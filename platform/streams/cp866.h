// Code page 866, the program's inner text encoding, and its edge to UTF-8.
//
// Every text inside the program is a byte string in code page 866. Source literals are written in
// UTF-8 and converted at compile time with the `_cp` suffix:
//
//   std::string_view title = "Опции"_cp;   // 5 bytes: 8E AF E6 A8 A8
//
// A literal holding a character that code page 866 lacks does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace streams {

namespace cp866_detail {

// Unicode of bytes 0x80..0xFF.
inline constexpr std::array<char16_t, 128> kHigh = {
    // 0x80: А..П
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    // 0x90: Р..Я
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    // 0xA0: а..п
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    // 0xB0: shades and box drawing
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    // 0xC0
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    // 0xD0
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // 0xE0: р..я
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
    // 0xF0
    0x0401,
    0x0451,
    0x0404,
    0x0454,
    0x0407,
    0x0457,
    0x040E,
    0x045E,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x2116,
    0x00A4,
    0x25A0,
    0x00A0,
};

// What the screen shows for the control bytes 0x00..0x1F (0x00 shows as a blank).
inline constexpr std::array<char16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
inline constexpr char16_t kDeleteGlyph = 0x2302;

}  // namespace cp866_detail

// The Unicode character of a byte as text: bytes below 0x80 are ASCII, control bytes included.
constexpr char32_t Cp866ToUnicode(std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{cp866_detail::kHigh[byte - 0x80]};
}

// The character the screen shows for a byte: like Cp866ToUnicode, but control bytes and 0x7F
// show as the classic glyphs (arrows, triangles, card suits).
constexpr char32_t Cp866ToGlyph(std::uint8_t byte) {
  if (byte < 0x20) return cp866_detail::kControlGlyphs[byte];
  if (byte == 0x7F) return cp866_detail::kDeleteGlyph;
  return Cp866ToUnicode(byte);
}

// The byte for a Unicode character, or -1 when code page 866 lacks it. Both the text form and the
// glyph form of a control byte map back to it.
constexpr int UnicodeToCp866(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int i = 0; i < 128; ++i) {
    if (cp866_detail::kHigh[i] == c) return 0x80 + i;
  }
  for (int i = 1; i < 32; ++i) {
    if (cp866_detail::kControlGlyphs[i] == c) return i;
  }
  if (c == cp866_detail::kDeleteGlyph) return 0x7F;
  return -1;
}

// Appends the UTF-8 form of c to out.
void AppendUtf8(std::string& out, char32_t c);

// Code page 866 text to UTF-8 (control bytes stay control characters).
std::string Cp866ToUtf8(std::string_view text);

// UTF-8 text to code page 866. A character that code page 866 lacks, and every byte of a
// malformed sequence, becomes `replacement`; *replaced (when given) counts them.
std::string Utf8ToCp866(std::string_view text, char replacement = '?', int* replaced = nullptr);

// Decodes one UTF-8 character from the front of text. Returns the number of bytes used (at least
// 1 for a non-empty text) and stores the character, or U+FFFD for a malformed sequence.
std::size_t DecodeUtf8(std::string_view text, char32_t* out);

namespace cp866_detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

template <std::size_t N>
struct Cp866Array {
  char bytes[N]{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return std::string_view(bytes, size); }
};

template <std::size_t N>
constexpr Cp866Array<N> ConvertLiteral(const Utf8Literal<N>& in) {
  Cp866Array<N> out;
  std::size_t i = 0;
  const std::size_t end = N - 1;  // the terminating zero is not part of the text
  while (i < end) {
    const auto b0 = static_cast<unsigned char>(in.bytes[i]);
    char32_t c = 0;
    std::size_t len = 1;
    if (b0 < 0x80) {
      c = b0;
    } else if ((b0 & 0xE0) == 0xC0 && i + 1 < end) {
      c = (char32_t{b0} & 0x1F) << 6 | (static_cast<unsigned char>(in.bytes[i + 1]) & 0x3F);
      len = 2;
    } else if ((b0 & 0xF0) == 0xE0 && i + 2 < end) {
      c = (char32_t{b0} & 0x0F) << 12 |
          (char32_t{static_cast<unsigned char>(in.bytes[i + 1])} & 0x3F) << 6 |
          (static_cast<unsigned char>(in.bytes[i + 2]) & 0x3F);
      len = 3;
    } else {
      throw "malformed UTF-8 in a code page 866 literal";
    }
    const int byte = UnicodeToCp866(c);
    if (byte < 0) throw "character not in code page 866";
    out.bytes[out.size++] = static_cast<char>(byte);
    i += len;
  }
  return out;
}

template <Utf8Literal S>
struct Cp866Holder {
  static constexpr Cp866Array<sizeof(S.bytes)> value = ConvertLiteral(S);
};

}  // namespace cp866_detail

inline namespace literals {
template <cp866_detail::Utf8Literal S>
constexpr std::string_view operator""_cp() {
  return cp866_detail::Cp866Holder<S>::value.view();
}
}  // namespace literals

}  // namespace streams
