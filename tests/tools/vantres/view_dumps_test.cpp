// `vantres dump` of the stored views: the values the fixtures' decodings list, and damaged
// bytes that end in an error, never in a read beyond them.
#include "tools/vantres/view_dumps.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/streams/memory_stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/list_types.h"
#include "tests/tools/vantres/test_files.h"

namespace vantres {
namespace {

using testing::Dump;
using testing::DumpResult;
using testing::StreamFixture;

// Holds the dump to chosen lines instead of the full text, so a dump may print more fields without
// breaking the test. The indentation is part of a line and shows how deep the value is nested.
TEST(ViewDumps, ShowTheValuesTheFixtureDecodingsList) {
  struct Case {
    const char* fixture;
    std::vector<std::string> lines;  // each a whole line of the dump
  };
  // Several stored values have differing bytes, so a swapped byte order would show: 4660 is 0x1234
  // and would turn into 13330, and the status line's 258 and 772 are 0x0102 and 0x0304. The
  // cluster's 305419896 does the same for four bytes.
  const Case cases[] = {
      {"view.obj",
       {"file: view (type 1)", "  bounds: 1 2 11 7", "  cursor: 3 4", "  growmode: 0x0F",
        "  dragmode: 0x11", "  helpctx: 4660", "  state: 0x0001", "  options: 0x0102",
        "  eventmask: 0xBEEF"}},
      {"dialog.obj",
       {"file: dialog (type 10)", "  bounds: 0 0 30 8", "  options: 0x1043", "  subviews: 1",
        "  [1]: frame (type 2)", "    growmode: 0x0C", "  current: none", "  flags: 0x05",
        "  zoom: 0 0 30 8", "  palette: 2", "  frame: [1]", "  title: \"Dlg\""}},
      {"window.obj",
       {"file: window (type 7)", "  bounds: 2 3 42 13", "  growmode: 0x1F", "  flags: 0x0F",
        "  zoom: 2 3 42 13", "  number: 3", "  palette: 1", "  title: \"Win\""}},
      {"menu-bar.obj",
       {"file: menu bar (type 40)", "  bounds: 0 0 80 1", "  options: 0x0010",
        "  item \"~A~\" command 1001 key 0x3C00 help 11 param \"F2\"", "  separator",
        "  submenu \"~B~\" key 0x0000 help 12",
        "    item \"~C~\" command 1002 key 0x0000 help 13"}},
      {"menu-box.obj",
       {"file: menu box (type 41)", "  bounds: 5 1 18 6", "  state: 0x0009", "  options: 0x0018",
        "  item \"~A~\" command 1001 key 0x3C00 help 11 param \"F2\""}},
      {"menu-popup.obj", {"file: pop-up menu (type 43)", "  bounds: 5 1 18 6", "  separator"}},
      {"status-line.obj",
       {"file: status line (type 42)", "  bounds: 0 24 80 25", "  growmode: 0x0E", "  def 258 772",
        "    item \"~F1~ Help\" key 0x3B00 command 9"}},
      {"button.obj",
       {"file: button (type 12)", "  bounds: 0 0 12 2", "  options: 0x0035",
        "  title: \"~B~utton\"", "  command: 10", "  flags: 0x05", "  amdefault: 1"}},
      {"label.obj", {"file: label (type 18)", "  text: \"~L~abel\"", "  link: none"}},
      {"static-text.obj", {"file: static text (type 17)", "  text: \"\\cCentre\""}},
      {"param-text.obj", {"file: param text (type 20)", "  text: \"Value %d\"", "  params: 1"}},
      {"history.obj", {"file: history (type 19)", "  link: none", "  id: 7"}},
      {"input-line.obj",
       {"file: input line (type 11)", "  maxlen: 20", "  curpos: 2", "  firstpos: 1",
        "  selstart: 1", "  selend: 2", "  text: \"abc\"", "  validator: none (type 0)"}},
      {"input-line-range.obj",
       {"  maxlen: 8", "  validator: range validator (type 82)", "    voptions: 0x0000",
        "    filter: \"+0123456789\"", "    range: 8 256"}},
      {"cluster.obj",
       {"file: cluster (type 13)", "  cursor: 2 0", "  options: 0x1035",
        "  value: 305419896 (0x12345678)", "  sel: 1", "  enable: 0xFFFFFFF7", "  items",
        "    count 2, limit 2, delta 0", "    [0] \"~x~\"", "    [1] \"~y~\"",
        "    duplicates: 0"}},
      {"radio-buttons.obj",
       {"file: radio buttons (type 14)", "  value: 1 (0x00000001)", "    [1] \"~T~wo\""}},
      {"check-boxes.obj", {"file: check boxes (type 15)", "  value: 5 (0x00000005)"}},
      {"multi-check-boxes.obj",
       {"file: multi-state check boxes (type 27)", "  value: 6 (0x00000006)", "  selrange: 3",
        "  flags: 0x0203", "  states: \" x+\""}},
      {"scroll-bar.obj",
       {"file: scroll bar (type 3)", "  growmode: 0x0D", "  value: 5", "  min: 1", "  max: 20",
        "  pgstep: 3", "  arstep: 2", "  chars: \"\\x1E\\x1F▒■▓\""}},
      {"scroller.obj",
       {"file: scroller (type 4)", "  hscrollbar: none", "  vscrollbar: none", "  delta: 7 9",
        "  limit: 100 50"}},
      {"list-viewer.obj",
       {"file: list viewer (type 5)", "  columns: 2", "  top: 1", "  focused: 3", "  range: 7"}},
      {"list-box.obj", {"file: list box (type 16)", "  columns: 1", "  list: none (type 0)"}},
      {"list-box-list.obj",
       {"  columns: 2", "  range: 1", "  list: string collection (type 51)",
        "    count 1, limit 4, delta 4", "    [0] \"q\""}},
      {"filter-validator.obj",
       {"file: filter validator (type 81)", "  voptions: 0x0000", "  filter: \"0123456789A\""}},
      {"pxpicture-validator.obj",
       {"file: picture validator (type 80)", "  voptions: 0x0005", "  picture: \"##-##\""}},
      {"string-lookup-validator.obj",
       {"file: string lookup validator (type 83)", "  lookup: string collection (type 51)",
        "    count 2, limit 4, delta 2", "    [0] \"no\"", "    [1] \"yes\""}},
      {"group3.obj", {"file: group (type 6)", "  subviews: 3", "  [3]: view (type 1)"}},
      {"back-ground.obj", {"file: background (type 30)"}},
      {"desk-top.obj", {"file: desktop (type 31)", "  background: [1]"}},
  };
  for (const Case& c : cases) {
    const std::string bytes = StreamFixture(c.fixture);
    // A missing fixture reads as an empty string, so stop here instead of reporting every expected
    // line as absent.
    ASSERT_FALSE(bytes.empty()) << c.fixture;
    const DumpResult dump = Dump(bytes);
    EXPECT_TRUE(dump.status.ok()) << c.fixture << ": " << dump.status.ToString();
    // The newline in front lets the first line match like the others. The search includes the line
    // ends on both sides: "  max: 20" must not be found in "  max: 200", nor a shallow "  value:
    // 5" inside a line indented deeper.
    const std::string text = "\n" + dump.text;
    for (const std::string& line : c.lines) {
      EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos)
          << c.fixture << " lacks the line\n"
          << line << "\nin\n"
          << dump.text;
    }
  }
}

// Cuts each fixture at every length from 0 to one byte short of the whole, so the end falls once
// inside each field. Every cut must give an error, which also means that no record may be accepted
// without its last byte.
TEST(ViewDumps, NeverReadPastTheBytesOfADamagedView) {
  // The choice covers different ways for a record to go on: nested views, menu items, texts, a
  // validator, and string collections held inside a view.
  const char* fixtures[] = {"dialog.obj",
                            "window.obj",
                            "menu-bar.obj",
                            "status-line.obj",
                            "input-line-range.obj",
                            "cluster.obj",
                            "multi-check-boxes.obj",
                            "list-box-list.obj",
                            "scroll-bar.obj",
                            "desk-top.obj",
                            "string-lookup-validator.obj",
                            "history.obj"};
  for (const char* name : fixtures) {
    const std::string whole = StreamFixture(name);
    ASSERT_FALSE(whole.empty()) << name;
    // The full length is left out because the whole record is valid.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      // A copy of exactly `size` bytes, so the sanitizer sees any read beyond it.
      const std::string cut = whole.substr(0, size);
      EXPECT_FALSE(Dump(cut).status.ok()) << name << " cut to " << size << " bytes";
    }
  }
}

