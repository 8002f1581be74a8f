#include "browse/card_title_list.h"

#include <algorithm>

#include "browse/card_list_dialog.h"
#include "model/search_folding.h"
#include "platform/ui/group.h"
#include "platform/ui/key_codes.h"

namespace browse {

namespace {

// One buffer for all title lists: the count line keeps a pointer to it, so it must outlive
// every dialog.
std::string& DateBuffer() {
  static std::string buffer;
  return buffer;
}

// Whether `title`, folded for search, is below `folded` (unsigned bytes, a prefix first), without
// building the folded title: a search steps over every title on each key typed.
bool FoldedBelow(std::string_view title, std::string_view folded) {
  const std::size_t n = std::min(title.size(), folded.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t a = model::FoldCharForSearch(static_cast<std::uint8_t>(title[i]));
    const std::uint8_t b = static_cast<std::uint8_t>(folded[i]);
    if (a != b) return a < b;
  }
  return title.size() < folded.size();
}

// Whether `title`, folded for search, starts with `folded`.
// Whether title a, folded, sorts before title b, folded.
bool FoldedBefore(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t x = model::FoldCharForSearch(static_cast<std::uint8_t>(a[i]));
    const std::uint8_t y = model::FoldCharForSearch(static_cast<std::uint8_t>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool FoldedStartsWith(std::string_view title, std::string_view folded) {
  if (title.size() < folded.size()) return false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (model::FoldCharForSearch(static_cast<std::uint8_t>(title[i])) !=
        static_cast<std::uint8_t>(folded[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

void FocusCardIndex(ui::ListViewer& view, int index) {
  if (view.range() > 0 && index >= 0 && index < view.range()) view.FocusItem(index);
  const int height = view.size().y;
  if (view.range() > height && view.range() - index > height && height / 2 < index) {
    view.ScrollToItem(view.top_item() + height / 2);
  }
  view.DrawView();
}

std::unique_ptr<CardTitleList> CardTitleList::Load(streams::Stream& stream) {
  auto list = std::make_unique<CardTitleList>(ui::Rect(), 1, nullptr);
  list->LoadListBoxFields(stream);
  return list;
}

const std::string& CardTitleList::SharedDateText() { return DateBuffer(); }

std::string CardTitleList::DateText(const model::CardDate& date) {
  return std::to_string(date.day) + "/" + std::to_string(date.month) + "/" +
         std::to_string(date.year);
}

void CardTitleList::AttachCardList(model::CardList* list) {
  list_ = list;
  SetRange(list_ != nullptr ? static_cast<int>(list_->size()) : 0);
}

void CardTitleList::SetCardList(model::CardList* list, int index) {
  AttachCardList(list);
  FocusCardIndex(*this, index);
}

std::string CardTitleList::GetText(int item, int max_length) const {
  if (list_ == nullptr || item < 0 || static_cast<std::size_t>(item) >= list_->size()) return {};
  std::string_view title = list_->At(static_cast<std::size_t>(item)).Title();
  return std::string(title.substr(0, static_cast<std::size_t>(std::max(0, max_length))));
}

void CardTitleList::FocusItem(int item) {
  ListBox::FocusItem(item);
  if (list_ == nullptr || range() <= 0) return;
  if (focused() < 0 || static_cast<std::size_t>(focused()) >= list_->size()) return;
  DateBuffer() = DateText(list_->At(static_cast<std::size_t>(focused())).Date());
  ui::Message(owner(), ui::kEvBroadcast, kCmCardDateText, &DateBuffer());
}

int CardTitleList::SearchFolded(const std::string& text) const {
  const std::string folded = model::FoldForSearch(text);
  const int last = std::min(range(), static_cast<int>(list_->size())) - 1;
  // The list is ordered by the unfolded bytes, so folded titles need not ascend: the Latin "p"
  // and "P" fold to the Cyrillic Р and a small "zebra" sorts before "Алгебра". The first title
  // that starts with the text is the one the user is typing; only when none does, the nearest
  // title is the one that folds to the least text not below it (the first of equals), and the
  // last title when every title is below.
  for (int i = 0; i <= last; ++i) {
    if (FoldedStartsWith(list_->At(static_cast<std::size_t>(i)).Title(), folded)) return i;
  }
  int nearest = -1;
  for (int i = 0; i <= last; ++i) {
    const std::string_view title = list_->At(static_cast<std::size_t>(i)).Title();
    if (FoldedBelow(title, folded)) continue;
    if (nearest < 0 || FoldedBefore(title, list_->At(static_cast<std::size_t>(nearest)).Title())) {
      nearest = i;
    }
  }
  return nearest < 0 ? std::max(last, 0) : nearest;
}

void CardTitleList::HandleEvent(ui::Event& event) {
  if (event.what == ui::kEvBroadcast && event.message.command == kCmCardSearch) {
    const auto* text = static_cast<const std::string*>(event.message.info_ptr);
    if (text != nullptr && list_ != nullptr && range() > 0 && !list_->empty()) {
      FocusItem(SearchFolded(*text));
      DrawView();
    }
    ClearEvent(event);
    return;
  }
  // The list box takes a mouse press, double click or not, so whether this one was a double
  // click is noted before it does.
  const bool double_click = event.what == ui::kEvMouseDown && event.mouse.double_click;
  ListBox::HandleEvent(event);
  if (range() <= 0 || list_ == nullptr) return;
  const bool enter = event.what == ui::kEvKeyDown && event.key_down.key_code == ui::kKeyEnter &&
                     GetState(ui::kSfFocused);
  if (enter || double_click) {
    ClearEvent(event);
    ui::Message(owner(), ui::kEvCommand, kCmCardOpen, this);
  }
}

}  // namespace browse
