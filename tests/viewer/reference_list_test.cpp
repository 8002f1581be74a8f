// References in "infto" on a real database, the sorted list of referrers, and the reference list
// run headless: the empty-list box, the window, choosing an item, reopening and ending.
#include "viewer/reference_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/ui/commands.h"
#include "platform/ui/desktop.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/tables/test_support.h"

namespace viewer {
namespace {

using namespace streams::literals;
using ui::testing::ScriptedProgram;

// The neighbours 99, 101 and 102 serve as other targets, so a key range read one step too far on
// either side would show up in the results.
constexpr model::ArticleNo kTarget = 100;

// A view on the desktop that hears the go-to broadcast, as the article view does.
class GoToListener : public ui::View {
 public:
  // The broadcast bit is added to the base view's own mask, so go-to broadcasts reach HandleEvent
  // and the other event classes stay as they were.
  GoToListener() : ui::View(ui::Rect(0, 0, 1, 1)) { SetEventMask(event_mask() | ui::kEvBroadcast); }
  void HandleEvent(ui::Event& event) override {
    // The pointer is tested last but before the dereference. The sender must point it at a 32-bit
    // article number, because the cast below cannot check that.
    if (event.what == ui::kEvBroadcast &&
        event.message.command == viewer::article_cm::kGoToArticle &&
        event.message.info_ptr != nullptr) {
      // The number is copied out at once, so what was heard does not depend on the sender's
      // storage after the broadcast.
      heard.push_back(*static_cast<const std::int32_t*>(event.message.info_ptr));
      ClearEvent(event);
    }
  }
  std::vector<model::ArticleNo> heard;
};

class ReferenceListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper leaves only that helper. The wrapper makes such a failure
    // stop SetUp as well, before a station is opened on missing tables.
    ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir_.path()));
    ASSERT_EQ(station_.Open(tables::testing::LocalSettings(), dir_.path()), tables::code::kOk);
    infto_ = station_.OpenCursor("infto");
    texts_ = station_.OpenCursor("texts");
  }

  void AddText(model::ArticleNo article, const std::string& title) {
    // This is the cursor's own record, used again by each call. It is cleared first so that no
    // field of the previous row is carried into the next Append.
    tables::Record& r = texts_->record();
    r.Clear();
    ASSERT_EQ(r.PutInt32(1, article), tables::code::kOk);
    ASSERT_EQ(r.PutInt32(2, 0), tables::code::kOk);
    ASSERT_EQ(r.PutInt32(3, 0), tables::code::kOk);
    ASSERT_EQ(r.PutInt32(4, 0), tables::code::kOk);
    ASSERT_EQ(r.PutText(5, title), tables::code::kOk);
    ASSERT_EQ(texts_->Append(), tables::code::kOk);
  }

  // Every (target, referring, title) of "infto" in key order.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    // The begin position lies before the first row, so Next has to run before each ReadCurrent.
    // The walk moves the same cursor the tests hand to the model functions.
    EXPECT_EQ(infto_->GoToBegin(), tables::code::kOk);
    while (infto_->Next() == tables::code::kOk) {
      EXPECT_EQ(infto_->ReadCurrent(), tables::code::kOk);
      std::int32_t target = 0, referring = 0;
      std::string title;
      bool blank = false;
      EXPECT_EQ(infto_->record().GetInt32(1, &target, &blank), tables::code::kOk);
      EXPECT_EQ(infto_->record().GetInt32(2, &referring, &blank), tables::code::kOk);
      EXPECT_EQ(infto_->record().GetText(3, &title, &blank), tables::code::kOk);
      rows.push_back(std::to_string(target) + " " + std::to_string(referring) + " " + title);
    }
    return rows;
  }

  tables::testing::TempDir dir_;
  tables::testing::Station station_;
  std::unique_ptr<tables::Cursor> infto_;
  std::unique_ptr<tables::Cursor> texts_;
};

TEST_F(ReferenceListTest, AddAndRemoveChangeOnlyTheirOwnReference) {
  EXPECT_EQ(model::AddReference(*infto_, 7, "Seven", kTarget), tables::code::kOk);
  EXPECT_EQ(model::AddReference(*infto_, 8, "Eight", kTarget), tables::code::kOk);
  // Article 7 now refers to two targets, and target 100 has two referrers, so neither number alone
  // identifies a row.
  EXPECT_EQ(model::AddReference(*infto_, 7, "Seven", kTarget + 1), tables::code::kOk);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"100 7 Seven", "100 8 Eight", "101 7 Seven"}));
  // A reference that is not there: nothing changes, nothing is reported.
  model::RemoveReference(*infto_, 9, kTarget);
  // Both 8 and 101 occur in the table, but not together. A removal that matched on one half of the
  // key would take a row here.
  model::RemoveReference(*infto_, 8, kTarget + 1);
  EXPECT_EQ(Rows().size(), 3u);
  model::RemoveReference(*infto_, 7, kTarget);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"100 8 Eight", "101 7 Seven"}));
}

