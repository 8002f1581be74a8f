// The number input line: its value shown right-aligned, read back from typed text, moved through
// dialog records, and its stored form (an input line's).
#include "widgets/number_input_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams/memory_stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/control_types.h"
#include "platform/ui/input_line.h"

namespace widgets {
namespace {

// The line's text after SetValue(value) with the given maximum length.
std::string Shown(int max_length, std::int16_t value) {
  NumberInputLine line(ui::Rect(0, 0, 10, 1), max_length);
  line.SetValue(value);
  return line.text();
}

TEST(NumberInputLine, ShowsTheValueRightAlignedInItsMaximumLength) {
  EXPECT_EQ(Shown(5, 42), "   42");
  EXPECT_EQ(Shown(5, -7), "   -7");
  EXPECT_EQ(Shown(5, 0), "    0");
  EXPECT_EQ(Shown(6, -32768), "-32768");
  EXPECT_EQ(Shown(2, 42), "42");
}

TEST(NumberInputLine, ReadsDecimalTextAfterLeadingBlanks) {
  struct Case {
    const char* text;
    std::int16_t value;
  } cases[] = {
      {"42", 42},
      {"   42", 42},
      {"-5", -5},
      {"+17", 17},
      {"12x", 0},
      {"x12", 0},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"4 2", 0},
      {"42 ", 0},
      {"1.5", 0},
      {"32767", 32767},
      {"-32768", -32768},
      // Cut to the low 16 bits, as the record holds them.
      {"65536", 0},
      {"70000", 4464},
      {"-32769", 32767},
      // Beyond 32 bits is no number.
      {"99999999999", 0},
  };
  for (const Case& c : cases) {
    NumberInputLine line(ui::Rect(0, 0, 20, 1), 20);
    line.SetText(c.text);
    EXPECT_EQ(line.Value(), c.value) << '"' << c.text << '"';
  }
}

TEST(NumberInputLine, AValueWiderThanTheFieldComesBackWholeUntilEdited) {
  NumberInputLine line(ui::Rect(0, 0, 10, 1), 3);
  line.SetValue(-1234);
  EXPECT_EQ(line.text(), "-12");
  EXPECT_EQ(line.Value(), -1234);
  line.SetText("7");
  EXPECT_EQ(line.Value(), 7);
}

TEST(NumberInputLine, DialogRecordHoldsTheValueInItsFirstTwoBytes) {
  NumberInputLine line(ui::Rect(0, 0, 10, 1), 5);
  ASSERT_EQ(line.DataSize(), 6u);
  std::array<std::uint8_t, 6> record = {0xD6, 0xFF, 0xAA, 0xBB, 0xCC, 0xDD};  // -42
  line.SetData(record);
  EXPECT_EQ(line.text(), "  -42");
  line.SetText("300");
  line.GetData(record);
  EXPECT_EQ(record, (std::array<std::uint8_t, 6>{0x2C, 0x01, 0xAA, 0xBB, 0xCC, 0xDD}));
  // A record too short for the value is left alone.
  std::array<std::uint8_t, 1> tiny = {0x55};
  line.GetData(tiny);
  line.SetData(tiny);
  EXPECT_EQ(tiny[0], 0x55);
  EXPECT_EQ(line.text(), "300");
}

TEST(NumberInputLine, IsStoredAsAnInputLineUnderItsOwnType) {
  streams::TypeRegistry registry;
  ASSERT_TRUE(ui::RegisterControlTypes(registry).ok());
  ASSERT_TRUE(RegisterNumberInputLine(registry).ok());
  EXPECT_FALSE(RegisterNumberInputLine(registry).ok());

  NumberInputLine line(ui::Rect(3, 4, 13, 5), 5);
  line.SetValue(42);
  ui::InputLine plain(ui::Rect(3, 4, 13, 5), 5);
  plain.SetText("   42");
  streams::MemoryStream number_out, plain_out;
  number_out.WriteObject(line);
  plain_out.WriteObject(plain);
  // The same bytes but for the type id.
  EXPECT_EQ(number_out.data().substr(0, 2), std::string("\xD3\x07", 2));
  EXPECT_EQ(number_out.data().substr(2), plain_out.data().substr(2));

  streams::MemoryStream in(std::string(number_out.data()));
  in.set_registry(registry);
  std::unique_ptr<NumberInputLine> back = in.ReadObjectAs<NumberInputLine>();
  ASSERT_NE(back, nullptr) << in.status().ToString();
  EXPECT_EQ(back->max_length(), 5);
  EXPECT_EQ(back->Value(), 42);
}

}  // namespace
}  // namespace widgets
