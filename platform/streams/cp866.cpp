/*
 * Converts between code page 866 bytes and UTF-8, with Unicode characters as the middle step.
 * Malformed input never stops a conversion: the decoder yields U+FFFD and moves on, and the
 * encoder puts a replacement byte there.
 */
#include "platform/streams/cp866.h"

namespace streams {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The lead byte takes the top bits and the next byte the low six: U+041E becomes D0 9E.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Cp866ToUtf8(std::string_view text) {
  std::string out;
  // Two bytes a character fit Cyrillic text. Box drawing takes three, so the string may still
  // grow.
  out.reserve(text.size() * 2);
  for (char ch : text) AppendUtf8(out, Cp866ToUnicode(static_cast<std::uint8_t>(ch)));
  return out;
}

std::size_t DecodeUtf8(std::string_view text, char32_t* out) {
  if (text.empty()) {
    *out = 0xFFFD;
    return 0;
  }
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t len;
  char32_t c;
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
  } else {
    *out = 0xFFFD;
    return 1;
  }
  // A sequence that is cut short or broken uses up one byte only, so decoding resumes at the very
  // next byte and a valid character there is not lost.
  if (text.size() < len) {
    *out = 0xFFFD;
    return 1;
  }
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) {
      *out = 0xFFFD;
      return 1;
    }
    c = c << 6 | (b & 0x3F);
  }
  // Overlong forms and surrogates are malformed.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // The minimum depends on the length: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach.
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    *out = 0xFFFD;
    return 1;
  }
  *out = c;
  return len;
}

std::string Utf8ToCp866(std::string_view text, char replacement, int* replaced) {
  std::string out;
  out.reserve(text.size());
  int count = 0;
  while (!text.empty()) {
    char32_t c;
    const std::size_t used = DecodeUtf8(text, &c);
    text.remove_prefix(used);
    // A real U+FFFD in the text is also replaced and counted, once for its three bytes.
    const int byte = c == 0xFFFD ? -1 : UnicodeToCp866(c);
    if (byte < 0) {
      out.push_back(replacement);
      ++count;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  if (replaced) *replaced = count;
  return out;
}

}  // namespace streams
