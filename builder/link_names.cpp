/*
 * Makes and checks link names. OfferedLinkName takes NameFromTitle's spelling of the title, or the
 * fallback, and numbers it until the caller's `taken` lets one through; LatinOf decides byte by
 * byte what is a letter, a dropped sign or a break between words. LinkNameProblem judges the
 * spelling alone and does not ask whether the name is taken.
 */
#include "builder/link_names.h"

#include <array>
#include <string_view>

#include "builder/messages.h"

namespace builder {

namespace {

// А..Я in alphabet order; code page 866 puts А..П at 0x80 (а..п at 0xA0) and Р..Я at 0x90
// (р..я at 0xE0).
constexpr std::array<std::string_view, 32> kLatin = {
    "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "y",    "k", "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "",  "y", "",  "e", "yu", "ya"};

// The small Latin letters of one character ("" for ъ and ь), or false for a character that
// separates words.
bool LatinOf(unsigned char c, std::string_view* out) {
  static constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyz0123456789";
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (const std::size_t at = kPlain.find(static_cast<char>(c)); at != std::string_view::npos) {
    *out = kPlain.substr(at, 1);
    return true;
  }
  // The small letters stand in two separate blocks, hence the + 16 for the second: 0xE6 gives
  // index 22, "ts".
  if (c >= 0x80 && c <= 0x9F) {
    *out = kLatin[c - 0x80];
  } else if (c >= 0xA0 && c <= 0xAF) {
    *out = kLatin[c - 0xA0];
  } else if (c >= 0xE0 && c <= 0xEF) {
    *out = kLatin[c - 0xE0 + 16];
  } else if (c == 0xF0 || c == 0xF1) {  // Ё ё
    *out = "e";
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string NameFromTitle(std::string_view title) {
  std::string name;
  bool gap = false;
  for (char byte : title) {
    std::string_view latin;
    if (!LatinOf(static_cast<unsigned char>(byte), &latin)) {
      // A gap is only noted; its "-" is written when the next letter comes, so none can stand at
      // either end.
      gap = true;
      continue;
    }
    if (latin.empty()) continue;  // ъ, ь
    if (gap && !name.empty()) name += '-';
    gap = false;
    name += latin;
  }
  if (name.size() > kOfferedNameMax) {
    // A "-" at index 40 itself counts, which keeps 40 characters of whole words; a longer first
    // word is cut inside.
    const std::size_t cut = name.rfind('-', kOfferedNameMax);
    name.resize(cut != std::string::npos && cut > 0 ? cut : kOfferedNameMax);
  }
  return name;
}

std::string LinkNameProblem(std::string_view name) {
  if (name.empty()) return std::string(text::kEnterLinkName);
  if (name.size() > kLinkNameMax) return std::string(text::kLinkNameTooLong);
  if (name.front() == ' ' || name.back() == ' ') {
    return std::string(text::kLinkNameBlanks);
  }
  for (char byte : name) {
    // Where char is signed, Cyrillic bytes are negative and would pass for control characters
    // without this cast.
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x20 || c == '{' || c == '|' || c == '}') {
      return std::string(text::kLinkNameCharacters);
    }
  }
  return {};
}

std::string OfferedLinkName(std::string_view title, std::string_view fallback,
                            const std::function<bool(const std::string&)>& taken) {
  std::string base = NameFromTitle(title);
  if (base.empty()) base = std::string(fallback);
  if (!taken(base)) return base;
  // The number is added after the cut, so a 40-character base grows to 42 with "-2".
  for (int n = 2;; ++n) {
    std::string name = base + "-" + std::to_string(n);
    if (!taken(name)) return name;
  }
}

}  // namespace builder
