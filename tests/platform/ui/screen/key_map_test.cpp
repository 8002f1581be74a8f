/*
 * Checks the two lookups from a code page 866 byte to a key code, one for the plain key and one
 * for the same key with Alt, where kKeyNone means that no Alt key exists.
 */
#include "platform/ui/screen/key_map.h"

#include <gtest/gtest.h>

#include "platform/streams/cp866.h"

namespace ui {
namespace {

using namespace streams::literals;

// Takes the first byte only, so Cyrillic needs the _cp suffix: in UTF-8 that byte would be just
// the lead byte.
std::uint8_t Byte(std::string_view cp866) { return static_cast<std::uint8_t>(cp866[0]); }

TEST(KeyMap, GivesEachCharacterTheScanCodeOfItsKey) {
  struct Case {
    std::string_view ch;  // code page 866
    KeyCode key;
    KeyCode alt;
  };
  const Case cases[] = {
      {"q", 0x1071, kKeyAltQ},     {"Q", 0x1051, kKeyAltQ},     {"й"_cp, 0x10A9, kKeyAltQ},
      {"Й"_cp, 0x1089, kKeyAltQ},  {"ч"_cp, 0x2DE7, kKeyAltX},  {"x", 0x2D78, kKeyAltX},
      {"ё"_cp, 0x29F1, kKeyNone},  {"ю"_cp, 0x34EE, kKeyNone},  {"ж"_cp, 0x27A6, kKeyNone},
      {"1", 0x0231, kKeyAlt1},     {"!", 0x0221, kKeyAlt1},     {"0", 0x0B30, kKeyAlt0},
      {"-", 0x0C2D, kKeyAltMinus}, {"=", 0x0D3D, kKeyAltEqual}, {" ", 0x3920, kKeyNone},
      {"\\", 0x2B5C, kKeyNone},    {"/", 0x352F, kKeyNone},     {"m", 0x326D, kKeyAltM},
      {"ь"_cp, 0x32EC, kKeyAltM},  {"\xC9", 0x00C9, kKeyNone},
  };
  for (const Case& c : cases) {
    // Converted back to UTF-8 to keep failure messages readable.
    SCOPED_TRACE(streams::Cp866ToUtf8(c.ch));
    EXPECT_EQ(KeyOfChar(Byte(c.ch)), c.key);
    EXPECT_EQ(AltKeyOfChar(Byte(c.ch)), c.alt);
  }
}

}  // namespace
}  // namespace ui