TEST_F(ReferenceListTest, CollectsReferrersByTitleWithEqualTitlesAdjacentAndUntitledFirst) {
  AddText(5, "Beta");
  AddText(6, "Alpha");
  AddText(7, "Beta");
  // In code page 866 the first letter is byte 9F hex, above the 62 hex of "b", so this title sorts
  // last when bytes are compared as unsigned values.
  AddText(8, std::string("Яблоко"_cp));
  AddText(9, "beta");
  // 4 is missing from "texts"; 50 refers to another article.
  for (model::ArticleNo referring : {4, 5, 6, 7, 8, 9}) {
    // The title stored with the reference is left blank, so the titles expected below can only
    // have come from "texts".
    EXPECT_EQ(model::AddReference(*infto_, referring, "", kTarget), tables::code::kOk);
  }
  // Rows directly after and directly before the target's group check both ends of the range that
  // is read.
  EXPECT_EQ(model::AddReference(*infto_, 50, "", kTarget + 1), tables::code::kOk);
  EXPECT_EQ(model::AddReference(*infto_, 51, "", kTarget - 1), tables::code::kOk);

  const model::ReferenceItems items = model::CollectReferrers(*infto_, *texts_, kTarget);
  // Read in key order, each new item before its equal titles: 7 comes before 5. Byte order puts
  // capitals before small letters and Cyrillic after Latin.
  const std::vector<model::ReferenceItem> expected = {
      {"", 4}, {"Alpha", 6}, {"Beta", 7}, {"Beta", 5}, {"beta", 9}, {std::string("Яблоко"_cp), 8}};
  EXPECT_EQ(items.items(), expected);
}

TEST_F(ReferenceListTest, NothingReferringGivesAnEmptyList) {
  EXPECT_EQ(model::AddReference(*infto_, 3, "", kTarget + 1), tables::code::kOk);
  // Target 101 has a row and 100 has none, so the search lands on another article's row and must
  // reject it. Target 102 lies past the last row, so there it finds nothing at all.
  EXPECT_TRUE(model::CollectReferrers(*infto_, *texts_, kTarget).empty());
  EXPECT_TRUE(model::CollectReferrers(*infto_, *texts_, kTarget + 2).empty());
}

TEST_F(ReferenceListTest, InsertPutsANewItemBeforeItsEqualTitles) {
  model::ReferenceItems items;
  items.Insert({"b", 1});
  items.Insert({"a", 2});
  items.Insert({"b", 3});
  items.Insert({"c", 4});
  items.Insert({"b", 5});
  // Each "b" goes to the front of its group: after 1 and 3 the group reads 3, 1, and adding 5
  // makes it 5, 3, 1. "a" and "c" keep their places around it.
  EXPECT_EQ(items.items(),
            (std::vector<model::ReferenceItem>{{"a", 2}, {"b", 5}, {"b", 3}, {"b", 1}, {"c", 4}}));
}

class ReferenceWindowTest : public ReferenceListTest {
 protected:
  void SetUp() override {
    ReferenceListTest::SetUp();
    // The titles sort opposite to the article numbers: 6 is item 0 and 5 is item 1. A list left in
    // key order would therefore choose the wrong article.
    AddText(5, "Second referrer");
    AddText(6, "First referrer");
    ASSERT_EQ(model::AddReference(*infto_, 5, "", kTarget), tables::code::kOk);
    ASSERT_EQ(model::AddReference(*infto_, 6, "", kTarget), tables::code::kOk);
    listener_ = program_.desktop()->Insert(std::make_unique<GoToListener>());
  }

  // The reference list running now, or null.
  viewer::ReferenceList* Running() const {
    // Only the front view is looked at. The cast gives null when that is something else, such as
    // the listener or a message box.
    return dynamic_cast<viewer::ReferenceList*>(program_.desktop()->First());
  }
  void Show(model::ArticleNo article) {
    // The call is queued as a script step and returns only when the list or box has ended, so
    // later steps run while it is open and see shown_ still false. The article is captured by
    // value because the step runs after Show has returned.
    program_.Then([this, article] {
      viewer::ShowReferrers(*infto_, *texts_, article);
      shown_ = true;
    });
  }

  // The program is built on the screen, so the screen must be declared first; it is then also
  // destroyed last.
  ui::TestScreen screen_{80, 25};
  ScriptedProgram program_{screen_};
  // The desktop owns the listener; this pointer is only for reading what it heard.
  GoToListener* listener_ = nullptr;
  bool shown_ = false;
};

