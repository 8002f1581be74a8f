/*
 * Checks the script reader from text to tree. ParseScript fills a top Value whose items are words,
 * numbers, strings and nested blocks, and the tests inspect that tree or the ScriptStatus of a
 * refusal. StringOf cuts this down to the bytes of a single string, which lets the escape table
 * and the QuoteText round trip use the same path. The last test walks a parsed tree with
 * ValueCursor, where a Take call that fails leaves its value in place for the next call.
 */
#include "tools/vantres/script_syntax.h"

#include <gtest/gtest.h>

#include "platform/streams/cp866.h"

namespace vantres {
namespace {

using namespace streams::literals;

// The one string a script of a single string literal holds.
std::string StringOf(std::string_view script) {
  Value top;
  ScriptStatus status = ParseScript(script, &top);
  EXPECT_TRUE(status.ok()) << script << ": " << status.ToString("s");
  // "?" marks a failure because an empty string is a valid result: the script `""` expects exactly
  // that, and returning "" here would let a broken parse pass.
  if (!status.ok() || top.items.size() != 1 || top.items[0].kind != ValueKind::kString) return "?";
  return top.items[0].text;
}

TEST(ScriptSyntax, StringsAreUnescapedAndConvertedToCodePage866) {
  struct Case {
    std::string_view script;
    std::string expected;
  };
  // Raw literals show the backslashes as the reader gets them; the "raw\ttab" script is an
  // ordinary literal and so holds a real tab. "\x03" stands apart from "Centred" because C++ would
  // otherwise read the C and e as more hex digits. The bytes 00 FF B0 need the explicit length 3,
  // or the expected string would end at the zero.
  const Case cases[] = {
      {R"("Подождите...")", std::string("Подождите..."_cp)},
      {R"("a:\\")", "a:\\"},
      {R"("say \"yes\"")", "say \"yes\""},
      {R"("\cCentred")",
       "\x03"
       "Centred"},
      {R"("one\r\ntwo\n")", "one\r\ntwo\n"},
      {R"("tab\there")", "tab\there"},
      {"\"raw\ttab\"", "raw\ttab"},
      {R"("\x00\xff\xB0")", std::string("\x00\xff\xb0", 3)},
      {R"("")", ""},
      {R"("Ёё╔═╗░№")", std::string("Ёё╔═╗░№"_cp)},
      {R"("♥")", "\x03"},  // the screen's glyph of a control byte is that byte
      {R"("# not // a comment")", "# not // a comment"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringOf(c.script), c.expected) << c.script;
}

TEST(ScriptSyntax, QuotedTextsReadBackAsTheSameBytes) {
  std::string every_byte;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop. Zero, quotes and line ends all take part in the round trip.
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  EXPECT_EQ(StringOf(QuoteText(every_byte)), every_byte);
  // Pins the spelling as well as the bytes: byte 3 becomes \c, byte 1 has no short form and
  // becomes \x01, and the Cyrillic letters come back as UTF-8.
  EXPECT_EQ(QuoteText("\x03"
                      "Центр \"a:\\\"\r\n\x01"_cp),
            R"("\cЦентр \"a:\\\"\r\n\x01")");
}

TEST(ScriptSyntax, ReadsWordsNumbersAndNestedBlocksWithTheirLines) {
  const std::string_view script =
      "\xEF\xBB\xBF# a comment line\r\n"
      "resource \"Menu\" menubar {   // trailing comment\r\n"
      "  submenu 0x1F -7 +3 {\r\n"
      "    item_2 65535\r\n"
      "  }\r\n"
      "}\r\n";
  Value top;
  ASSERT_TRUE(ParseScript(script, &top).ok());
  // The word, the string, the second word and the block; both comments leave no value behind.
  ASSERT_EQ(top.items.size(), 4u);
  EXPECT_EQ(top.items[0].kind, ValueKind::kWord);
  EXPECT_EQ(top.items[0].text, "resource");
  EXPECT_EQ(top.items[0].line, 2);
  EXPECT_EQ(top.items[1].kind, ValueKind::kString);
  EXPECT_EQ(top.items[2].text, "menubar");
  const Value& block = top.items[3];
  ASSERT_EQ(block.kind, ValueKind::kBlock);
  EXPECT_EQ(block.line, 2);
  EXPECT_EQ(block.end_line, 6);
  // The nested block is itself the fifth value, after submenu, 0x1F (31), -7 and +3.
  ASSERT_EQ(block.items.size(), 5u);
  EXPECT_EQ(block.items[1].number, 0x1F);
  EXPECT_EQ(block.items[2].number, -7);
  EXPECT_EQ(block.items[3].number, 3);
  const Value& inner = block.items[4];
  ASSERT_EQ(inner.kind, ValueKind::kBlock);
  ASSERT_EQ(inner.items.size(), 2u);
  EXPECT_EQ(inner.items[0].text, "item_2");
  EXPECT_EQ(inner.items[0].line, 4);
  EXPECT_EQ(inner.items[1].number, 65535);
  EXPECT_EQ(inner.end_line, 5);
}

TEST(ScriptSyntax, ReportsErrorsWithTheLineTheyAreOn) {
  struct Case {
    std::string_view script;
    int line;
    std::string_view message_part;
  };
  const Case cases[] = {
      {"\n\"Price €5\"", 2, "is not in code page 866"},
      {"\"abc", 1, "without its closing quote"},
      {"\"abc\ndef\"", 1, "without its closing quote"},
      {"\n\n\"a\\qb\"", 3, "unknown escape \"\\q\""},
      {"\"\\x4\"", 1, "two hexadecimal digits"},
      {"\"\xD0\"", 1, "malformed UTF-8"},
      {"\"a\x01\"", 1, "control character U+0001"},
      {"x {\n  y\n", 1, "\"{\" without a matching \"}\""},
      {"x\n}\n", 2, "\"}\" without a matching \"{\""},
      {"12ab", 1, "malformed number"},
      {"0x", 1, "malformed number"},
      {"-", 1, "malformed number"},
      {"99999999999999999999", 1, "too large"},
      {"a = 1", 1, "unexpected character \"=\""},
      {"\n\n\nЖ", 4, "unexpected character \"Ж\""},
  };
  for (const Case& c : cases) {
    Value top;
    ScriptStatus status = ParseScript(c.script, &top);
    ASSERT_FALSE(status.ok()) << c.script;
    EXPECT_EQ(status.line(), c.line) << c.script;
    EXPECT_NE(status.message().find(c.message_part), std::string::npos)
        << c.script << " gave: " << status.message();
  }
}

TEST(ScriptSyntax, RefusesNestingDeepEnoughToExhaustTheStack) {
  Value top;
  // A recursive reader spends stack on each brace, so this input has to come back as a status
  // instead of a crash. The ten balanced levels below keep the limit from being set too low.
  EXPECT_FALSE(ParseScript(std::string(100000, '{'), &top).ok());
  EXPECT_TRUE(ParseScript(std::string(10, '{') + std::string(10, '}'), &top).ok());
}

TEST(ScriptSyntax, ErrorTextNamesTheScriptAndLine) {
  EXPECT_EQ(ScriptStatus::Error(7, "bad").ToString("a.vrs"), "a.vrs:7: bad");
  EXPECT_EQ(ScriptStatus::Error(0, "empty").ToString("a.vrs"), "a.vrs: empty");
}

TEST(ValueCursor, TakesValuesInOrderAndNamesWhatWasExpected) {
  Value top;
  ASSERT_TRUE(ParseScript("limit 70000 \"k\" {\n}\nname", &top).ok());
  ValueCursor cursor(top);
  EXPECT_FALSE(cursor.TakeWordIf("delta"));
  EXPECT_TRUE(cursor.TakeWordIf("limit"));
  std::int64_t n = 0;
  ScriptStatus status = cursor.TakeNumber(0, 65535, &n, "limit");
  EXPECT_EQ(status.message(), "limit 70000 is outside 0..65535");
  // The refused call did not use up 70000, so the same number can be taken again with a wider
  // range.
  ASSERT_TRUE(cursor.TakeNumber(0, 100000, &n, "limit").ok());
  EXPECT_EQ(n, 70000);
  std::string text;
  EXPECT_EQ(cursor.TakeWord(&text, "a kind").message(), "expected a kind, found a string");
  ASSERT_TRUE(cursor.TakeString(&text, "a key").ok());
  const Value* block = nullptr;
  ASSERT_TRUE(cursor.TakeBlock(&block, "a block").ok());
  EXPECT_EQ(block->end_line, 2);
  ASSERT_TRUE(cursor.TakeWord(&text, "a word").ok());
  EXPECT_TRUE(cursor.AtEnd());
  status = cursor.TakeString(&text, "a key");
  EXPECT_EQ(status.message(), "expected a key, found the end of the block");
  // With nothing left to point at, the error still carries a line: 3, where the script ends.
  EXPECT_EQ(status.line(), 3);
}

}  // namespace
}  // namespace vantres
