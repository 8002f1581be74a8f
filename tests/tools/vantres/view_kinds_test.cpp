// The view kinds of `vantres compile`: byte for byte against the classic fixtures, the same
// fields as a view built in code, a script of every kind read back through the dump, and the
// errors that keep a script from storing what the program would misread.
#include "tools/vantres/view_kinds.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/static_text.h"
#include "tests/tools/vantres/test_files.h"
#include "tools/vantres/file_listing.h"
#include "tools/vantres/script_compiler.h"

namespace vantres {
namespace {

using namespace streams::literals;
using testing::CompileToBytes;
using testing::Fixture;
using testing::ReadFile;
using testing::ScratchDir;
using testing::StreamFixture;

// Gives the stream bytes of an object built in code, so that a compiled script can be compared
// with them by plain string equality.
std::string Record(const streams::Streamable& object) {
  streams::MemoryStream out;
  out.WriteObject(object);
  return out.TakeData();
}

TEST(ViewKinds, ReproduceTheClassicFixturesByteForByte) {
  // Each tests/data/vantres/views/NAME.vrs holds the content of tests/data/streams/NAME.obj.
  const char* names[] = {"view",
                         "view-state",
                         "button",
                         "static-text",
                         "param-text",
                         "label",
                         "history",
                         "input-line",
                         "input-line-range",
                         "cluster",
                         "radio-buttons",
                         "check-boxes",
                         "multi-check-boxes",
                         "scroll-bar",
                         "scroller",
                         "list-box",
                         "list-box-list",
                         "menu-bar",
                         "menu-box",
                         "menu-popup",
                         "status-line",
                         "dialog",
                         "window"};
  // The trace puts the fixture's name on a failure, since the byte comparison itself does not say
  // which view kind it belongs to.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string expected = StreamFixture(std::string(name) + ".obj");
    // An empty expectation would match a compile that also gave nothing, so the test stops here
    // rather than pass on two empty strings.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(CompileToBytes(Fixture(std::string("views/") + name + ".vrs")), expected);
  }
}

// The script leaves out whatever the constructors set by themselves. A default in the compiler
// that differs from the framework's changes the bytes and fails the comparison.
TEST(ViewKinds, DefaultsAreWhatTheFrameworkSetsInCode) {
  // A dialog built by hand: the script that says only what the code says gives the same bytes.
  ui::Dialog dialog(ui::Rect(10, 3, 50, 13), std::string("Поиск"_cp));
  // Insert takes ownership, and the pointer it returns is kept because the label needs it as its
  // link and the focus check below compares with it. That is why the input line goes in before the
  // label.
  auto* line = dialog.Insert(std::make_unique<ui::InputLine>(
      ui::Rect(3, 3, 30, 4), 40, std::make_unique<ui::RangeValidator>(1, 99)));
  dialog.Insert(
      std::make_unique<ui::Label>(ui::Rect(2, 2, 20, 3), std::string("~Т~екст"_cp), line));
  // This matches `command 10 default` in the script; the bytes agree as long as kCmOK is 10 and
  // the flag word maps to kBfDefault.
  dialog.Insert(
      std::make_unique<ui::Button>(ui::Rect(5, 6, 15, 8), "~O~K", ui::kCmOK, ui::kBfDefault));
  dialog.Insert(std::make_unique<ui::Button>(ui::Rect(20, 6, 30, 8), std::string("Отмена"_cp),
                                             ui::kCmCancel, ui::kBfNormal));
  // The dialog's record names its current subview. The script gives no `current`, so the focus is
  // set here to the subview the compiler should pick by itself: the input line, inserted first.
  dialog.SelectNext(true);
  ASSERT_EQ(dialog.current(), line);

  // The script's texts are written as plain literals, while the dialog's Russian strings go
  // through _cp, so equal bytes also show that the compiler converts text to the program's code
  // page. Subviews stand in the order of the Insert calls, because that order decides their place
  // in the stream.
  EXPECT_EQ(CompileToBytes(R"(collection dialog {
    bounds 10 3 50 13
    title "Поиск"
    inputline { name text bounds 3 3 30 4 maxlen 40 range 1 99 }
    label { bounds 2 2 20 3 text "~Т~екст" link text }
    button { bounds 5 6 15 8 title "~O~K" command 10 default }
    button { bounds 20 6 30 8 title "Отмена" command 11 }
  })"),
            Record(dialog));
}