TEST_F(ReferenceWindowTest, AnArticleNothingRefersToShowsTheEmptyBoxAndNoWindow) {
  Show(kTarget + 1);
  program_.Then([&] {
    EXPECT_NE(screen_.Dump().find("Список ссылок пуст."), std::string::npos) << screen_.Dump();
    // The box has no buttons, so the Esc pushed below is what ends it.
    EXPECT_EQ(screen_.Dump().find("Cancel"), std::string::npos);
    EXPECT_EQ(screen_.Dump().find("OK"), std::string::npos);
    EXPECT_EQ(Running(), nullptr);
    screen_.PushKey(ui::kKeyEsc);
  });
  // A pushed key is handled only after the step that pushed it has returned, so its effect is
  // checked in a step of its own.
  program_.Then([&] { EXPECT_TRUE(shown_); });
  program_.RunScript();
  EXPECT_TRUE(listener_->heard.empty());
}

TEST_F(ReferenceWindowTest, ShowsTheTitlesCentredAndEnterGoesToTheFocusedArticle) {
  Show(kTarget);
  program_.Then([&] {
    viewer::ReferenceList* list = Running();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->article(), kTarget);
    EXPECT_EQ(list->GetBounds().Size(), viewer::ReferenceList::kSize);
    // The window is 12 rows high. Integer division puts an odd spare row below it: a desktop of 23
    // rows would leave 5 above and 6 below.
    EXPECT_EQ(list->GetBounds().a.y, (program_.desktop()->size().y - 12) / 2);
    EXPECT_EQ(list->title(), "");
    // Right and bottom edges are exclusive: the list covers columns 1 to 77 and rows 1 to 10, and
    // the scroll bar starts at column 78, so the two do not overlap.
    EXPECT_EQ(list->list()->GetBounds(), ui::Rect(1, 1, 78, 11));
    ASSERT_NE(list->list()->v_scroll_bar(), nullptr);
    EXPECT_EQ(list->list()->v_scroll_bar()->GetBounds(), ui::Rect(78, 1, 79, 11));
    const int top = list->MakeGlobal({0, 1}).y;
    EXPECT_NE(screen_.TextCp866(top).find("First referrer"), std::string::npos);
    EXPECT_NE(screen_.TextCp866(top + 1).find("Second referrer"), std::string::npos);
    // Focus starts on item 0, article 6. Down moves it to item 1, so Enter must broadcast article
    // 5.
    screen_.PushKey(ui::kKeyDown);
    screen_.PushKey(ui::kKeyEnter);
  });
  program_.Then([&] {
    EXPECT_TRUE(shown_);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(listener_->heard, std::vector<model::ArticleNo>{5});
  });
  program_.RunScript();
}

TEST_F(ReferenceWindowTest, ADoubleClickChoosesTheItemUnderTheMouse) {
  Show(kTarget);
  program_.Then([&] {
    // The point is relative to the list, not the window, so row 1 is the second item, article 5.
    const ui::Point second = Running()->list()->MakeGlobal({3, 1});
    screen_.DoubleClick(second.x, second.y);
  });
  program_.Then([&] {
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(listener_->heard, std::vector<model::ArticleNo>{5});
  });
  program_.RunScript();
}

TEST_F(ReferenceWindowTest, Command3095OpensTheListAgainAtItsFirstItemAnd4001EndsIt) {
  Show(kTarget);
  // Declared outside the steps because two of them share it by reference. After the reopening only
  // Running() is asked, as the first window need not exist any more.
  viewer::ReferenceList* first = nullptr;
  program_.Then([&] {
    first = Running();
    ASSERT_NE(first, nullptr);
    screen_.PushKey(ui::kKeyDown);
  });
  program_.Then([&] {
    EXPECT_EQ(first->list()->focused(), 1);
    program_.PutEvent(ui::Event::Command(viewer::reference_cm::kReopen));
  });
  program_.Then([&] {
    ASSERT_NE(Running(), nullptr);
    // Reopening happens inside the same ShowReferrers call, which has not returned yet. Focus back
    // at 0, after it stood at 1, shows that the list was started afresh.
    EXPECT_FALSE(shown_);
    EXPECT_EQ(Running()->list()->focused(), 0);
    program_.PutEvent(ui::Event::Command(viewer::reference_cm::kEndList));
  });
  program_.Then([&] {
    EXPECT_TRUE(shown_);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_TRUE(listener_->heard.empty());
  });
  program_.RunScript();
}

TEST_F(ReferenceWindowTest, EscEndsTheListWithoutGoingAnywhere) {
  Show(kTarget);
  program_.Then([&] { screen_.PushKey(ui::kKeyEsc); });
  program_.Then([&] {
    EXPECT_TRUE(shown_);
    EXPECT_TRUE(listener_->heard.empty());
  });
  program_.RunScript();
}

}  // namespace
}  // namespace viewer
