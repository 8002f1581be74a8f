/*
 * Checks how raw terminal bytes become key and mouse events. Feed appends the finished events to a
 * vector and keeps an unfinished tail, Waiting tells whether something is kept, and Timeout stands
 * for a silent line and settles what the tail meant. Most tests are tables run through Parse,
 * which uses a fresh parser for each row, while the tests about split input drive a parser
 * directly. Key codes hold the scan code in the high byte and the code page 866 character in the
 * low byte.
 */
#include "platform/ui/screen/input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/key_codes.h"

namespace ui {
namespace {

using K = InputEvent::Kind;

// Makes escape bytes readable in failure messages.
std::string Visible(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Plain char may be signed; a byte such as 0xD0 would then be negative and print as more than
    // two hex digits.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Feeds the bytes, then lets the line fall silent, and returns the keys that came out.
std::vector<InputEvent> Parse(std::string_view bytes, bool then_timeout = true) {
  // A new parser for each call, so no held button, open paste or kept byte leaks from one table
  // row into the next.
  InputParser parser;
  std::vector<InputEvent> events;
  parser.Feed(bytes, &events);
  // Needed for input that is ambiguous until silence, such as a lone ESC.
  if (then_timeout) parser.Timeout(&events);
  return events;
}

// One table row: the input, the complete list of keys expected from it, and the shift state. An
// empty list means that the bytes must produce nothing.
struct KeyCase {
  std::string_view bytes;
  std::vector<KeyCode> keys;
  std::uint8_t shift_state = 0;  // of the first key
};

// Compares the whole key list, so an extra key fails as well as a missing one. Only the first
// event's shift state is checked, and none when no event came out.
void ExpectKeys(const KeyCase& c) {
  SCOPED_TRACE(Visible(c.bytes));
  const auto events = Parse(c.bytes);
  std::vector<KeyCode> keys;
  for (const auto& e : events) {
    EXPECT_EQ(e.kind, K::kKey);
    keys.push_back(e.key_code);
  }
  EXPECT_EQ(keys, c.keys);
  if (!events.empty()) {
    EXPECT_EQ(events[0].shift_state, c.shift_state);
  }
}

// For example "a" gives 0x1E61, scan code 0x1E with character 0x61, and the Cyrillic letter on the
// Q key gives Q's scan code 0x10 with its own character 0xA9. A character on no key has scan code
// 0. Undecodable bytes vanish without taking the next good byte with them.
TEST(InputParser, TurnsTypedTextIntoKeysWithScanCodes) {
  const KeyCase cases[] = {
      {"a", {0x1E61}},
      {"Z", {0x2C5A}},
      {"+", {0x0D2B}},  // the main keyboard's plus, not the gray one
      {"-", {0x0C2D}},
      {" ", {0x3920}},
      {"й", {0x10A9}},  // on the Q key
      {"Ц", {0x1196}},  // on the W key
      {"ё", {0x29F1}},
      {"№", {0x00FC}},  // in code page 866, on no key
      {"╔", {0x00C9}},
      {"€", {}},  // not in code page 866: dropped
      {"😀", {}},
      {"☺", {}},  // a control byte's glyph is not text
      {"a€b", {0x1E61, 0x3062}},
      {"\xFF", {}},            // not UTF-8
      {"\xC3", {}},            // half a character, then silence
      {"\xD0\x41", {0x1E41}},  // a broken lead byte loses nothing after it
  };
  for (const KeyCase& c : cases) ExpectKeys(c);
}

// Carriage return and line feed differ: the first is Enter, the second Ctrl+Enter. The zero byte
// needs an explicit length, as a plain literal would make an empty view and test nothing.
TEST(InputParser, TurnsControlBytesIntoTheirKeys) {
  const KeyCase cases[] = {
      {"\r", {kKeyEnter}},
      {"\n", {kKeyCtrlEnter}, kCtrl},
      {"\t", {kKeyTab}},
      {"\x7F", {kKeyBack}},
      {"\x08", {kKeyBack}},
      {"\x01", {kKeyCtrlA}, kCtrl},
      {"\x03", {kKeyCtrlC}, kCtrl},
      {"\x1A", {kKeyCtrlZ}, kCtrl},
      {"\x19", {kKeyCtrlY}, kCtrl},
      {"\x1C", {0x2B1C}, kCtrl},
      {std::string_view("\0", 1), {}},
  };
  for (const KeyCase& c : cases) ExpectKeys(c);
}

// ESC followed by a character means Alt with that character's key, so letter case and keyboard
// layout do not matter. A second ESC settles the first one as the Esc key and may itself begin a
// sequence, which is why ESC ESC [ A gives Esc and then Up. ESC [ and ESC O also begin longer
// sequences, so they become Alt keys only at the timeout.
TEST(InputParser, TurnsEscapePrefixesIntoAltKeys) {
  const KeyCase cases[] = {
      {"\x1bx", {kKeyAltX}, kAlt},
      {"\x1bX", {kKeyAltX}, kAlt},
      {"\x1bч", {kKeyAltX}, kAlt},  // Alt+X with the Russian layout on
      {"\x1b"
       "1",
       {kKeyAlt1},
       kAlt},
      {"\x1b-", {kKeyAltMinus}, kAlt},
      {"\x1b ", {kKeyAltSpace}, kAlt},
      {"\x1b\x7F", {kKeyAltBack}, kAlt},
      {"\x1b\r", {kKeyAltEnter}, kAlt},
      {"\x1b\x01", {kKeyCtrlA}, kAlt | kCtrl},
      {"\x1b", {kKeyEsc}},
      {"\x1b\x1b", {kKeyEsc, kKeyEsc}},
      {"\x1b[", {0x1A5B}, kAlt},  // Alt+[ once the line is silent
      {"\x1bO", {kKeyAltO}, kAlt},
      {"\x1b\x1b[A", {kKeyEsc, kKeyUp}},
  };
  for (const KeyCase& c : cases) ExpectKeys(c);
}

// The modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4, so the 5 in "1;5D" is Ctrl.
// Some combinations have a key code of their own, such as Ctrl+Left; Shift+Up keeps the plain code
// and shows only in the shift state. In the "27;5;13~" form the character comes last, in the
// "120;5u" form it comes first.
TEST(InputParser, TurnsTerminalSequencesIntoClassicKeys) {
  const KeyCase cases[] = {
      {"\x1b[A", {kKeyUp}},
      {"\x1bOA", {kKeyUp}},
      {"\x1b[B", {kKeyDown}},
      {"\x1b[C", {kKeyRight}},
      {"\x1b[D", {kKeyLeft}},
      {"\x1b[H", {kKeyHome}},
      {"\x1b[F", {kKeyEnd}},
      {"\x1bOH", {kKeyHome}},
      {"\x1b[1~", {kKeyHome}},
      {"\x1b[4~", {kKeyEnd}},
      {"\x1b[7~", {kKeyHome}},
      {"\x1b[8~", {kKeyEnd}},
      {"\x1b[2~", {kKeyIns}},
      {"\x1b[3~", {kKeyDel}},
      {"\x1b[5~", {kKeyPgUp}},
      {"\x1b[6~", {kKeyPgDn}},
      {"\x1bOP", {kKeyF1}},
      {"\x1bOS", {kKeyF4}},
      {"\x1b[11~", {kKeyF1}},
      {"\x1b[15~", {kKeyF5}},
      {"\x1b[17~", {kKeyF6}},
      {"\x1b[21~", {kKeyF10}},
      {"\x1b[23~", {kKeyF11}},
      {"\x1b[24~", {kKeyF12}},
      {"\x1b[[A", {kKeyF1}},
      {"\x1b[[E", {kKeyF5}},
      {"\x1b[Z", {kKeyShiftTab}, kShiftLeft},
      {"\x1b[1;2A", {kKeyUp}, kShiftLeft},
      {"\x1b[1;5D", {kKeyCtrlLeft}, kCtrl},
      {"\x1b[1;5C", {kKeyCtrlRight}, kCtrl},
      {"\x1b[1;3B", {kKeyAltDown}, kAlt},
      {"\x1b[1;5H", {kKeyCtrlHome}, kCtrl},
      {"\x1b[5;5~", {kKeyCtrlPgUp}, kCtrl},
      {"\x1b[2;2~", {kKeyShiftIns}, kShiftLeft},
      {"\x1b[2;5~", {kKeyCtrlIns}, kCtrl},
      {"\x1b[3;2~", {kKeyShiftDel}, kShiftLeft},
      {"\x1b[1;2P", {kKeyShiftF1}, kShiftLeft},
      {"\x1bO2P", {kKeyShiftF1}, kShiftLeft},
      {"\x1b[15;5~", {kKeyCtrlF5}, kCtrl},
      {"\x1b[21;3~", {kKeyAltF10}, kAlt},
      {"\x1b[24;2~", {kKeyShiftF12}, kShiftLeft},
      {"\x1b[27;5;13~", {kKeyCtrlEnter}, kCtrl},
      {"\x1b[27;3;120~", {kKeyAltX}, kAlt},
      {"\x1b[120;5u", {kKeyCtrlX}, kCtrl},
      {"\x1b[13;3u", {kKeyAltEnter}, kAlt},
      {"\x1b[9;2u", {kKeyShiftTab}, kShiftLeft},
      {"\x1b[a", {kKeyUp}, kShiftLeft},  // rxvt
      {"\x1bOd", {kKeyCtrlLeft}, kCtrl},
  };
  for (const KeyCase& c : cases) ExpectKeys(c);
}

// A keypad digit has the scan code of its keypad key: 0 gives 0x5230 here, while the 0 of the main
// row is 0x0B30. Programs can thus tell the two apart although the character is the same.
TEST(InputParser, TellsTheApplicationKeypadFromTheMainKeyboard) {
  const KeyCase cases[] = {
      {"\x1bOk", {kKeyGrayPlus}}, {"\x1bOm", {kKeyGrayMinus}}, {"\x1bOj", {kKeyGrayStar}},
      {"\x1bOM", {kKeyEnter}},    {"\x1bOp", {0x5230}},        {"\x1bOq", {0x4F31}},
      {"\x1bOy", {0x4939}},       {"\x1bOn", {0x532E}},        {"+-", {0x0D2B, 0x0C2D}},
  };
  for (const KeyCase& c : cases) ExpectKeys(c);
}

// The trailing "a" is a probe: it has to arrive as the only key, which shows that the sequence
// ended where it should. A control byte inside a sequence discards it and still acts as a key. An
// unfinished "1;" is dropped at the timeout, unlike a bare ESC [, which becomes Alt+[.
TEST(InputParser, DropsUnknownAndBrokenSequencesWithoutLosingWhatFollows) {
  const KeyCase cases[] = {
      {"\x1b[99~a", {0x1E61}},  // no such key
      {"\x1b[?1;2c"
       "a",
       {0x1E61}},            // a device attributes answer
      {"\x1b[I\x1b[O", {}},  // focus reports
      {"\x1b[1;2$x"
       "a",
       {0x1E61}},                                 // intermediate bytes
      {"\x1b[12\x01", {kKeyCtrlA}, kCtrl},        // a control byte cuts the sequence short
      {"\x1b[99999999999999999999~a", {0x1E61}},  // no number overflows
      {"\x1bOz"
       "a",
       {0x1E61}},
      {"\x1b[[Z"
       "a",
       {0x1E61}},
      {"\x1b[1;", {}},  // cut short, then silence
  };
  for (const KeyCase& c : cases) ExpectKeys(c);
}

TEST(InputParser, DropsAnEndlessSequence) {
  InputParser parser;
  std::vector<InputEvent> events;
  parser.Feed("\x1b[" + std::string(200, '1'), &events);
  // Dropped as soon as it is too long, without waiting for silence.
  EXPECT_FALSE(parser.Waiting());
  parser.Feed("a", &events);
  // Exactly one event: the surplus digits were not typed as text, and "a" was not swallowed as the
  // sequence's final byte.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key_code, 0x1E61);
}

TEST(InputParser, WaitsForSilenceBeforeALoneEsc) {
  InputParser parser;
  std::vector<InputEvent> events;
  parser.Feed("\x1b", &events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(parser.Waiting());
  parser.Feed("[", &events);
  EXPECT_TRUE(events.empty()) << "ESC [ may still become an arrow";
  // The final byte completes the arrow at once, with no timeout needed.
  parser.Feed("A", &events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key_code, kKeyUp);
  EXPECT_FALSE(parser.Waiting());

  // Goes on with the same parser, so this also shows that the finished arrow left nothing behind.
  events.clear();
  parser.Feed("\x1b", &events);
  parser.Timeout(&events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key_code, kKeyEsc);
  EXPECT_FALSE(parser.Waiting());
  parser.Timeout(&events);
  EXPECT_EQ(events.size(), 1u) << "a timeout with nothing kept does nothing";
}

TEST(InputParser, JoinsSequencesAndCharactersSplitAcrossReads) {
  const std::string bytes = "\x1b[1;5Dй\x1b[<0;3;4M\x1b[15~";
  // Tries every cut of the 22 bytes, both ends included, where one of the two reads is empty. Cut
  // 7 falls between the two bytes of the Cyrillic letter. There is no timeout between the reads,
  // as it would turn a kept ESC into a key.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    InputParser parser;
    std::vector<InputEvent> events;
    parser.Feed(std::string_view(bytes).substr(0, cut), &events);
    parser.Feed(std::string_view(bytes).substr(cut), &events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].key_code, kKeyCtrlLeft);
    EXPECT_EQ(events[1].key_code, 0x10A9);
    EXPECT_EQ(events[2].kind, K::kMouseDown);
    EXPECT_EQ(events[3].key_code, kKeyF5);
  }
}

// Positions arrive counted from 1 and leave counted from 0, so 80;25 becomes 79, 24. In the button
// number 4 means Shift, 16 Ctrl, and 64 and 65 the wheel up and down. The X10 form sends three
// bytes with 32 added to each: 0x22 0x2A 0x25 is button 2, column 10, row 5. The urxvt form adds
// 32 to the button only, so its 32 is a left press.
TEST(InputParser, ReadsMouseReports) {
  struct Case {
    std::string_view bytes;
    K kind;
    std::uint8_t buttons;
    int x, y;
    std::int8_t wheel = 0;
    std::uint8_t shift_state = 0;
  };
  const Case cases[] = {
      {"\x1b[<0;1;1M", K::kMouseDown, kButtonLeft, 0, 0},
      {"\x1b[<2;80;25M", K::kMouseDown, kButtonRight, 79, 24},
      {"\x1b[<0;5;6m", K::kMouseUp, 0, 4, 5},
      {"\x1b[<64;10;3M", K::kMouseWheel, 0, 9, 2, -1},
      {"\x1b[<65;10;3M", K::kMouseWheel, 0, 9, 2, 1},
      {"\x1b[<4;2;2M", K::kMouseDown, kButtonLeft, 1, 1, 0, kShiftLeft},
      {"\x1b[<16;2;2M", K::kMouseDown, kButtonLeft, 1, 1, 0, kCtrl},
      {"\x1b[<0;0;0M", K::kMouseDown, kButtonLeft, 0, 0},  // no position goes below 0
      {"\x1b[M !!", K::kMouseDown, kButtonLeft, 0, 0},     // the X10 form
      {"\x1b[M\x22\x2A\x25", K::kMouseDown, kButtonRight, 9, 4},
      {"\x1b[32;3;4M", K::kMouseDown, kButtonLeft, 2, 3},  // the urxvt form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.bytes));
    const auto events = Parse(c.bytes);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_EQ(events[0].buttons, c.buttons);
    EXPECT_EQ(events[0].x, c.x);
    EXPECT_EQ(events[0].y, c.y);
    EXPECT_EQ(events[0].wheel, c.wheel);
    EXPECT_EQ(events[0].shift_state, c.shift_state);
  }
  EXPECT_TRUE(Parse("\x1b[<1;1;1M").empty()) << "the middle button is not used";
  EXPECT_TRUE(Parse("\x1b[<66;1;1M").empty()) << "nor sideways scrolling";
}

// A report names one button, so the parser has to remember which are held; the buttons field gives
// those still down after the event. Releasing the left one while the right is held therefore
// reports the right. In this form 32 marks movement: 34 is a move with the right button, 35 a move
// with none.
TEST(InputParser, FollowsTheButtonsThroughADrag) {
  const auto events = Parse(
      "\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;2M\x1b[<2;3;2M\x1b[<0;3;2m\x1b[<34;4;2M"
      "\x1b[<2;4;2m\x1b[<35;5;2M");
  struct Expected {
    K kind;
    std::uint8_t buttons;
    int x;
  };
  const Expected expected[] = {
      {K::kMouseDown, kButtonLeft, 0},
      {K::kMouseMove, kButtonLeft, 1},
      {K::kMouseMove, kButtonLeft, 2},
      {K::kMouseDown, kButtonLeft | kButtonRight, 2},
      {K::kMouseUp, kButtonRight, 2},
      {K::kMouseMove, kButtonRight, 3},
      {K::kMouseUp, 0, 3},
      {K::kMouseMove, 0, 4},
  };
  // Must be an ASSERT, since the loop indexes the expected array by the number of events.
  ASSERT_EQ(events.size(), std::size(expected));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].kind, expected[i].kind);
    EXPECT_EQ(events[i].buttons, expected[i].buttons);
    EXPECT_EQ(events[i].x, expected[i].x);
  }
}

