#include "platform/ui/screen/key_map.h"

#include <array>

#include "platform/streams/cp866.h"

namespace ui {
namespace {

using namespace streams::literals;

// Scan codes of the keys in keyboard order, row by row; the unshifted and shifted Latin
// characters and the Russian letter of each key sit at the same index.
struct KeyRow {
  std::uint8_t first_scan;
  const char* plain;
  const char* shifted;
  std::string_view russian_lower;
  std::string_view russian_upper;
};

constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+", "", ""},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}", "йцукенгшщзхъ"_cp, "ЙЦУКЕНГШЩЗХЪ"_cp},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~", "фывапролджэё"_cp, "ФЫВАПРОЛДЖЭЁ"_cp},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?", " ячсмитьбю"_cp, " ЯЧСМИТЬБЮ"_cp},
};

constexpr std::array<std::uint8_t, 256> BuildScanTable() {
  std::array<std::uint8_t, 256> table{};
  for (const KeyRow& row : kRows) {
    for (int i = 0; row.plain[i] != 0; ++i) {
      const auto scan = static_cast<std::uint8_t>(row.first_scan + i);
      table[static_cast<unsigned char>(row.plain[i])] = scan;
      table[static_cast<unsigned char>(row.shifted[i])] = scan;
      // A blank in the Russian rows marks a key without a letter (the backslash key).
      if (i < static_cast<int>(row.russian_lower.size()) && row.russian_lower[i] != ' ') {
        table[static_cast<unsigned char>(row.russian_lower[i])] = scan;
        table[static_cast<unsigned char>(row.russian_upper[i])] = scan;
      }
    }
  }
  table[' '] = 0x39;
  return table;
}

constexpr std::array<std::uint8_t, 256> kScanOfChar = BuildScanTable();

}  // namespace

std::uint8_t ScanOfChar(std::uint8_t ch) { return kScanOfChar[ch]; }

KeyCode AltKeyOfChar(std::uint8_t ch) {
  const std::uint8_t scan = kScanOfChar[ch];
  // The classic keyboard gives Alt+digit its own codes, after the function keys.
  if (scan >= 0x02 && scan <= 0x0D) return MakeKey(static_cast<std::uint8_t>(scan + 0x76), 0);
  const bool letter_key = (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
                          (scan >= 0x2C && scan <= 0x32);
  // Russian letters on punctuation keys (х, ъ, ж, э, ё, б, ю) have no classic Alt code.
  return letter_key ? MakeKey(scan, 0) : kKeyNone;
}

}  // namespace ui
