// The small shared views of the card and text layer: the wait indicator and window, the status
// text line, the layout button, the plain input line, and the field description record, with
// their stored forms and registration.
#include <gtest/gtest.h>

#include <string>

#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "platform/ui/static_text.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "widgets/field_description.h"
#include "widgets/layout_button.h"
#include "widgets/plain_input_line.h"
#include "widgets/registrations.h"
#include "widgets/status_text_line.h"
#include "widgets/wait_indicator.h"
#include "widgets/wait_window.h"

namespace widgets {
namespace {

using namespace streams::literals;
using ui::testing::ScriptedProgram;

// Serialises one object as the tests below expect it: two bytes of type id, low byte first, then
// the body. A failed write is reported but does not stop the test, so the bytes returned may then
// be incomplete.
std::string Stored(const streams::Streamable& object) {
  streams::MemoryStream out;
  out.WriteObject(object);
  EXPECT_TRUE(out.ok()) << out.status().ToString();
  return std::string(out.data());
}

template <typename T>
std::unique_ptr<T> Read(const std::string& bytes, streams::Status* status = nullptr) {
  // A static in a template exists once for each T, so each type read gets its own registry, filled
  // on the first call. Registering again in the same registry would fail with kDuplicateType. The
  // registry is not deleted, so it stays valid until the process ends.
  static streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry;
    EXPECT_TRUE(RegisterSmallTypes(*r).ok());
    return r;
  }();
  streams::MemoryStream in(streams::Borrowed{bytes});
  in.set_registry(*registry);
  auto object = in.ReadObjectAs<T>();
  if (status != nullptr) *status = in.status();
  return object;
}

// The width is the larger of 40 and the length plus 4: 36 characters still give 40, 37 give 41.
TEST(WaitWindow, IsFortyWideOrTheMessagePlusFourAndCentresTheMessageOnRowThree) {
  struct Case {
    std::size_t length;
    int width;
  } cases[] = {{10, 40}, {36, 40}, {37, 41}, {50, 54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    WaitWindow window(std::string(c.length, 'm'));
    EXPECT_EQ(window.size(), (ui::Point{c.width, WaitWindow::kHeight}));
    EXPECT_EQ(window.title(), "Wait please...");
    EXPECT_EQ(window.flags(), 0);
    EXPECT_NE(window.options() & ui::kOfCentered, 0);
    // Without this flag a window holding no static text would pass, as the check in the loop would
    // not run.
    bool found = false;
    for (ui::View* v : window.Subviews()) {
      if (auto* text = dynamic_cast<ui::StaticText*>(v)) {
        found = true;
        // Both halves are rounded down before the subtraction. For 37 characters in 41 columns: 20
        // - 18 - 1 = 1, so the text covers columns 1 to 37; for 10 in 40: 20 - 5 - 1 = 14.
        const int left = c.width / 2 - static_cast<int>(c.length) / 2 - 1;
        EXPECT_EQ(text->GetBounds(), ui::Rect(left, 3, left + static_cast<int>(c.length), 4));
      }
    }
    EXPECT_TRUE(found);
  }
}

class SmallViewScreenTest : public ::testing::Test {
 protected:
  ui::TestScreen screen_{80, 25};
};

TEST_F(SmallViewScreenTest, TheWaitIndicatorSaysWaitAtItsLeftEdgeInOneColour) {
  ScriptedProgram program(screen_);
  auto* indicator = program.Insert(std::make_unique<WaitIndicator>(ui::Rect(10, 5, 22, 6)));
  program.Then([&] {
    EXPECT_EQ(screen_.TextCp866(5).substr(10, 12), " Wait       ");
    const std::uint8_t attr = indicator->MapColor(1);
    for (int x = 10; x < 22; ++x) EXPECT_EQ(screen_.CellAt(x, 5).attr, attr) << x;
  });
  program.RunScript();
}

TEST_F(SmallViewScreenTest, TheStatusTextLineTakesItsTextFromBroadcast4012) {
  ScriptedProgram program(screen_);
  auto* line = program.Insert(std::make_unique<StatusTextLine>(ui::Rect(0, 5, 30, 6), "start"));
  // Split in two because a hexadecimal escape takes in every hex digit after it; joined, the 1 and
  // 2 would become part of the escape. The byte 3 in front asks for centring and is not shown.
  const std::string marked =
      "\x03"
      "12 marked";
  const std::string empty;
  program.Then([&] {
    EXPECT_EQ(screen_.TextCp866(5).substr(0, 5), "start");
    EXPECT_EQ(screen_.CellAt(0, 5).attr, StatusTextLine::kAttribute);
    // Message must return the line itself, the sign that it took the event.
    EXPECT_EQ(ui::Message(&program, ui::kEvBroadcast, kCmSetStatusText,
                          const_cast<std::string*>(&marked)),
              line);
  });
  program.Then([&] {
    // Centred in 30 columns: (30 - 9) / 2.
    EXPECT_EQ(screen_.TextCp866(5).substr(0, 20), std::string(10, ' ') + "12 marked ");
    EXPECT_EQ(screen_.CellAt(29, 5).attr, StatusTextLine::kAttribute);
    // An empty text must wipe the row, including what the centred text left in the middle.
    ui::Message(&program, ui::kEvBroadcast, kCmSetStatusText, const_cast<std::string*>(&empty));
  });
  program.Then([&] { EXPECT_EQ(screen_.TextCp866(5).substr(0, 30), std::string(30, ' ')); });
  program.RunScript();
}

// Each case runs the dialog until a command ends it: kCmYes shows that the letter pressed the
// layout button, kCmCancel that it did not and the next step's Escape closed the dialog.
TEST_F(SmallViewScreenTest, TheLayoutButtonAnswersToItsHotKeyInEitherLayout) {
  struct Case {
    std::string title;
    std::string typed;  // UTF-8
    bool pressed;
  } cases[] = {
      {"~p~rint", "р", true},  // Cyrillic р folds like the Latin p
      {"~p~rint", "p", true},
      {std::string("~П~ечать"_cp), "п", true},
      {std::string("~П~ечать"_cp), "q", false},
      {"Plain", "p", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScriptedProgram program(screen_);
    ui::Dialog dialog(ui::Rect(0, 0, 40, 10), "Test");
    // The focused button does not take letters, so they reach the others after it.
    dialog.Insert(std::make_unique<ui::Button>(ui::Rect(2, 2, 12, 4), "Other", ui::kCmNo, 0));
    dialog.Insert(std::make_unique<LayoutButton>(ui::Rect(14, 2, 26, 4), c.title, ui::kCmYes, 0));
    dialog.SelectNext(false);
    program.Then([&] { screen_.PushText(c.typed); });
    program.Then([&] { screen_.PushKey(ui::kKeyEsc); });
    EXPECT_EQ(program.ExecuteDialog(&dialog), c.pressed ? ui::kCmYes : ui::kCmCancel);
  }
}

TEST(LayoutButton, StoresAsAButtonUnderType2101AndFindsItsFoldedHotKey) {
  LayoutButton button(ui::Rect(1, 2, 11, 4), "~p~rint", 128, ui::kBfDefault);
  const std::string bytes = Stored(button);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x35\x08", 2));
  ui::Button plain(ui::Rect(1, 2, 11, 4), "~p~rint", 128, ui::kBfDefault);
  EXPECT_EQ(bytes.substr(2), Stored(plain).substr(2));
  auto loaded = Read<LayoutButton>(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->title(), "~p~rint");
  EXPECT_EQ(loaded->command(), 128);
  // The Latin p folds to 0x90, the code page 866 byte of the Cyrillic capital it resembles, while
  // П keeps its own byte 0x8F. A title without a marked letter, or with nothing after its tilde,
  // gives 0.
  EXPECT_EQ(FoldedHotKey("~p~rint"), 0x90);
  EXPECT_EQ(FoldedHotKey("~П~ечать"_cp), 0x8F);
  EXPECT_EQ(FoldedHotKey("none"), 0);
  EXPECT_EQ(FoldedHotKey("end~"), 0);
}

TEST_F(SmallViewScreenTest, ThePlainInputLineShowsAnEmptyTextWithoutASelection) {
  ScriptedProgram program(screen_);
  ui::Dialog dialog(ui::Rect(0, 0, 40, 10), "Test");
  auto* line = dialog.Insert(std::make_unique<PlainInputLine>(ui::Rect(2, 2, 30, 3), 20));
  auto* plain = dialog.Insert(std::make_unique<ui::InputLine>(ui::Rect(2, 4, 30, 5), 20));
  line->Select();
  // SetData takes a length byte followed by room for the 20 characters of the line's limit, 21
  // bytes in all.
  const std::uint8_t empty[21] = {0};
  std::uint8_t text[21] = {3, 'a', 'b', 'c'};
  line->SetData(text);
  EXPECT_EQ(line->text(), "abc");
  // Emptying a selected line after it held text is the case at issue: both ends of the selection
  // must fall back to 0.
  line->SetData(empty);
  EXPECT_EQ(line->text(), "");
  EXPECT_EQ(line->sel_start(), 0);
  EXPECT_EQ(line->sel_end(), 0);
  plain->SetData(text);
  EXPECT_EQ(plain->text(), "abc");

  const std::string bytes = Stored(*line);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x36\x08", 2));
  auto loaded = Read<PlainInputLine>(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->max_length(), 20);
}

TEST(FieldDescription, StoresNumberNameTypeSubtypeAndLengthIn39Bytes) {
  FieldDescription field(3, "Title", 'A', 0, 60);
  const std::string bytes = Stored(field);
  // The two id bytes, then 39 of body: number 2, name 33 (a length byte and 32 characters), type
  // 1, subtype 1, length 2.
  ASSERT_EQ(bytes.size(), 2u + 39u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x41\x08\x03\x00", 4));
  EXPECT_EQ(bytes.substr(4, 6), std::string("\x05Title"));
  // Title fills 5 of the 32 name bytes; the other 27 are zeros.
  EXPECT_EQ(bytes.substr(10, 27), std::string(27, '\0'));
  EXPECT_EQ(bytes.substr(37), std::string("A\x00\x3C\x00", 4));
  auto loaded = Read<FieldDescription>(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->number(), 3);
  EXPECT_EQ(loaded->name(), "Title");
  EXPECT_EQ(loaded->type(), 'A');
  EXPECT_EQ(loaded->length(), 60);
  // A name longer than its 32 bytes is cut when made.
  EXPECT_EQ(FieldDescription(1, std::string(40, 'n'), 0, 0, 0).name().size(), 32u);
}

TEST(FieldDescription, DamagedOrShortRecordsDoNotLoad) {
  const std::string good = Stored(FieldDescription(1, "Name", 'N', 0, 2));
  // Starts at 2 so that the type id is whole and each failure comes from a body cut short, up to
  // the case of one missing byte.
  for (std::size_t length = 2; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    streams::Status status;
    EXPECT_EQ(Read<FieldDescription>(good.substr(0, length), &status), nullptr);
    EXPECT_FALSE(status.ok());
  }
  std::string long_name = good;
  // Offset 4 is the name's length byte, after the id and the number; 33 is one more than the name
  // can hold.
  long_name[4] = 33;
  streams::Status status;
  EXPECT_EQ(Read<FieldDescription>(long_name, &status), nullptr);
  EXPECT_EQ(status.code(), streams::StatusCode::kBadLength);
}

TEST(SmallTypes, RegisterOnceAndRefuseASecondTime) {
  streams::TypeRegistry registry;
  ASSERT_TRUE(RegisterSmallTypes(registry).ok());
  for (std::uint16_t id : {2101, 2102, 10000, 2113}) EXPECT_TRUE(registry.Contains(id)) << id;
  EXPECT_EQ(RegisterSmallTypes(registry).code(), streams::StatusCode::kDuplicateType);
}

}  // namespace
}  // namespace widgets
