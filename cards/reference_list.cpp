/*
 * Maintains the stored references between articles and runs the window in which the user picks one
 * of the articles referring to another. Rows are found by filling the key fields of a cursor's
 * record and searching on the first one or two of them. ShowReferrers collects the matching rows,
 * sorted by title, into a list that it owns; the dialog and its list box only refer to that list.
 * A choice is broadcast to the program first and then closes the dialog, whose ending command
 * decides whether it is shown again.
 */
#include "cards/reference_list.h"

#include <algorithm>
#include <utility>

#include "platform/streams/cp866.h"
#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program.h"
#include "platform/ui/scroll_bar.h"

namespace cards {

namespace {

using namespace streams::literals;

constexpr std::string_view kNoReferences = "\x03Список ссылок пуст."_cp;

// "infto" fields.
constexpr int kTargetNo = 1;
constexpr int kReferringNo = 2;
constexpr int kReferringTitle = 3;
// "texts" fields.
constexpr int kTextsArticleNo = 1;
constexpr int kTextsTitle = 5;

constexpr int kFirstMatch = static_cast<int>(tables::SearchMode::kFirstMatch);

}  // namespace

// Each insertion keeps the order, so no sorting is needed afterwards: a second "Б" put into "А",
// "Б", "В" lands at index 1, before the first.
void ReferenceItems::Insert(ReferenceItem item) {
  // Before the equal titles: std::string compares bytes as unsigned, the code page's order.
  auto at =
      std::lower_bound(items_.begin(), items_.end(), item.title,
                       [](const ReferenceItem& i, const std::string& t) { return i.title < t; });
  items_.insert(at, std::move(item));
}

// The record belongs to the cursor and is used again by each call, so it is cleared first. The
// first step that fails ends the chain, and its code is returned.
tables::ResultCode AddReference(tables::Cursor& infto, ArticleNo referring, std::string_view title,
                                ArticleNo referenced) {
  tables::Record& record = infto.record();
  record.Clear();
  tables::ResultCode rc = record.PutInt32(kTargetNo, referenced);
  if (rc == tables::code::kOk) rc = record.PutInt32(kReferringNo, referring);
  if (rc == tables::code::kOk) rc = record.PutText(kReferringTitle, title);
  if (rc == tables::code::kOk) rc = infto.Insert();
  return rc;
}

// Searches on both key fields. With only the first, the search could stop at another article's
// reference to the same target, and that one would be deleted.
void RemoveReference(tables::Cursor& infto, ArticleNo referring, ArticleNo referenced) {
  tables::Record& record = infto.record();
  record.Clear();
  if (record.PutInt32(kTargetNo, referenced) != tables::code::kOk ||
      record.PutInt32(kReferringNo, referring) != tables::code::kOk ||
      infto.Search(kFirstMatch, 2) != tables::code::kOk) {
    return;
  }
  (void)infto.DeleteCurrent();
}

// The search only positions the cursor; ReadCurrent has to fill the record before the title can be
// taken from it.
std::string ArticleTitle(tables::Cursor& texts, ArticleNo article) {
  tables::Record& record = texts.record();
  record.Clear();
  std::string title;
  bool blank = false;
  if (record.PutInt32(kTextsArticleNo, article) != tables::code::kOk ||
      texts.Search(kFirstMatch, 1) != tables::code::kOk ||
      texts.ReadCurrent() != tables::code::kOk ||
      record.GetText(kTextsTitle, &title, &blank) != tables::code::kOk) {
    return {};
  }
  return title;
}

// Searches on the first key field alone, then walks on in key order while the target stays the
// same. For article 7 the keys (7,3), (7,9), (8,1) give the referrers 3 and 9, and the walk ends
// at 8.
ReferenceItems CollectReferrers(tables::Cursor& infto, tables::Cursor& texts, ArticleNo article) {
  ReferenceItems items;
  tables::Record& record = infto.record();
  record.Clear();
  if (record.PutInt32(kTargetNo, article) != tables::code::kOk ||
      infto.Search(kFirstMatch, 1) != tables::code::kOk) {
    return items;
  }
  do {
    std::int32_t target = 0;
    std::int32_t referring = 0;
    bool blank = false;
    if (infto.ReadCurrent() != tables::code::kOk ||
        record.GetInt32(kTargetNo, &target, &blank) != tables::code::kOk || target != article ||
        record.GetInt32(kReferringNo, &referring, &blank) != tables::code::kOk) {
      break;
    }
    // The title lookup moves `texts` and overwrites its record, so `texts` and `infto` must be two
    // separate cursors or the walk would lose its place.
    items.Insert({ArticleTitle(texts, referring), referring});
  } while (infto.Next() == tables::code::kOk);
  return items;
}

ReferenceListBox::ReferenceListBox(const ui::Rect& bounds, ui::ScrollBar* vScrollBar,
                                   const ReferenceItems& items)
    : ui::ListBox(bounds, 1, vScrollBar), items_(items) {
  SetRange(items_.size());
}

// The length is tested before the cast, because a negative one would become a huge unsigned count
// and cut nothing.
std::string ReferenceListBox::GetText(int item, int max_length) const {
  if (item < 0 || item >= items_.size() || max_length <= 0) return {};
  return items_[item].title.substr(0, static_cast<std::size_t>(max_length));
}

// `number` lives only during this call, so a receiver has to take its value before the broadcast
// returns, not keep the pointer.
void ReferenceListBox::Choose() {
  // The article view reads the number while the broadcast runs.
  ArticleNo number = items_[focused()].article;
  ui::Message(ui::Program::Instance(), ui::kEvBroadcast, reference_cm::kGoToArticle, &number);
  ui::Message(owner(), ui::kEvCommand, ui::kCmClose);
}

// The event is cleared before the choice is carried out, so no other view acts on the same key or
// click. With an empty list, Enter and double clicks go to the base class.
void ReferenceListBox::HandleEvent(ui::Event& event) {
  const bool chooses = (event.what == ui::kEvKeyDown && event.key_down.key_code == ui::kKeyEnter) ||
                       (event.what == ui::kEvMouseDown && event.mouse.double_click);
  if (chooses && !items_.empty() && focused() >= 0 && focused() < items_.size()) {
    ClearEvent(event);
    Choose();
    return;
  }
  ui::ListBox::HandleEvent(event);
}

// The scroll bar is made first because the list box takes a pointer to it.
ReferenceList::ReferenceList(ArticleNo article, const ReferenceItems& items)
    : ui::Dialog(ui::Rect(ui::Point{0, 0}, kSize), ""), article_(article) {
  SetOptions(options() | ui::kOfCentered);
  auto* bar = Insert(std::make_unique<ui::ScrollBar>(ui::Rect(78, 1, 79, 11)));
  list_ = Insert(std::make_unique<ReferenceListBox>(ui::Rect(1, 1, 78, 11), bar, items));
}

// The base class goes first; these two commands are looked at only if it has left the event
// uncleared. The command given to EndModal is what ExecuteDialog returns to ShowReferrers.
void ReferenceList::HandleEvent(ui::Event& event) {
  ui::Dialog::HandleEvent(event);
  if (event.what == ui::kEvCommand && (event.message.command == reference_cm::kReopen ||
                                       event.message.command == reference_cm::kEndList)) {
    EndModal(event.message.command);
    ClearEvent(event);
  }
}

// The referrers are read once, before the loop, so a reopened window shows the same items even if
// the tables have changed. `items` is declared outside the loop and outlives each window that
// refers to it.
void ShowReferrers(tables::Cursor& infto, tables::Cursor& texts, ArticleNo article) {
  const ReferenceItems items = CollectReferrers(infto, texts, article);
  if (items.empty()) {
    ui::MessageBox(kNoReferences, ui::kMfWarning);
    return;
  }
  ui::Program* program = ui::Program::Instance();
  if (program == nullptr) return;
  std::uint16_t ended = 0;
  do {
    ReferenceList window(article, items);
    ended = program->ExecuteDialog(&window);
  } while (ended == reference_cm::kReopen);
}

}  // namespace cards
