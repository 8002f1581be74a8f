/*
 * Lets the user pick an article from a modal list of titles that shrinks as a part of a title is
 * typed. LinkCandidates turns the cards into sorted candidates, PickLinkTarget runs the dialog
 * over them and reads the focused article once it has ended. The dialog never reorders
 * candidates_; narrowing only rebuilds shown_, a list of indices into it, and the list view looks
 * up its titles through shown_ each time.
 */
#include "viewer/link_target_dialog.h"

#include <algorithm>
#include <set>

#include "model/search_folding.h"
#include "platform/streams/cp866.h"
#include "platform/ui/button.h"
#include "platform/ui/commands.h"
#include "platform/ui/program.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/static_text.h"

namespace viewer {

namespace {

using namespace streams::literals;

constexpr std::string_view kTitle = "Ссылка на статью"_cp;
constexpr std::string_view kSearchLabel = "~Н~айти:"_cp;
constexpr std::string_view kListLabel = "~С~татьи:"_cp;
constexpr std::string_view kOkTitle = "O~K~";
constexpr std::string_view kCancelTitle = "Отмена"_cp;

// Fields of "carts".
constexpr int kCartsArticleNo = 2;
constexpr int kCartsTitle = 3;

}  // namespace

// The titles of the candidates the dialog shows.
class LinkTargetDialog::TitleList : public ui::ListViewer {
 public:
  TitleList(const ui::Rect& bounds, ui::ScrollBar* bar, const LinkTargetDialog& dialog)
      : ui::ListViewer(bounds, 1, nullptr, bar), dialog_(dialog) {}

  // `item` is a row of the narrowed list, not a candidate number: with shown_ holding 4 and 9, row
  // 1 gives the title of candidates_[9] and row 2 an empty string.
  std::string GetText(int item, int max_length) const override {
    if (item < 0 || static_cast<std::size_t>(item) >= dialog_.shown_.size()) return {};
    const std::string& title = dialog_.candidates_[dialog_.shown_[item]].title;
    // A negative max_length is raised to 0 first, since the cast would turn it into a huge count
    // and give the whole title.
    return title.substr(0, static_cast<std::size_t>(std::max(max_length, 0)));
  }

 private:
  const LinkTargetDialog& dialog_;
};

std::vector<LinkCandidate> LinkCandidates(tables::Cursor& carts) {
  std::vector<LinkCandidate> out;
  std::set<ArticleNo> seen;
  if (carts.GoToBegin() != tables::code::kOk) return out;
  while (carts.Next() == tables::code::kOk) {
    std::int32_t article = 0;
    std::string title;
    bool blank = false;
    tables::Record& record = carts.record();
    // A failed read only leaves the loop, so the articles gathered so far are still sorted and
    // returned.
    if (carts.ReadCurrent() != tables::code::kOk ||
        record.GetInt32(kCartsArticleNo, &article, &blank) != tables::code::kOk ||
        record.GetText(kCartsTitle, &title, &blank) != tables::code::kOk) {
      break;
    }
    // The number is tested before it enters `seen`, so the first card with a positive number
    // supplies the title: cards 7 "B", 7 "A", -3 "C" leave only 7 "B".
    if (article <= 0 || !seen.insert(article).second) continue;
    out.push_back({std::move(title), article});
  }
  // Stable: equal titles keep the key order of their cards.
  std::stable_sort(out.begin(), out.end(), [](const LinkCandidate& a, const LinkCandidate& b) {
    // Plain byte comparison without folding: in code page 866 Latin letters sort before Cyrillic
    // ones, and capitals before small letters.
    return a.title < b.title;
  });
  return out;
}

LinkTargetDialog::LinkTargetDialog(std::vector<LinkCandidate> candidates)
    : ui::Dialog(ui::Rect(ui::Point{0, 0}, kSize), std::string(kTitle)),
      candidates_(std::move(candidates)) {
  SetOptions(options() | ui::kOfCentered);
  const int width = kSize.x;
  search_ = Insert(std::make_unique<ui::InputLine>(ui::Rect(12, 2, width - 3, 3), kSearchLength));
  // The label takes the pointer to the input line, so the line has to be inserted first; the list
  // and its label depend on the same order.
  Insert(std::make_unique<ui::Label>(ui::Rect(2, 2, 11, 3), std::string(kSearchLabel), search_));
  auto* bar = Insert(std::make_unique<ui::ScrollBar>(ui::Rect(width - 4, 5, width - 3, 15)));
  list_ = Insert(std::make_unique<TitleList>(ui::Rect(3, 5, width - 4, 15), bar, *this));
  Insert(std::make_unique<ui::Label>(ui::Rect(2, 4, 20, 5), std::string(kListLabel), list_));
  Insert(std::make_unique<ui::Button>(ui::Rect(width / 2 - 14, 16, width / 2 - 2, 18),
                                      std::string(kOkTitle), ui::kCmOK, ui::kBfDefault));
  Insert(std::make_unique<ui::Button>(ui::Rect(width / 2 + 2, 16, width / 2 + 14, 18),
                                      std::string(kCancelTitle), ui::kCmCancel, ui::kBfNormal));
  // Starts with every candidate in its sorted place, the list that belongs to the empty searched_.
  shown_.resize(candidates_.size());
  for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i] = i;
  list_->SetRange(static_cast<int>(shown_.size()));
  // Titles are folded once here, so a change of the search text folds only that text. Entry i must
  // stay the folded form of candidates_[i].
  folded_.reserve(candidates_.size());
  for (const LinkCandidate& c : candidates_) folded_.push_back(model::FoldForSearch(c.title));
  SelectNext(true);
}