TEST(ViewKinds, StoreSubviewsFrontToBackWithReferencesByStreamIndex) {
  // Three subviews and the frame: stream order is the reverse of the script's, so the label
  // (inserted second) is [2] of four and its link, the input line inserted first, is [3].
  const std::string bytes = CompileToBytes(R"(collection dialog type 2002 {
    bounds 0 0 40 10
    extra { c none a }
    inputline { name a bounds 1 1 20 2 maxlen 10 }
    label { bounds 1 0 20 1 text "x" link a }
    button { name c bounds 1 3 10 5 title "b" command 10 }
  })");
  // With an empty result, size() - 7 below would wrap round and substr would throw instead of
  // reporting a failed check. The seven bytes are one zero length byte for the missing title and
  // three 16-bit references: c is 1, none is 0 and a is 3.
  ASSERT_FALSE(bytes.empty());
  // The type number given in the script opens the record.
  EXPECT_EQ(bytes.substr(0, 2), testing::U16(2002));
  // The last bytes: title "" then the three extra references.
  EXPECT_EQ(bytes.substr(bytes.size() - 7),
            std::string("\x00", 1) + testing::U16(1) + testing::U16(0) + testing::U16(3));
  // Reading the same bytes back checks the numbering from the reader's side: indexes count from 1,
  // so the button, last in the script, is [1] and the frame comes after the subviews as [4].
  const testing::DumpResult dump = testing::Dump(bytes);
  ASSERT_TRUE(dump.status.ok());
  EXPECT_NE(dump.text.find("[1]: button (type 12)"), std::string::npos) << dump.text;
  EXPECT_NE(dump.text.find("[2]: label (type 18)"), std::string::npos);
  EXPECT_NE(dump.text.find("    link: [3]\n"), std::string::npos);
  EXPECT_NE(dump.text.find("[4]: frame (type 2)"), std::string::npos);
  // No `current` is given, yet the reference is filled in: the input line a, at [3], gets the
  // focus although the button c stands before it in the stream.
  EXPECT_NE(dump.text.find("  current: [3]\n"), std::string::npos);
  EXPECT_NE(dump.text.find("  extra: [1] none [3]\n"), std::string::npos);
}

TEST(ViewKinds, AScriptOfEveryKindDumpsBackToItsContent) {
  ScratchDir dir;
  CompiledScript compiled;
  const ScriptStatus status =
      CompileScript(Fixture("program.vrs"), ScriptKinds::Default(), &compiled);
  ASSERT_TRUE(status.ok()) << status.ToString("program.vrs");
  const std::string path = (dir / "Morvalen.stl").string();
  ASSERT_TRUE(WriteCompiled(compiled, path).ok());
  std::ostringstream dump;
  ASSERT_TRUE(DumpFile(path, nullptr, DumpTable::Default(), dump).ok());
  // program.dump was read against program.vrs line by line: every text, number, item,
  // definition, node and reference the script gives shows there.
  EXPECT_EQ(dump.str(), Fixture("program.dump"));
}

