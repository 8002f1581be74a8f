// The dialog in which the user picks the article that a marked span is to lead to: every card
// of every topic by title, narrowed while the user types a part of the title.
//
//   std::optional<ArticleNo> n = PickLinkTarget(carts);   // modal on the program's desktop
//
// The list holds each article once (the title of its first card in key order), sorted by
// title in byte order; withdrawn cards (a negative ArticleNo) and cards of article 0 are left
// out. The search line folds as the card searches do (model/search_folding.h) and keeps the
// titles that contain it anywhere. Enter, the OK button or a double click on a title picks the
// focused one; Esc and Cancel pick nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/input_line.h"
#include "platform/ui/list_viewer.h"
#include "tables/cursor.h"
#include "viewer/text_source.h"

namespace viewer {

struct LinkCandidate {
  std::string title;  // code page 866
  ArticleNo article = 0;
  bool operator==(const LinkCandidate&) const = default;
};

// The articles of the cards of `carts`, as the dialog lists them. A failed read ends the list
// with what was read.
std::vector<LinkCandidate> LinkCandidates(tables::Cursor& carts);

class LinkTargetDialog : public ui::Dialog {
 public:
  static constexpr ui::Point kSize{64, 19};
  static constexpr int kSearchLength = 40;

  explicit LinkTargetDialog(std::vector<LinkCandidate> candidates);

  // The focused article of the list shown; nothing when the list is empty.
  std::optional<ArticleNo> FocusedArticle() const;
  // The titles shown now, in order.
  std::vector<std::string> ShownTitles() const;

  void HandleEvent(ui::Event& event) override;

 private:
  class TitleList;
  // Shows the candidates whose folded title contains the folded search text.
  void Narrow();

  std::vector<LinkCandidate> candidates_;
  std::vector<std::string> folded_;  // the titles folded for the search, as candidates_
  std::vector<std::size_t> shown_;   // indices into candidates_
  std::string searched_;             // the search text that shown_ is for
  ui::InputLine* search_ = nullptr;  // subviews
  TitleList* list_ = nullptr;
};

// Runs the dialog on the running program's desktop; the picked article, or nothing.
std::optional<ArticleNo> PickLinkTarget(tables::Cursor& carts);

}  // namespace viewer
