// The back references between articles ("infto") and the reference list, the modal window that
// shows the articles referring to one article by title and lets the user jump to one of them.
//
// An "infto" record is one reference: field 1 TargetNo (the referenced article), field 2
// ArticleNo (the referring one), field 3 the referring article's title; the key is fields 1 and
// 2. Titles of referring articles are read from "texts" (field 1 ArticleNo, field 5 Title).
//
// Choosing an item (Enter or a double click) broadcasts 3072 to the running program with a
// pointer to the item's 32-bit article number, which the article view answers by opening that
// article, and closes the list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/list_box.h"
#include "tables/cursor.h"
#include "tables/result_codes.h"

namespace cards {

using ArticleNo = std::int32_t;

namespace reference_cm {
// Broadcast to the program: go to the article info_ptr points to (a std::int32_t).
inline constexpr std::uint16_t kGoToArticle = 3072;
// Commands that end a running reference list: 3095 opens it again, 4001 ends the showing.
inline constexpr std::uint16_t kReopen = 3095;
inline constexpr std::uint16_t kEndList = 4001;
}  // namespace reference_cm

struct ReferenceItem {
  std::string title;  // code page 866; empty when "texts" has no row for the article
  ArticleNo article = 0;
  bool operator==(const ReferenceItem&) const = default;
};

// Items sorted by title in byte order (code page 866). Equal titles are all kept; a new item
// goes before the items whose title equals its own.
class ReferenceItems {
 public:
  void Insert(ReferenceItem item);
  const std::vector<ReferenceItem>& items() const { return items_; }
  int size() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  const ReferenceItem& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<ReferenceItem> items_;
};

// Records that `referring` (titled `title`) refers to `referenced`. The program does not look at
// the result (a reference that is there already stays as it was); tools may.
tables::ResultCode AddReference(tables::Cursor& infto, ArticleNo referring, std::string_view title,
                                ArticleNo referenced);

// Removes the reference of `referring` to `referenced`; nothing when there is none. Errors are
// not shown.
void RemoveReference(tables::Cursor& infto, ArticleNo referring, ArticleNo referenced);

// The articles that refer to `article`, read in key order and sorted by their titles from
// "texts". A failed search or read ends the collection with what was found.
ReferenceItems CollectReferrers(tables::Cursor& infto, tables::Cursor& texts, ArticleNo article);

// The title of an article: field 5 of its "texts" row (or any table of that layout), empty
// when there is none. Search errors read as "no row". Moves the cursor.
std::string ArticleTitle(tables::Cursor& texts, ArticleNo article);

// The one-column list of the reference list: the items' titles; Enter or a double click on a
// non-empty list chooses the focused item.
class ReferenceListBox : public ui::ListBox {
 public:
  // `items` is not owned and outlives the box.
  ReferenceListBox(const ui::Rect& bounds, ui::ScrollBar* vScrollBar, const ReferenceItems& items);

  std::string GetText(int item, int max_length) const override;
  void HandleEvent(ui::Event& event) override;

 private:
  void Choose();

  const ReferenceItems& items_;
};

// The window of the reference list: 80 x 12, centred, no title, the list box at (1, 1, 78, 11)
// with its bar at (78, 1, 79, 11).
class ReferenceList : public ui::Dialog {
 public:
  static constexpr ui::Point kSize{80, 12};

  ReferenceList(ArticleNo article, const ReferenceItems& items);

  ArticleNo article() const { return article_; }
  ReferenceListBox* list() const { return list_; }

  void HandleEvent(ui::Event& event) override;

 private:
  ArticleNo article_;
  ReferenceListBox* list_;  // a subview
};

// Shows the referrers of `article`: "Список ссылок пуст." in a warning box without buttons when
// there are none, else the reference list, run modally on the running program's desktop, again
// as long as it ends with 3095, until it ends otherwise (Cancel: Esc, the close box, a choice;
// or 4001).
void ShowReferrers(tables::Cursor& infto, tables::Cursor& texts, ArticleNo article);

}  // namespace cards