// Each script holds one mistake. The test checks that compiling fails, that the line is that of
// the cause, and that the message names the reason.
TEST(ViewKinds, RefuseWhatTheProgramWouldMisreadWithTheLineOfTheCause) {
  struct Case {
    std::string script;
    int line;
    // A part of the message that must appear in it; the words around it may change without
    // breaking the case.
    std::string message_part;
  };
  // Several cases sit just past a limit: submenus A to P are sixteen levels below the bar's own
  // menu, the static text has 256 letters against 255, and the scroll bar's value 10 is above its
  // maximum 9. In the list viewer with range 2 the last item is 1, so focused 3 cannot be held. A
  // collapsed outline node hides its child, leaving one line, so focused 2 is out of reach.
  const Case cases[] = {
      {"collection menubar {\n item \"~A~\" key 0x2D00 }", 2, "command other than 0"},
      {"collection menubar { item \"\" command 5 }", 1, "write separator"},
      {"collection menubar { submenu \"A\" { submenu \"B\" { submenu \"C\" { submenu \"D\" {"
       " submenu \"E\" { submenu \"F\" { submenu \"G\" { submenu \"H\" { submenu \"I\" {"
       " submenu \"J\" { submenu \"K\" { submenu \"L\" { submenu \"M\" { submenu \"N\" {"
       " submenu \"O\" { submenu \"P\" { item \"x\" command 1 }}}}}}}}}}}}}}}}}",
       1, "deeper than 16"},
      {"collection statusline { def 10 9 { } }", 1, "ends before it starts"},
      {"collection button type 16 { bounds 0 0 1 1 }", 1,
       "type 16 is the framework's listbox, not a button"},
      {"collection button type 5000 { bounds 0 0 1 1 }", 1, "no view type of the program"},
      {"collection dialog type 2301 { bounds 0 0 9 9 }", 1, "give them as extra"},
      {"collection dialog type 7101 {\n bounds 0 0 9 9\n extra { a } }", 3,
       "stores 2 extra references, not 1"},
      {"collection dialog {\n bounds 0 0 9 9\n extra { } }", 3, "stores no extra references"},
      {"collection dialog type 2301 { bounds 0 0 9 9\n extra { t none none }\n"
       " listbox { name t bounds 0 0 1 1 } }",
       2, "\"t\" (type 16) cannot be the title list of the card list dialog"},
      {"collection dialog type 7101 { bounds 0 0 9 9\n extra { none b }\n"
       " button { name b bounds 0 0 1 1 } }",
       2, "\"b\" (type 12) cannot be the input line of the topic pick dialog"},
      {"collection dialog { bounds 0 0 9 9\n label { bounds 0 0 1 1 link nowhere } }", 2,
       "no subview here is named \"nowhere\""},
      {"collection dialog { bounds 0 0 9 9\n button { name b bounds 0 0 1 1 }\n"
       " history { bounds 0 0 1 1 link b } }",
       3, "\"b\" is a button, not an input line"},
      {"collection dialog { bounds 0 0 9 9\n button { name b bounds 0 0 1 1 }\n"
       " button { name b bounds 0 0 1 1 } }",
       3, "the name \"b\" is given twice"},
      {"collection dialog { bounds 0 0 9 9 current t\n statictext { name t bounds 0 0 1 1 } }", 1,
       "\"t\" cannot take the focus"},
      {"collection dialog { bounds 0 0 9 9\n button { name none bounds 0 0 1 1 } }", 2,
       "cannot be a name"},
      {"collection dialog { title \"x\" }", 1, "needs its bounds"},
      {"collection button { title \"x\" }", 1, "needs its bounds"},
      {"collection inputline { bounds 0 0 5 1 maxlen 2 text \"abc\" }", 1, "longer than maxlen"},
      {"collection inputline { bounds 0 0 5 1 maxlen 9 text \"ab\" curpos 3 }", 1,
       "within the text"},
      {"collection inputline {\n bounds 0 0 5 1 maxlen 4 options 5\n range 1 9 }", 3,
       "only with option 0x1000"},
      {"collection inputline { bounds 0 0 5 1 maxlen 4\n range 1 9\n filter \"a\" }", 3,
       "one validator at most"},
      {"collection inputline { bounds 0 0 5 1 maxlen 4 range 9 1 }", 1, "minimum is above"},
      {"collection inputline { bounds 0 0 5 1 maxlen 4 autofill }", 1, "need a validator"},
      {"collection inputline { bounds 0 0 5 1 maxlen 256 }", 1, "maxlen"},
      {"collection scrollbar { bounds 0 0 1 5 min 2 max 9 value 10 }", 1, "min <= value <= max"},
      {"collection listbox { bounds 0 0 9 5 range 3 items { \"a\" } }", 1, "larger than the list"},
      // list-viewer.obj: top item 1 of two columns of five rows; the framework's list viewer
      // starts its page at a column's first item, so it cannot hold what that writer stored.
      {"collection listviewer { bounds 0 0 10 5 columns 2 top 1 focused 3 range 7 }", 1,
       "the list shows top item 0 and focuses 3"},
      {"collection listviewer { bounds 0 0 10 5 focused 3 range 2 }", 1, "focuses 1"},
      {"collection listbox { bounds 0 0 9 5 hscrollbar b items { \"a\" } }", 1,
       "vertical scroll bar only"},
      {"collection outline { bounds 0 0 9 5 focused 2 node \"a\" collapsed { node \"b\" } }", 1,
       "shows 1 lines"},
      {"collection view {\n bounds 5 0 4 1 }", 2, "end left of or above"},
      {"collection view { bounds 0 0 1 1\n cursor 1 1\n cursor 2 2 }", 3, "given twice"},
      {"collection view { bounds 0 0 1 1 colour 3 }", 1, "a field of a view (bounds, cursor"},
      {"collection multicheckboxes { bounds 0 0 9 1 items { \"a\" } }", 1, "need their states"},
      {"collection statictext { bounds 0 0 9 1 text \"" + std::string(256, 'a') + "\" }", 1,
       "at most 255"},
  };
  for (const Case& c : cases) {
    // A fresh result for each case, so nothing from an earlier script can affect the next.
    CompiledScript compiled;
    const ScriptStatus status = CompileScript(c.script, ScriptKinds::Default(), &compiled);
    // A script that compiles by mistake ends the whole test here, as there is no error to examine;
    // a wrong line or message lets the remaining cases run.
    ASSERT_FALSE(status.ok()) << c.script;
    EXPECT_EQ(status.line(), c.line) << c.script << "\ngave: " << status.message();
    EXPECT_NE(status.message().find(c.message_part), std::string::npos)
        << c.script << "\ngave: " << status.message();
  }
}