std::optional<ArticleNo> LinkTargetDialog::FocusedArticle() const {
  const int at = list_->focused();
  // Also covers the empty list, where a focus of 0 is already out of range.
  if (at < 0 || static_cast<std::size_t>(at) >= shown_.size()) return std::nullopt;
  return candidates_[shown_[static_cast<std::size_t>(at)]].article;
}

std::vector<std::string> LinkTargetDialog::ShownTitles() const {
  std::vector<std::string> titles;
  for (std::size_t i : shown_) titles.push_back(candidates_[i].title);
  return titles;
}

void LinkTargetDialog::Narrow() {
  // Recorded before filtering, so that HandleEvent does not narrow again until the text changes.
  searched_ = search_->text();
  const std::string wanted = model::FoldForSearch(searched_);
  shown_.clear();
  for (std::size_t i = 0; i < candidates_.size(); ++i) {
    // An empty search text is found at position 0 of every title, so clearing the line brings the
    // full list back.
    if (folded_[i].find(wanted) != std::string::npos) {
      shown_.push_back(i);
    }
  }
  list_->SetRange(static_cast<int>(shown_.size()));
  // The old row number may now stand for another article or lie past the end, so the focus returns
  // to the first match.
  list_->FocusItemNum(0);
  list_->DrawView();
}

void LinkTargetDialog::HandleEvent(ui::Event& event) {
  if (event.what == ui::kEvBroadcast && event.message.command == ui::kCmListItemSelected &&
      event.message.info_ptr == list_) {
    ClearEvent(event);
    // On an empty list the event is consumed but the dialog stays open.
    if (FocusedArticle()) EndModal(ui::kCmOK);
    return;
  }
  ui::Dialog::HandleEvent(event);
  // Compared after the base class has handled the event, so whatever way the text was changed is
  // noticed, without a list of editing keys here.
  if (search_->text() != searched_) Narrow();
}

std::optional<ArticleNo> PickLinkTarget(tables::Cursor& carts) {
  ui::Program* program = ui::Program::Instance();
  if (program == nullptr) return std::nullopt;
  LinkTargetDialog dialog(LinkCandidates(carts));
  // OK on an empty list also gives nothing, through FocusedArticle, so the caller cannot tell it
  // from Cancel.
  if (program->ExecuteDialog(&dialog) != ui::kCmOK) return std::nullopt;
  return dialog.FocusedArticle();
}

}  // namespace viewer
