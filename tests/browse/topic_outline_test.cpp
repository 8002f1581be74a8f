// The topic outline, the topic pick dialog, the topic tree and the topic list: picking topics
// into the dialog's input line, the broadcasts they answer and send, and their stored forms.
#include "browse/topic_outline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browse/topic_list_view.h"
#include "browse/topic_pick_dialog.h"
#include "browse/topic_tree.h"
#include "platform/streams/string_collection.h"
#include "platform/ui/input_line.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/platform/ui/lists/list_fixture.h"

namespace browse {
namespace {

using ui::testing::ScriptedProgram;

// History (closed: Ancient, Modern) followed by Science.
std::unique_ptr<ui::OutlineNode> Topics() {
  // The false argument leaves History closed, so the outline starts with two visible lines,
  // History and Science; opening it makes four. Children hang on child and siblings on next, so
  // the returned root owns the whole tree.
  auto history = std::make_unique<ui::OutlineNode>("History", false);
  history->child = std::make_unique<ui::OutlineNode>("Ancient");
  history->child->next = std::make_unique<ui::OutlineNode>("Modern");
  history->next = std::make_unique<ui::OutlineNode>("Science");
  return history;
}

// A pick dialog at (10, 4): the outline at (2, 2) (screen 12, 6), 30 x 5; the input line below.
struct PickDialog {
  // The dialog owns both views once they are inserted; outline and input are plain pointers into
  // it and hold only as long as this struct does.
  explicit PickDialog(int max_length = 255) : dialog(ui::Rect(10, 4, 60, 16), "Topics") {
    outline = dialog.Insert(
        std::make_unique<TopicOutline>(ui::Rect(2, 2, 32, 7), nullptr, nullptr, Topics()));
    input = dialog.Insert(std::make_unique<ui::InputLine>(ui::Rect(2, 8, 40, 9), max_length));
    // Inserting the views does not tell the dialog which one supplies topics and which one
    // receives them, so both are named here. The outline is then selected so that the scripted
    // keys go to it and not to the input line.
    dialog.SetViews(outline, input);
    outline->Select();
  }
  TopicPickDialog dialog;
  TopicOutline* outline;
  ui::InputLine* input;
};

TEST(TopicPickDialog, EnterAppendsTheFocusedTopicAndASemicolonEachTime) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  PickDialog d;
  // Down moves the focus from History to Science, two Enters pick it twice, Up goes back and the
  // last Enter picks History. No scripted key closes the dialog, so an Enter reaching a default
  // button would show up as a different end command.
  screen.PushKey(ui::kKeyDown);
  screen.PushKey(ui::kKeyEnter);
  screen.PushKey(ui::kKeyEnter);
  screen.PushKey(ui::kKeyUp);
  screen.PushKey(ui::kKeyEnter);
  std::uint16_t ended = program.ExecuteDialog(&d.dialog);
  EXPECT_EQ(d.input->text(), "Science;Science;History;");
  // Enter picked a topic each time rather than ending the dialog.
  EXPECT_EQ(ended, ui::kCmCancel);
}

TEST(TopicPickDialog, DoubleClickPicksTheTopicUnderTheMouseAndPlusOpensABranch) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  PickDialog d;
  screen.PushKey(ui::MakeKey(0x0D, '+'));  // History opens: Ancient and Modern show
  // The outline's first cell is at column 10 + 2 = 12 and row 4 + 2 = 6. Row 6 + 2 is its third
  // line, which exists only once the plus has opened History: History, Ancient, Modern. The key
  // must therefore be queued before the click.
  screen.DoubleClick(12 + 8, 6 + 2);       // Modern
  program.ExecuteDialog(&d.dialog);
  EXPECT_EQ(d.input->text(), "Modern;");
  EXPECT_TRUE(d.outline->root()->expanded);
}

TEST(TopicPickDialog, TheTextIsCutTo255AndToTheInputLinesLength) {
  PickDialog d;
  // Adding "Science;" to 250 characters would give 258. The cut at 255 leaves room for five, so
  // "Scien" stays and the semicolon is lost too.
  d.input->SetText(std::string(250, 'x'));
  std::string topic = "Science";
  // The broadcast carries a pointer to the string, so topic must outlive the HandleEvent call.
  ui::Event picked = ui::Event::Broadcast(kCmTopicPicked, &topic);
  d.dialog.HandleEvent(picked);
  // The dialog clears the event even though the topic did not fit whole.
  EXPECT_EQ(picked.what, ui::kEvNothing);
  EXPECT_EQ(d.input->text(), std::string(250, 'x') + "Scien");

  // With a limit of 10 the first pick takes eight characters, "Science;", and the second has room
  // for just "Sc". A second event is built because a handled one has been cleared and cannot be
  // sent again.
  PickDialog short_line(10);
  ui::Event again = ui::Event::Broadcast(kCmTopicPicked, &topic);
  short_line.dialog.HandleEvent(again);
  ui::Event third = ui::Event::Broadcast(kCmTopicPicked, &topic);
  short_line.dialog.HandleEvent(third);
  EXPECT_EQ(short_line.input->text(), "Science;Sc");
}