// Between the paste marks, ESC and other control bytes are dropped and the rest of a sequence is
// typed as text, so ESC [ A leaves "[" and "A". CR, LF and CR LF each give one Enter, although a
// typed LF is Ctrl+Enter; Tab stays Tab. After the end mark sequences work again.
TEST(InputParser, TypesABracketedPasteAsPlainText) {
  const KeyCase cases[] = {
      {"\x1b[200~ab\x1b[201~", {0x1E61, 0x3062}},
      // Escape sequences and control bytes in the pasted text do nothing.
      {"\x1b[200~a\x1b[A\x03"
       "b\x1b[201~",
       {0x1E61, 0x1A5B, 0x1E41, 0x3062}},
      {"\x1b[200~a\r\nb\nc\rd\x1b[201~",
       {0x1E61, kKeyEnter, 0x3062, kKeyEnter, 0x2E63, kKeyEnter, 0x2064}},
      {"\x1b[200~й\t€\x1b[201~\x1b[A", {0x10A9, kKeyTab, kKeyUp}},
  };
  for (const KeyCase& c : cases) ExpectKeys(c);
}

TEST(InputParser, FindsThePasteEndSplitAcrossReads) {
  const std::string bytes = "\x1b[200~xy\x1b[201~\x1bx";
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    InputParser parser;
    std::vector<InputEvent> events;
    parser.Feed(std::string_view(bytes).substr(0, cut), &events);
    // A silence inside the pasted text (a slow line) does not end the paste.
    const bool inside_paste = cut >= 6 && cut < 14;
    // The start mark fills bytes 0 to 5 and the end mark bytes 8 to 13, so cuts 9 to 13 also time
    // out on a partial end mark, which must be kept. Outside the paste a timeout would change the
    // result: at cut 15 it would turn the kept ESC into Esc and spoil Alt+X.
    if (inside_paste) parser.Timeout(&events);
    parser.Feed(std::string_view(bytes).substr(cut), &events);
    std::vector<KeyCode> keys;
    for (const auto& e : events) keys.push_back(e.key_code);
    EXPECT_EQ(keys, (std::vector<KeyCode>{0x2D78, 0x1579, kKeyAltX}));
  }
}

}  // namespace
}  // namespace ui