// The view fields of a menu view (22 bytes) after its type id.
std::string MenuHead() { return testing::U16(40) + std::string(22, '\0'); }

// Feeds the dump hand-made records whose structure is wrong although the bytes are there to read.
// Nesting has to end at a limit, while a long list on one level must not be mistaken for nesting.
TEST(ViewDumps, ReportDamagedMenusTreesAndCardsAsCorrupt) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string deep_menu = MenuHead();
  // Ten bytes per item: the mark 0xFF, the name "M" with its length byte, and seven zeros that
  // make it a submenu. The next item thus lands inside the one before, 20 levels down. The length
  // is given because the literal holds zeros, at which a plain conversion to std::string would
  // stop.
  for (int i = 0; i < 20; ++i)
    deep_menu += std::string("\xFF\x01M\x00\x00\x00\x00\x00\x00\x00", 10);
  std::string deep_tree = testing::U16(7102);
  // Four bytes per node, ending with the one-letter text "n" and its length. The mark 1 of the
  // next node comes where the children of this one begin, so each node goes one level deeper, to
  // 100.
  for (int i = 0; i < 100; ++i) deep_tree += std::string("\x01\x01\x01n", 4);
  std::string long_siblings = testing::U16(7102);
  // The fifth byte, 0, says that the node has no children, so the next node is its sibling and the
  // depth stays the same over 5000 nodes. The single 0 added afterwards ends the run.
  for (int i = 0; i < 5000; ++i) long_siblings += std::string("\x01\x01\x01n\x00", 5);
  long_siblings += std::string(1, '\0');
  // The card's title claims 0x3D, that is 61 characters, and 136 follow. The title does not run
  // out of bytes, so the length itself has to be refused.
  const Case cases[] = {
      {"a menu item mark other than 0xFF", MenuHead() + "\x7F"},
      {"submenus nested past the menu depth", deep_menu},
      {"outline nodes nested without end", deep_tree},
      {"an outline node mark other than 0 or 1", testing::U16(7102) + "\x02"},
      {"a card title longer than its field",
       testing::U16(12001) + testing::U16(1) + "\x3D" + std::string(136, 'x')},
  };
  for (const Case& c : cases) {
    const DumpResult dump = Dump(c.bytes);
    // The code matters, not just the failure. Both nested records also end early, so a reader
    // without a depth limit would run on to the end of the bytes and report a truncation instead
    // of corrupt data.
    EXPECT_EQ(dump.status.code(), streams::StatusCode::kCorrupt) << c.what << "\n" << dump.text;
  }
  // A long run of siblings is no nesting: it reads to the end.
  EXPECT_TRUE(Dump(long_siblings).status.ok());
}