TEST(TopicOutline, AnswersItsQueryAndPicksOnlyWithATree) {
  PickDialog d;
  // Message returns the view that claimed the broadcast, which is how a sender finds the outline
  // without holding a pointer to it.
  EXPECT_EQ(ui::Message(&d.dialog, ui::kEvBroadcast, kCmFindTopicOutline), d.outline);

  // Without a tree it neither answers nor picks; Enter goes on to the dialog (its default button).
  d.outline->SetRoot(nullptr);
  EXPECT_EQ(ui::Message(&d.dialog, ui::kEvBroadcast, kCmFindTopicOutline), nullptr);
  // The key is given straight to the outline, past the dialog, so what is left in the event shows
  // what the outline itself did with it. Still being a key down event means that it was passed on.
  ui::Event enter = ui::Event::Key(ui::kKeyEnter);
  d.outline->HandleEvent(enter);
  EXPECT_EQ(enter.what, ui::kEvKeyDown);
  EXPECT_EQ(d.input->text(), "");
}

TEST(TopicOutline, DrawsWithTheListColoursOfItsDialog) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  PickDialog d;
  std::uint8_t normal = 0, focused = 0, list_normal = 0, list_focused = 0;
  // The callback runs during ExecuteDialog, while the outline is on the screen; it stores the
  // attributes in the locals for the checks that follow. The flush comes first so that the cells
  // read are up to date.
  program.Then([&] {
    program.Flush();
    // Row 6 holds the first line, History, which has the focus at the start; row 7 holds Science,
    // drawn in the normal colour.
    focused = screen.CellAt(12 + 3, 6).attr;
    normal = screen.CellAt(12 + 3, 7).attr;
    // The list entries of the dialog's palette, as a list viewer there maps them.
    list_normal = d.dialog.MapColor(26);
    list_focused = d.dialog.MapColor(27);
  });
  program.ExecuteDialog(&d.dialog);
  EXPECT_EQ(normal, list_normal);
  EXPECT_EQ(focused, list_focused);
}

// Remembers what topic lists report.
class PickRecorder : public ui::View {
 public:
  // Empty bounds keep the recorder off the screen, and the mask lets broadcasts in.
  PickRecorder() : View(ui::Rect(0, 0, 0, 0)) { SetEventMask(ui::kEvBroadcast); }
  void HandleEvent(ui::Event& event) override {
    if (event.what == ui::kEvBroadcast && event.message.command == kCmTopicListPicked) {
      // The cast relies on the sender putting its list viewer into info_ptr with this command. The
      // focused index is read at once, so later moves don't change what was recorded.
      picked.push_back(static_cast<ui::ListViewer*>(event.message.info_ptr)->focused());
    }
  }
  std::vector<int> picked;
};

TEST(TopicList, EnterAndDoubleClickReportTheFocusedItemToTheOwner) {
  ui::TestScreen screen(80, 25);
  ScriptedProgram program(screen);
  ui::Dialog dialog(ui::Rect(10, 4, 50, 16), "List");
  auto* recorder = dialog.Insert(std::make_unique<PickRecorder>());
  auto* list = dialog.Insert(std::make_unique<TopicList>(ui::Rect(2, 2, 22, 7), 1, nullptr));
  auto texts = std::make_unique<streams::StringCollection>();
  // The strings go in already in alphabetical order, so their indexes are 0, 1 and 2 in the order
  // written here.
  for (const char* t : {"one", "three", "two"}) (void)texts->Insert(std::string(t));
  list->NewList(std::move(texts));
  // Down moves from item 0 to 1 and Enter reports 1. The double click lands on the third row, so
  // the focus must move to item 2 before the report goes out, or 1 would be recorded twice.
  screen.PushKey(ui::kKeyDown);
  screen.PushKey(ui::kKeyEnter);
  screen.DoubleClick(12 + 2, 6 + 2);
  program.ExecuteDialog(&dialog);
  EXPECT_EQ(recorder->picked, (std::vector<int>{1, 2}));

  // An empty list reports nothing and leaves Enter to the dialog.
  list->NewList(nullptr);
  ui::Event enter = ui::Event::Key(ui::kKeyEnter);
  list->HandleEvent(enter);
  EXPECT_EQ(enter.what, ui::kEvKeyDown);
}

class StoredTopicTypes : public ::testing::Test {
 protected:
  // A constructor cannot use ASSERT, which returns from the function, so a failed registration is
  // reported with EXPECT. types_ is already built when this body runs.
  StoredTopicTypes() { EXPECT_TRUE(RegisterTopicOutlineTypes(types_.registry()).ok()); }
  std::string Store(const streams::Streamable& object) { return types_.Store(object); }
  template <typename T>
  std::unique_ptr<T> Load(const std::string& bytes, streams::Status* status = nullptr) {
    return types_.Load<T>(bytes, status);
  }
  ui::testing::FrameworkRegistry types_;
};

TEST_F(StoredTopicTypes, RegisteringTwiceIsRefused) {
  // The fixture's constructor has registered the types once, so this call is the second one.
  EXPECT_EQ(RegisterTopicOutlineTypes(types_.registry()).code(),
            streams::StatusCode::kDuplicateType);
  for (std::uint16_t id : {7100, 7101, 7102, 7103})
    EXPECT_TRUE(types_.registry().Contains(id)) << id;
}