// A link may name a subview defined further down, so names cannot be settled while the subviews
// are still being read in order.
TEST(ViewKinds, ReferencesMayPointForwards) {
  // The history comes before its input line, the list before its scroll bar, the label first.
  const std::string bytes = CompileToBytes(R"(collection dialog {
    bounds 0 0 40 10
    label { bounds 0 0 5 1 text "l" link line }
    history { bounds 20 1 23 2 link line id 3 }
    listbox { bounds 1 3 20 8 vscrollbar bar }
    inputline { name line bounds 1 1 20 2 maxlen 9 }
    scrollbar { name bar bounds 20 3 21 8 }
  })");
  // With five subviews, the one at place n in the script becomes [6 - n]: the label, first, is
  // [5], and the input line, fourth, is [2].
  const testing::DumpResult dump = testing::Dump(bytes);
  ASSERT_TRUE(dump.status.ok());
  // Stream order: bar [1], line [2], list [3], history [4], label [5], frame [6].
  const std::string& text = dump.text;
  EXPECT_NE(text.find("[4]: history (type 19)"), std::string::npos) << text;
  int links = 0;
  // Counts the matches instead of looking for one, because a single find would pass with one of
  // the two links wrong. Stepping on by one character is enough, as the pattern cannot overlap
  // itself.
  for (std::size_t at = text.find("    link: [2]\n"); at != std::string::npos;
       at = text.find("    link: [2]\n", at + 1)) {
    ++links;
  }
  EXPECT_EQ(links, 2) << "the history and the label both name the input line";
  EXPECT_NE(text.find("    vscrollbar: [1]\n"), std::string::npos);
}

}  // namespace
}  // namespace vantres