// What the framework's loader makes of a record: the program's judge of stored views.
streams::Status LoadStatus(const std::string& bytes) {
  // The stream needs the registry before ReadObject, which looks up the loader for a type id
  // there. The object read is dropped; the verdict is the status left in the stream.
  streams::TypeRegistry registry;
  EXPECT_TRUE(ui::RegisterCoreTypes(registry).ok());
  EXPECT_TRUE(ui::RegisterControlTypes(registry).ok());
  EXPECT_TRUE(ui::RegisterListTypes(registry).ok());
  streams::MemoryStream in(streams::Borrowed{bytes});
  in.set_registry(registry);
  (void)in.ReadObject();
  return in.status();
}

// Takes a dialog that both readers accept, overwrites one reference at a time and expects the dump
// and the framework's loader to refuse the same bytes. This keeps the dump from calling a view
// good that the program could not load.
TEST(ViewDumps, FailOnTheReferencesTheLoaderRefuses) {
  const std::string good = testing::CompileToBytes(testing::kLabelledDialog);
  ASSERT_FALSE(good.empty());
  ASSERT_TRUE(Dump(good).status.ok()) << Dump(good).text;
  // The untouched dialog has to pass both readers first; otherwise a failure below would say
  // nothing about the changed reference.
  ASSERT_TRUE(LoadStatus(good).ok());
  // Stream order: [1] the label, [2] the input line, [3] the frame. The subview count stands
  // after the type id and the view fields; the label's link after its own view fields and text.
  const std::size_t count = 2 + 22;
  // From the count at 24: the count itself 2, the label's type id 2, its view fields 22, and its
  // text 7, which is a length byte and the six characters of "~N~ame". That makes 57.
  const std::size_t link = count + 2 + 2 + 22 + 7;
  // The title is a length byte and one letter. The offsets of the dialog's last fields are counted
  // back from here: frame 2, palette 2, number 2, zoom 8, flags 1 and current 2 bytes, so current
  // starts at end - 17.
  const std::size_t end = good.size() - 2;  // the title "D"
  struct Case {
    const char* what;
    std::size_t offset;
    unsigned value;
    std::string message;
  };
  // The dialog has three subviews, so 4, 5 and 9 point past them. With the count written as 1, the
  // label's untouched link to [2] becomes the bad one. Reference 2 is within range but names the
  // input line, type 11, where a frame is needed.
  const Case cases[] = {
      {"a count written as 1", count, 1, "[1] link [2] is past the group's 1 subview"},
      {"a link past the subviews", link, 9, "[1] link [9] is past the group's 3 subviews"},
      {"a current subview past them", end - 17, 4, "current [4] is past the group's 3 subviews"},
      {"a frame past them", end - 2, 5, "frame [5] is past the group's 3 subviews"},
      {"a frame that is no frame", end - 2, 2, "frame [2] is type 11, not a frame (type 2)"},
      {"a palette the window lacks", end - 4, 3, "window palette 3"},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // Two bytes replace two bytes, so the record keeps its length and the other offsets stay
    // valid. Each case starts from a new copy of the good record.
    bytes.replace(c.offset, 2, testing::U16(c.value));
    const DumpResult dump = Dump(bytes);
    EXPECT_FALSE(dump.status.ok()) << c.what << "\n" << dump.text;
    EXPECT_NE(dump.status.message().find(c.message), std::string::npos)
        << c.what << ": " << dump.status.ToString();
    EXPECT_FALSE(LoadStatus(bytes).ok()) << c.what;
  }
  // A program dialog's extra reference to a view its loader does not take there, or past the
  // subviews.
  std::string pick = testing::CompileToBytes(
      "collection dialog type 7101 { bounds 0 0 40 10 extra { none line }\n"
      "  inputline type 2304 { name line bounds 2 2 20 3 maxlen 10 }\n"
      "  button { bounds 2 4 10 6 title \"b\" command 10 }\n"
      "}\n");
  // Subviews are stored in the reverse of the script's order: [1] is the button, [2] the input
  // line and [3] the frame the script does not mention. The extra references come last in the
  // record, so `line` fills its final two bytes.
  ASSERT_TRUE(Dump(pick).status.ok()) << Dump(pick).status.ToString();
  pick.replace(pick.size() - 2, 2, testing::U16(1));  // [1], the button
  EXPECT_EQ(Dump(pick).status.ToString(),
            "Wrong type: the input line [1] is type 12, which the topic pick dialog does not take "
            "there");
  // 4 is the first number past the three subviews, the nearest value that must fail for its range
  // instead of its type.
  pick.replace(pick.size() - 2, 2, testing::U16(4));
  EXPECT_NE(Dump(pick).status.message().find("the input line [4] is past the group's 3 subviews"),
            std::string::npos)
      << Dump(pick).status.ToString();

  // A lone label's link has no group to point into; the loader ignores it, and so does the dump.
  const std::string label =
      testing::CompileToBytes("collection label { bounds 0 0 10 1 text \"x\" }");
  std::string lone = label;
  // The link is the last field of a label, so these two bytes are the link and nothing else
  // changes.
  lone.replace(lone.size() - 2, 2, testing::U16(7));
  EXPECT_TRUE(Dump(lone).status.ok());
  EXPECT_TRUE(LoadStatus(lone).ok());
}

TEST(ViewDumps, AGroupStopsAtASubviewOfUnknownType) {
  // A group of two: a subview of type 900, then one nobody can locate.
  const std::string bytes =
      testing::U16(6) + std::string(22, '\0') + testing::U16(2) + testing::U16(900) + "xyz";
  // Records carry no length of their own, so after a type the dump does not know it cannot tell
  // where the next subview starts. It names type 900, leaves "xyz" undecoded and counts the rest:
  // two subviews less the one named is 1.
  const DumpResult dump = Dump(bytes);
  // An unknown type is no damage, so the status stays ok even though the dump stops before the end
  // of the group.
  EXPECT_TRUE(dump.status.ok()) << dump.status.ToString();
  EXPECT_NE(dump.text.find("  [1]: type 900, unknown to vantres"), std::string::npos) << dump.text;
  EXPECT_NE(dump.text.find("(1 more subviews cannot be located"), std::string::npos) << dump.text;
}

}  // namespace
}  // namespace vantres
