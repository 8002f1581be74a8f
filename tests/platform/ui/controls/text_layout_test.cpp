/*
 * Checks how text is broken into lines for a given width and line limit. A helper turns the
 * laid-out lines into one string, so that each table row can compare text, indent and line count
 * at once.
 */
#include "platform/ui/text_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

// Lines rendered as "<indent spaces><text>|" for compact expectations.
std::string Render(std::string_view text, int width, int max_lines) {
  std::string out;
  for (const TextLine& line : LayoutText(text, width, max_lines)) {
    // The bar after each line makes an empty line visible: "ab||cd|" is three lines.
    out += std::string(static_cast<std::size_t>(line.indent), ' ');
    out += line.text;
    out += '|';
  }
  return out;
}

TEST(LayoutText, WrapsCentresAndBreaksLines) {
  // Indent is half the free width, rounded down. In width 6, "aa bb" leaves 1 free column and gets
  // indent 0, while "cc" leaves 4 and gets 2.
  struct Case {
    const char* name;
    std::string text;
    int width;
    int max_lines;
    std::string expected;
  } cases[] = {
      {"fits", "Hello", 10, 3, "Hello|"},
      {"wraps at a space", "one two three", 8, 3, "one two|three|"},
      {"cuts a long word", "abcdefghijk", 4, 5, "abcd|efgh|ijk|"},
      {"stops at max lines", "a b c d", 1, 2, "a|b|"},
      {"CR breaks", "ab\rcd", 10, 3, "ab|cd|"},
      {"CR LF breaks once", "ab\r\ncd", 10, 3, "ab|cd|"},
      {"lone LF breaks", "ab\ncd", 10, 3, "ab|cd|"},
      {"empty line between", "ab\r\rcd", 10, 3, "ab||cd|"},
      {"centres", "\003ab", 6, 1, "  ab|"},
      {"centring lasts through wrapped lines", "\003aa bb cc", 6, 3, "aa bb|  cc|"},
      {"centring ends at a break", "\003ab\rcd", 6, 3, "  ab|cd|"},
      {"centre marker only at line start", "a\003b", 6, 1, "a\003b|"},
      {"leading spaces stay", "  ab", 6, 1, "  ab|"},
      {"zero width shows nothing", "abc", 0, 3, ""},
      {"empty text", "", 5, 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(c.text, c.width, c.max_lines), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace ui