TEST_F(StoredTopicTypes, ATreeWithNoRootIsTheSingleByteZero) {
  // The first two bytes are the type id, low byte first: 0x1BBE is 7102. The length is passed
  // because the text holds a zero byte, at which a plain literal would end.
  EXPECT_EQ(Store(TopicTree()), std::string("\xBE\x1B\x00", 3));
  std::unique_ptr<TopicTree> empty = Load<TopicTree>(std::string("\xBE\x1B\x00", 3));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->root(), nullptr);

  const std::string bytes = Store(TopicTree(Topics()));
  // A node is a 1, its expanded flag, the length and text, then its child and its next sibling,
  // with 0 for a missing one. So Ancient and Modern come before Science, and History's flag is 0.
  // The literal is broken before "Ancient" because its A would be read as part of the hex escape.
  EXPECT_EQ(bytes, std::string("\xBE\x1B", 2) + std::string("\x01\x00\x07History"
                                                            "\x01\x01\x07"
                                                            "Ancient\x00"
                                                            "\x01\x01\x06Modern\x00\x00"
                                                            "\x01\x01\x07Science\x00\x00",
                                                            44));
  std::unique_ptr<TopicTree> tree = Load<TopicTree>(bytes);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Store(*tree), bytes);
  streams::Status status;
  // The byte dropped is the 0 for Science's missing sibling. The names are all still there, but an
  // unfinished tree must give null and a failed status rather than a partial tree.
  EXPECT_EQ(Load<TopicTree>(bytes.substr(0, bytes.size() - 1), &status), nullptr);
  EXPECT_FALSE(status.ok());
}

TEST_F(StoredTopicTypes, StoredPickDialogKnowsItsViewsAndPicksAgain) {
  PickDialog d;
  d.input->SetText("History;");
  const std::string bytes = Store(d.dialog);
  streams::Status status;
  std::unique_ptr<TopicPickDialog> back = Load<TopicPickDialog>(bytes, &status);
  ASSERT_NE(back, nullptr) << status.ToString();
  auto* outline = dynamic_cast<TopicOutline*>(back->topic_view());
  ASSERT_NE(outline, nullptr);
  ASSERT_NE(back->input_line(), nullptr);
  // The loaded views are new objects, so their positions in the dialog are compared instead of
  // their addresses.
  EXPECT_EQ(back->IndexOf(outline), d.dialog.IndexOf(d.outline));
  EXPECT_EQ(back->IndexOf(back->input_line()), d.dialog.IndexOf(d.input));
  ASSERT_NE(outline->root(), nullptr);
  EXPECT_EQ(outline->root()->text, "History");
  EXPECT_EQ(Store(*back), bytes);

  std::string topic = "Science";
  ui::Event picked = ui::Event::Broadcast(kCmTopicPicked, &topic);
  back->HandleEvent(picked);
  EXPECT_EQ(back->input_line()->text(), "History;Science;");
}

TEST_F(StoredTopicTypes, AnInputLineReferenceToAnotherViewIsRefused) {
  PickDialog d;
  // The reference to the input line is stored at the end of the dialog's bytes, so the test can
  // overwrite it there. The index put in belongs to a real view, so the load has to fail on the
  // view's type and not on its range.
  d.dialog.SetViews(d.outline, nullptr);
  std::string bytes = Store(d.dialog);
  // Point the input line reference at the outline.
  bytes[bytes.size() - 2] = static_cast<char>(d.dialog.IndexOf(d.outline));
  streams::Status status;
  EXPECT_EQ(Load<TopicPickDialog>(bytes, &status), nullptr);
  EXPECT_EQ(status.code(), streams::StatusCode::kWrongType);
}

TEST_F(StoredTopicTypes, TopicListAndOutlineStoreAsTheirBases) {
  TopicList list(ui::Rect(0, 0, 20, 5), 2, nullptr);
  ui::ListBox box(ui::Rect(0, 0, 20, 5), 2, nullptr);
  // The first two bytes, the type id, are skipped since they differ; everything after them must be
  // equal.
  EXPECT_EQ(Store(list).substr(2), Store(box).substr(2));
  EXPECT_EQ(Store(list).substr(0, 2), std::string("\xBF\x1B", 2));
  std::unique_ptr<TopicList> list_back = Load<TopicList>(Store(list));
  ASSERT_NE(list_back, nullptr);

  TopicOutline outline(ui::Rect(0, 0, 20, 5), nullptr, nullptr, Topics());
  ui::Outline plain(ui::Rect(0, 0, 20, 5), nullptr, nullptr, Topics());
  EXPECT_EQ(Store(outline).substr(2), Store(plain).substr(2));
  std::unique_ptr<TopicOutline> outline_back = Load<TopicOutline>(Store(outline));
  ASSERT_NE(outline_back, nullptr);
  // Two lines, because the closed state of History was stored as well.
  EXPECT_EQ(outline_back->LineCount(), 2);
}

}  // namespace
}  // namespace browse
