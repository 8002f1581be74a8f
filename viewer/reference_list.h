// The reference list: the modal window that shows the articles referring to one article by
// title and lets the user jump to one of them.
//
// Choosing an item (Enter or a double click) broadcasts 3072 to the running program with a
// pointer to the item's 32-bit article number, which the article view answers by opening that
// article, and closes the list.
#pragma once

#include <cstdint>

#include "model/references.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_box.h"
#include "tables/cursor.h"
#include "viewer/commands.h"

namespace viewer {

// The one-column list of the reference list: the items' titles; Enter or a double click on a
// non-empty list chooses the focused item.
class ReferenceListBox : public ui::ListBox {
 public:
  // `items` is not owned and outlives the box.
  ReferenceListBox(const ui::Rect& bounds, ui::ScrollBar* v_scroll_bar,
                   const model::ReferenceItems& items);

  std::string GetText(int item, int max_length) const override;
  void HandleEvent(ui::Event& event) override;

 private:
  void Choose();

  const model::ReferenceItems& items_;
};

// The window of the reference list: 80 x 12, centred, no title, the list box at (1, 1, 78, 11)
// with its bar at (78, 1, 79, 11).
class ReferenceList : public ui::Dialog {
 public:
  static constexpr ui::Point kSize{80, 12};

  ReferenceList(model::ArticleNo article, const model::ReferenceItems& items);

  model::ArticleNo article() const { return article_; }
  ReferenceListBox* list() const { return list_; }

  void HandleEvent(ui::Event& event) override;

 private:
  model::ArticleNo article_;
  ReferenceListBox* list_;  // a subview
};

// Shows the referrers of `article`: "Список ссылок пуст." in a warning box without buttons when
// there are none, else the reference list, run modally on the running program's desktop, again
// as long as it ends with 3095, until it ends otherwise (Cancel: Esc, the close box, a choice;
// or 4001).
void ShowReferrers(tables::Cursor& infto, tables::Cursor& texts, model::ArticleNo article);

}  // namespace viewer
