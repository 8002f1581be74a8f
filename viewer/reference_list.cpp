/*
 * Shows the titles of the referring articles in a modal window and reports a choice as a broadcast
 * of the article number. ShowReferrers owns the items and runs the window; the list box keeps only
 * a reference to them, so they have to outlive every window of the loop.
 */
#include "viewer/reference_list.h"

#include "platform/streams/cp866.h"
#include "platform/ui/commands.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program.h"
#include "platform/ui/scroll_bar.h"

namespace viewer {

namespace {

using namespace streams::literals;

constexpr std::string_view kNoReferences = "\x03Список ссылок пуст."_cp;

}  // namespace

ReferenceListBox::ReferenceListBox(const ui::Rect& bounds, ui::ScrollBar* v_scroll_bar,
                                   const model::ReferenceItems& items)
    : ui::ListBox(bounds, 1, v_scroll_bar), items_(items) {
  SetRange(items_.size());
}

std::string ReferenceListBox::GetText(int item, int max_length) const {
  // Tested before the cast below, where a negative length would become a huge one.
  if (item < 0 || item >= items_.size() || max_length <= 0) return {};
  return items_[item].title.substr(0, static_cast<std::size_t>(max_length));
}

// Indexes items_ without a test of its own; HandleEvent has checked the focused row before
// calling.
void ReferenceListBox::Choose() {
  // The article view reads the number while the broadcast runs.
  model::ArticleNo number = items_[focused()].article;
  // The broadcast comes before the close command, so the article view gets the number while this
  // list is still open.
  ui::Message(ui::Program::Instance(), ui::kEvBroadcast, article_cm::kGoToArticle, &number);
  ui::Message(owner(), ui::kEvCommand, ui::kCmClose);
}

void ReferenceListBox::HandleEvent(ui::Event& event) {
  const bool chooses = (event.what == ui::kEvKeyDown && event.key_down.key_code == ui::kKeyEnter) ||
                       (event.what == ui::kEvMouseDown && event.mouse.double_click);
  // With no valid focused item, Enter and the double click go on to the base class like any other
  // event.
  if (chooses && !items_.empty() && focused() >= 0 && focused() < items_.size()) {
    ClearEvent(event);
    Choose();
    return;
  }
  ui::ListBox::HandleEvent(event);
}

ReferenceList::ReferenceList(model::ArticleNo article, const model::ReferenceItems& items)
    : ui::Dialog(ui::Rect(ui::Point{0, 0}, kSize), ""), article_(article) {
  SetOptions(options() | ui::kOfCentered);
  // The bar is made first because the list box takes a pointer to it.
  auto* bar = Insert(std::make_unique<ui::ScrollBar>(ui::Rect(78, 1, 79, 11)));
  list_ = Insert(std::make_unique<ReferenceListBox>(ui::Rect(1, 1, 78, 11), bar, items));
}

void ReferenceList::HandleEvent(ui::Event& event) {
  // The base class goes first, so a command that it consumes no longer matches the test below.
  ui::Dialog::HandleEvent(event);
  if (event.what == ui::kEvCommand && (event.message.command == reference_cm::kReopen ||
                                       event.message.command == reference_cm::kEndList)) {
    // The command itself becomes the result of the modal run, which ShowReferrers compares with
    // kReopen; it is read before ClearEvent consumes the event.
    EndModal(event.message.command);
    ClearEvent(event);
  }
}

void ShowReferrers(tables::Cursor& infto, tables::Cursor& texts, model::ArticleNo article) {
  // Collected once, before the loop, so a reopened window lists the same items as the one before.
  const model::ReferenceItems items = model::CollectReferrers(infto, texts, article);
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

}  // namespace viewer
