/*
 * Runs the window in which cards are copied, moved and deleted between the topics of two panes.
 * Topic commands fill the left pane, then the right, and after that replace the active one;
 * broadcasts start the operations, which take active_ as the source side. A change is stored
 * through the pane's card set first and shown in its list second, and a finished run reloads the
 * lists unless a table lock was refused. Panes, bars, status lines and viewer are subviews owned
 * by the window, so the raw pointers kept here must be cleared when a view is destroyed.
 */
#include "mover/mover_window.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "model/topic_card_set.h"
#include "model/topic_files.h"
#include "mover/group_select_dialog.h"
#include "platform/streams/cp866.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program.h"
#include "platform/ui/static_text.h"
#include "tables/result_codes.h"

namespace mover {

using namespace streams::literals;

namespace {

constexpr char kTitle[] = "Mover";

struct FallbackString {
  int number;
  const char* text;
};
// Each literal is split after "\x03" because a hex escape swallows all hex digits that follow:
// "\x03Copy" would be read as the single character 0x3C and then "opy".
constexpr FallbackString kFallbackStrings[] = {
    {kNoCardToView,
     "\x03"
     "No card to show."},
    {kConfirmCopy,
     "\x03"
     "Copy the cards to the other topic?"},
    {kConfirmMove,
     "\x03"
     "Move the cards to the other topic?"},
    {kConfirmDelete,
     "\x03"
     "Delete the cards?"},
};

// The progress of a copy, move or delete, shown through the services' progress (the program's
// progress window) when more than a few cards are to be done: a longer run would leave the
// closed question on the screen with no sign of life. Finish closes it, before any notice.
class CardsProgress {
 public:
  // The comparison is strict: 5 cards run without a progress window, 6 open one.
  static constexpr std::size_t kShownFrom = 5;
  CardsProgress(model::Progress* progress, std::string_view title, std::size_t total)
      : progress_(total > kShownFrom ? progress : nullptr) {
    if (progress_ != nullptr) progress_->Start(title, static_cast<std::int32_t>(total));
  }
  // Covers every way out of the scope; after an explicit Finish it does nothing.
  ~CardsProgress() { Finish(); }
  void Step() {
    if (progress_ != nullptr) progress_->Step();
  }
  // Clearing the pointer makes a second call harmless, so the progress is closed just once.
  void Finish() {
    if (progress_ != nullptr) progress_->Finish();
    progress_ = nullptr;
  }

 private:
  // Not owned. Null for a short run, without a progress service and after Finish.
  model::Progress* progress_;
};

// Titles of the progress window, 32 columns wide.
constexpr std::string_view kCopying = "Копирование, Esc - стоп"_cp;
constexpr std::string_view kMoving = "Перенос, Esc - стоп"_cp;
constexpr std::string_view kDeleting = "Удаление, Esc - стоп"_cp;

// Whether the user has pressed Esc to stop the operation running on the cards.
bool StopAsked() {
  ui::Program* program = ui::Program::Instance();
  // Without a running program nothing can ask for a stop, and the run goes on to its end.
  return program != nullptr && program->EscPressed();
}

// Tells whether the key marks (plus) or unmarks (minus) a group. *mark is written only when the
// result is true. The gray keys count wherever the focus is, since they have key codes of their
// own.
bool IsGroupKey(const ui::KeyDownEvent& key, bool pane_focused, bool* mark) {
  if (key.key_code == ui::kKeyGrayPlus || key.key_code == ui::kKeyGrayMinus) {
    *mark = key.key_code == ui::kKeyGrayPlus;
    return true;
  }
  // Terminals outside application keypad mode send the keypad's plus and minus as the plain
  // characters; pane items are not edited, so the characters are free for this while a pane has
  // the focus.
  if (pane_focused && (key.CharCode() == '+' || key.CharCode() == '-') &&
      (key.shift_state & (ui::kCtrl | ui::kAlt)) == 0) {
    *mark = key.CharCode() == '+';
    return true;
  }
  return false;
}

}  // namespace

std::string LockHolderNotice(std::string_view user_name) {
  return std::string("\x03Name user causing the error\n\x03") + std::string(user_name);
}

MoverWindow::MoverWindow(const ui::Rect& bounds, MoverServices services)
    : Dialog(bounds, kTitle), services_(std::move(services)) {
  SetFlags(ui::kWfClose);
  SetHelpCtx(kMoverHelpCtx);
  // Copy, move, delete and the viewer toggle all arrive as broadcasts, so the mask has to let them
  // in.
  SetEventMask(event_mask() | ui::kEvBroadcast);
}

MoverWindow::~MoverWindow() {
  // The panes refer to their title lines and the shared status lines; they go first, then the
  // viewer with its bars, then the rest with the group.
  for (CardListPane* pane : {left_, right_}) {
    if (pane == nullptr) continue;
    // The title line is reached through the pane, so it must go before the pane does.
    if (pane->title_line() != nullptr) Destroy(pane->title_line());
    Destroy(pane);
  }
  left_ = right_ = nullptr;
  HideTextViewer();
  // Called when panes and viewer are already gone, so the hook must not reach for them through the
  // window.
  if (services_.on_destroyed) services_.on_destroyed();
}

MoverWindow* MoverWindow::Open(ui::Desktop& desktop, MoverServices services) {
  ui::Rect bounds = desktop.GetExtent();
  // A negative growth shrinks the window by one cell on each side: a desktop of 80 x 23 gives 78 x
  // 21.
  bounds.Grow(-1, -1);
  auto window = std::make_unique<MoverWindow>(bounds, std::move(services));
  window->SetGrowMode(ui::kGfGrowHiX | ui::kGfGrowHiY);
  // The desktop owns the window from here on; the returned pointer is only a reference to it.
  return desktop.Insert(std::move(window));
}

// Null as long as no topic has been loaded on the active side.
CardListPane* MoverWindow::ActivePane() const {
  if (active_ == kLeft) return left_;
  if (active_ == kRight) return right_;
  return nullptr;
}

// Null until both panes exist, which is what keeps a copy or move from starting with one topic
// loaded.
CardListPane* MoverWindow::OtherPane() const {
  if (left_ == nullptr || right_ == nullptr) return nullptr;
  return active_ == kLeft ? right_ : left_;
}

// The program's own text wins, then the fallback table; a number found in neither gives an empty
// string.
std::string MoverWindow::String(int number) const {
  std::string text = services_.program_string ? services_.program_string(number) : std::string();
  if (!text.empty()) return text;
  // A string list without the entry would leave a question without words above Yes and No.
  for (const auto& [n, fallback] : kFallbackStrings) {
    if (n == number) return fallback;
  }
  return text;
}

// --- geometry ----------------------------------------------------------------------------------

ui::Rect MoverWindow::ListBounds(std::int16_t side) const {
  // In a window of 78 x 21, m is 39: the left list takes columns 2 to 36 and the right one 41 to
  // 74, both on rows 3 to 16. Right and lower edges are exclusive.
  const int w = size().x;
  const int h = size().y;
  const int m = w / 2;
  return side == kLeft ? ui::Rect(2, 3, m - 2, h - 4) : ui::Rect(m + 2, 3, w - 3, h - 4);
}

ui::Rect MoverWindow::BarBounds(std::int16_t side) const {
  const int w = size().x;
  const int h = size().y;
  // Each bar starts at the exclusive right edge of its list, columns 37 and 75 at a width of 78,
  // so these numbers must change together with ListBounds.
  const int m = w / 2;
  return side == kLeft ? ui::Rect(m - 2, 3, m - 1, h - 4) : ui::Rect(w - 3, 3, w - 2, h - 4);
}

// At a width of 78 the left half offers 36 columns: a name of 10 gets indent 13 and starts at
// column 13 on the left or 52 on the right. From 31 characters on, the indent stays at its minimum
// of 3. The length is cast to int so that a long name gives a negative difference instead of a
// huge unsigned one.
ui::Rect MoverWindow::TitleBounds(std::int16_t side, std::size_t name_length) const {
  const int w = size().x;
  const int m = w / 2;
  // Both halves centre on the left half's width.
  const int indent = std::max((m - 3 - static_cast<int>(name_length)) / 2, 3);
  return side == kLeft ? ui::Rect(indent, 1, m - 3, 2) : ui::Rect(m + indent, 1, w - 3, 2);
}

// The viewer covers the pane opposite the active one, so the card's own list stays visible. left_
// is dereferenced without a test; callers must make sure that a pane exists.
ui::Rect MoverWindow::ViewerArea() const {
  ui::Rect r;
  if (active_ == kLeft) {
    r = right_ != nullptr ? right_->GetBounds() : left_->GetBounds();
    // With a single pane there is no opposite side to cover, so its bounds are shifted right
    // instead.
    if (right_ == nullptr) r.Move(kViewerShift, 0);
  } else {
    r = left_->GetBounds();
  }
  return r;
}

void MoverWindow::ChangeBounds(const ui::Rect& bounds) {
  // The base class sets the new size first; PlaceViews computes everything from size().
  ui::Dialog::ChangeBounds(bounds);
  PlaceViews();
}

void MoverWindow::PlaceViews() {
  const int w = size().x;
  const int h = size().y;
  for (CardListPane* pane : {left_, right_}) {
    if (pane == nullptr) continue;
    const std::int16_t side = SideOf(pane);
    if (pane->v_scroll_bar() != nullptr) pane->v_scroll_bar()->ChangeBounds(BarBounds(side));
    pane->ChangeBounds(ListBounds(side));
    if (ui::StaticText* title = pane->title_line()) {
      title->ChangeBounds(TitleBounds(side, title->text().size()));
    }
  }
  if (status_title_ != nullptr) status_title_->ChangeBounds(ui::Rect(3, h - 2, w - 3, h - 1));
  if (status_count_ != nullptr) status_count_->ChangeBounds(ui::Rect(3, h - 3, w - 3, h - 2));
  if (text_viewer_ != nullptr && viewer_v_bar_ != nullptr && viewer_h_bar_ != nullptr &&
      left_ != nullptr) {
    // ViewerArea reads the bounds of the panes, so the loop above must have placed them already.
    const ui::Rect r = ViewerArea();
    // The vertical bar lies on the column just right of the area, where the covered pane has its
    // own bar. The horizontal bar takes the area's last row, and the viewer is one row shorter for
    // it.
    viewer_v_bar_->ChangeBounds(ui::Rect(r.b.x, r.a.y, r.b.x + 1, r.b.y));
    viewer_h_bar_->ChangeBounds(ui::Rect(r.a.x, r.b.y - 1, r.b.x, r.b.y));
    text_viewer_->ChangeBounds(ui::Rect(r.a.x, r.a.y, r.b.x, r.b.y - 1));
  }
  DrawView();
}

// --- loading topics ----------------------------------------------------------------------------

void MoverWindow::SetTitleLine(CardListPane& pane, std::int16_t side, const std::string& name) {
  // The line is replaced, not rewritten, because its position depends on the length of the name.
  if (pane.title_line() != nullptr) Destroy(pane.title_line());
  pane.set_title_line(
      Insert(std::make_unique<ui::StaticText>(TitleBounds(side, name.size()), name)));
}

CardListPane* MoverWindow::MakePane(std::int16_t side) {
  // A text viewer shown over the window stays in front of the views made now.
  auto insert = [this](std::unique_ptr<ui::View> view) {
    // Taken before the move, which leaves `view` empty.
    ui::View* raw = view.get();
    // The vertical bar is the first of the viewer's three views to be inserted, so it marks the
    // place.
    if (viewer_v_bar_ != nullptr) {
      InsertBefore(std::move(view), viewer_v_bar_);
    } else {
      Insert(std::move(view));
    }
    return raw;
  };
  // The bar comes first because the pane's constructor takes it.
  auto* bar = static_cast<ui::ScrollBar*>(insert(std::make_unique<ui::ScrollBar>(BarBounds(side))));
  auto pane = std::make_unique<CardListPane>(ListBounds(side), 1, bar);
  // Made once, with the first pane, and shared by both.
  if (status_title_ == nullptr) {
    const int w = size().x;
    const int h = size().y;
    status_title_ = static_cast<widgets::StatusTextLine*>(
        insert(std::make_unique<widgets::StatusTextLine>(ui::Rect(3, h - 2, w - 3, h - 1), "")));
    status_count_ = static_cast<widgets::StatusTextLine*>(
        insert(std::make_unique<widgets::StatusTextLine>(ui::Rect(3, h - 3, w - 3, h - 2), "")));
  }
  pane->set_status_lines(status_title_, status_count_);
  return static_cast<CardListPane*>(insert(std::move(pane)));
}

// Returns false, with nothing changed, when there is no card table, no such topic, or a number
// that does not fit the 16 bits in which the pane keeps it.
bool MoverWindow::LoadTopic(int n) {
  if (services_.carts == nullptr || n < 0 || n > INT16_MAX) return false;
  const streams::TypeRegistry& registry =
      services_.registry != nullptr ? *services_.registry : streams::TypeRegistry::Default();
  std::optional<model::TopicStrings> topic =
      model::TopicEntry(n, services_.topic_directory, registry);
  if (!topic) return false;

  const auto number = static_cast<std::int16_t>(n);
  auto set = std::make_unique<model::TopicCardSet>(
      *services_.carts, number,
      services_.reporter != nullptr ? *services_.reporter : model::NoReporter());
  std::unique_ptr<model::CardList> list =
      set->LoadCards(services_.progress != nullptr ? *services_.progress : model::NoProgress());
  // The lock operation has said "Locked by other user"; the pane shows no cards.
  if (list == nullptr) LockRefused();

  CardListPane* pane = nullptr;
  std::int16_t side = kLeft;
  if (left_ == nullptr) {
    pane = left_ = MakePane(kLeft);
    active_ = kLeft;
  } else if (right_ == nullptr) {
    side = kRight;
    pane = right_ = MakePane(kRight);
    // Inserting the right pane focused it; the left one keeps the focus, as after Tab.
    left_->Select();
  } else {
    side = active_ > 0 ? kLeft : kRight;
    // With both panes filled, the new topic replaces the one in the active pane.
    pane = ActivePane();
  }
  pane->set_file_string(topic->file);
  // The pane keeps the set because later reloads, copies, moves and deletes go through it.
  pane->set_card_set(std::move(set));
  pane->ReplaceList(std::move(list));
  SetTitleLine(*pane, side, topic->name);
  pane->set_topic_index(number);
  if (pane->item_count() > 0) pane->FocusItem(0);
  DrawView();
  // True even after a refused lock: the pane then carries the topic's title and number but has no
  // list, so code that uses card_list() must allow for null.
  return true;
}

// --- copy, move, delete ------------------------------------------------------------------------

bool MoverWindow::LockRefused() {
  // The cause is read from the table's last result, so this has to be called right after the
  // failed operation, before another one overwrites it. The table is dereferenced untested:
  // LoadTopic has checked it before any pane could exist.
  const tables::Cursor& carts = *services_.carts;
  if (carts.last_result() != tables::code::kTableLocked) return false;
  // The notice is extra: the result is true for a refused lock whether or not a holder can be
  // named.
  if (carts.is_network() && !carts.lock_holder().empty()) {
    ui::MessageBox(LockHolderNotice(carts.lock_holder()), ui::kMfInformation | ui::kMfOKButton);
  }
  return true;
}

// Gives the marked items, or the focused one when nothing is marked, or nothing for an empty pane.
// Callers that remove items while they go need descending order: with 2, 5 and 7 marked, removing
// 2 first would shift the others to 4 and 6, while 7, 5, 2 stays valid throughout.
std::vector<int> MoverWindow::CardsToProcess(const CardListPane& pane, bool descending) {
  std::vector<int> items;
  if (pane.marked_count() > 0) {
    for (int i = 0; i < pane.item_count(); ++i) {
      if (pane.IsMarked(i)) items.push_back(i);
    }
    if (descending) std::reverse(items.begin(), items.end());
  } else if (pane.item_count() > 0) {
    items.push_back(std::clamp(pane.focused(), 0, pane.item_count() - 1));
  }
  return items;
}

// *lock_refused is read and written. Once it is true, neither this pane nor the next one tries the
// lock again, so the user does not get the same refusal twice.
void MoverWindow::Reload(CardListPane& pane, bool* lock_refused) {
  if (!*lock_refused) {
    std::unique_ptr<model::CardList> list = pane.card_set()->LoadCards(
        services_.progress != nullptr ? *services_.progress : model::NoProgress());
    if (list != nullptr) {
      pane.ReplaceList(std::move(list));
      return;
    }
    // Only a refused lock gives no list.
    LockRefused();
    *lock_refused = true;
  }
  // The cards shown follow every change that was stored, so they stay; only the marks go.
  pane.ClearMarks();
}

// The table is changed first and the pane only on success, so a card that is still stored does not
// vanish from the screen.
MoverWindow::Outcome MoverWindow::WithdrawCard(CardListPane& pane, int item) {
  if (pane.card_set()->RemoveCard(pane.card_list()->At(static_cast<std::size_t>(item)))) {
    pane.RemoveItem(item);
    return Outcome::kDone;
  }
  return LockRefused() ? Outcome::kRefused : Outcome::kFailed;
}

void MoverWindow::TransferCards(bool move) {
  // Lives for one run: the answer "all" clears it, and the next copy or move asks again.
  bool ask = true;
  CardListPane* source = ActivePane();
  CardListPane* target = OtherPane();
  if (source == nullptr || target == nullptr || source->item_count() == 0) return;
  const int question = move ? kConfirmMove : kConfirmCopy;
  if (ui::MessageBox(String(question), ui::kMfConfirmation | ui::kMfYesButton | ui::kMfNoButton) !=
      ui::kCmYes) {
    return;
  }

  bool lock_refused = false;
  Tally tally;
  // Only a move removes items from the source, so only a move needs them in descending order.
  const std::vector<int> items = CardsToProcess(*source, move);
  CardsProgress progress(services_.progress, move ? kMoving : kCopying, items.size());
  // The step stands in the loop header so that skipped and failed cards, which leave by continue,
  // advance the progress too.
  for (std::size_t n = 0; n < items.size(); ++n, progress.Step()) {
    if (StopAsked()) {
      // The current card counts as untried: a stop at n = 4 of 10 leaves 6.
      tally.untried = static_cast<int>(items.size() - n);
      break;
    }
    const int i = items[n];
    // Refers to the source's card, so it must not be used after RemoveItem below.
    const model::CardRecord& card = source->card_list()->At(static_cast<std::size_t>(i));
    // The target has no list after a refused lock; the search for duplicates is then left out.
    if (target->card_list() != nullptr && target->card_list()->SearchTitle(card.Title()).found) {
      const std::uint16_t answer =
          services_.ask_duplicate ? services_.ask_duplicate(card.Title(), &ask) : kDuplicateSkip;
      if (answer != kDuplicateAdd && answer != kDuplicateAll) {
        // Skipped by choice, so it is not counted among the cards left in the closing notice.
        ++tally.skipped;
        continue;
      }
    }
    std::unique_ptr<model::CardRecord> clone =
        source->card_list()->CloneAt(static_cast<std::size_t>(i));
    clone->SetTopic(target->topic_index());
    // A move appends and withdraws in one transaction: the card is never in both topics, nor
    // in neither. The source card still carries the source topic's number.
    const bool stored =
        move ? target->card_set()->MoveCard(card, *clone) : target->card_set()->AppendCard(*clone);
    if (!stored) {
      // A refused lock ends the operation; any other failure has been shown and the next card
      // is tried. Either way the source card stays where it is.
      if (LockRefused()) {
        lock_refused = true;
        // The card that met the lock is counted as untried, not failed, which makes the notice
        // speak of a stopped run.
        tally.untried = static_cast<int>(items.size() - n);
        break;
      }
      ++tally.failed;
      continue;
    }
    // Shown at once, not only at the reload, so a later card with the same title is found as a
    // duplicate.
    target->InsertCard(clone);
    if (move) source->RemoveItem(i);
    ++tally.done;
  }
  // Reload passes the same progress service to LoadCards, so this run must be closed before it.
  progress.Finish();
  // If the target's reload is refused the lock, the flag keeps the source from trying it and only
  // clears its marks.
  Reload(*target, &lock_refused);
  Reload(*source, &lock_refused);
  DrawView();
  ReportUnfinished(move ? CardOperation::kMove : CardOperation::kCopy, tally);
}

void MoverWindow::DeleteCards() {
  CardListPane* pane = ActivePane();
  if (pane == nullptr) return;
  bool lock_refused = false;
  Tally tally;
  // An empty pane or a No skips the block, but the reload below still runs.
  if (pane->item_count() > 0 &&
      ui::MessageBox(String(kConfirmDelete),
                     ui::kMfConfirmation | ui::kMfYesButton | ui::kMfNoButton) == ui::kCmYes) {
    const std::vector<int> items = CardsToProcess(*pane, true);
    // Ends with this block, so the progress is closed before the reload and the notice.
    CardsProgress progress(services_.progress, kDeleting, items.size());
    for (std::size_t n = 0; n < items.size(); ++n, progress.Step()) {
      // Esc is tested before the card is touched, so the current card stays and counts as untried.
      const Outcome outcome = StopAsked() ? Outcome::kStopped : WithdrawCard(*pane, items[n]);
      if (outcome == Outcome::kStopped) {
        tally.untried = static_cast<int>(items.size() - n);
        break;
      }
      if (outcome == Outcome::kRefused) {
        lock_refused = true;
        tally.untried = static_cast<int>(items.size() - n);
        break;
      }
      // Both branches are lvalues of the same type, so the increment reaches the chosen counter
      // itself.
      ++(outcome == Outcome::kDone ? tally.done : tally.failed);
    }
  }
  Reload(*pane, &lock_refused);
  DrawView();
  ReportUnfinished(CardOperation::kDelete, tally);
}

// Builds three lines: how the run ended, how many cards were done and how many are left. A stopped
// copy with done 3 and left 2 reports 3 copied and 2 remaining.
std::string UnfinishedNotice(CardOperation operation, int done, int left, bool stopped) {
  struct Words {
    std::string_view stopped;
    std::string_view with_errors;
    std::string_view done;
  };
  // Indexed by the value of CardOperation, so the rows must keep the order of that enumeration:
  // copy, move, delete.
  static constexpr Words kWords[] = {
      {"Копирование остановлено."_cp, "Копирование закончено с ошибками."_cp, "Скопировано"_cp},
      {"Перенос остановлен."_cp, "Перенос закончен с ошибками."_cp, "Перенесено"_cp},
      {"Удаление остановлено."_cp, "Удаление закончено с ошибками."_cp, "Удалено"_cp},
  };
  const Words& words = kWords[static_cast<int>(operation)];
  return "\x03" + std::string(stopped ? words.stopped : words.with_errors) + "\n\x03" +
         std::string(words.done) + std::string(" карточек: "_cp) + std::to_string(done) +
         ".\n\x03" + std::string("Осталось: "_cp) + std::to_string(left) + ".";
}

// Silent when nothing is left over. Of 10 cards with 5 done, 1 failed and 4 untried, 5 are left,
// and the untried ones select the "stopped" wording; failures alone select "with errors".
void MoverWindow::ReportUnfinished(CardOperation operation, const Tally& tally) {
  const int left = tally.failed + tally.untried;
  if (left == 0) return;
  ui::MessageBox(UnfinishedNotice(operation, tally.done, left, tally.untried > 0),
                 ui::kMfInformation | ui::kMfOKButton);
}

// --- the text viewer ---------------------------------------------------------------------------

void MoverWindow::HideTextViewer() {
  // The viewer was built on the two bars, so it goes before them. Each pointer is tested by itself
  // because the bars can exist without a viewer when its creation fails.
  if (text_viewer_ != nullptr) Destroy(text_viewer_);
  if (viewer_h_bar_ != nullptr) Destroy(viewer_h_bar_);
  if (viewer_v_bar_ != nullptr) Destroy(viewer_v_bar_);
  // PlaceViews, MakePane and the toggle test these pointers to learn whether a viewer is there.
  text_viewer_ = nullptr;
  viewer_h_bar_ = viewer_v_bar_ = nullptr;
}

void MoverWindow::ToggleTextViewer() {
  // A viewer counts as open when some view answers the query or when this window holds one.
  if (ui::Message(this, ui::kEvBroadcast, mover_cm::kQueryTextViewer) != nullptr ||
      text_viewer_ != nullptr) {
    HideTextViewer();
    // Gives the focus back to the list once the viewer is gone.
    if (CardListPane* pane = ActivePane()) pane->Select();
    DrawView();
    return;
  }
  CardListPane* pane = ActivePane();
  if (pane == nullptr || pane->item_count() == 0) {
    ui::MessageBox(String(kNoCardToView), ui::kMfWarning | ui::kMfCancelButton);
    return;
  }
  const ui::Rect r = ViewerArea();
  // The focused index is clamped because At needs an existing item.
  const model::CardRecord& card = pane->card_list()->At(
      static_cast<std::size_t>(std::clamp(pane->focused(), 0, pane->item_count() - 1)));
  if (!services_.make_text_viewer) return;
  // The bars are made first because the viewer's factory takes them.
  viewer_v_bar_ = Insert(std::make_unique<ui::ScrollBar>(ui::Rect(r.b.x, r.a.y, r.b.x + 1, r.b.y)));
  viewer_h_bar_ = Insert(std::make_unique<ui::ScrollBar>(ui::Rect(r.a.x, r.b.y - 1, r.b.x, r.b.y)));
  std::unique_ptr<ui::View> viewer = services_.make_text_viewer(
      ui::Rect(r.a.x, r.a.y, r.b.x, r.b.y - 1), viewer_h_bar_, viewer_v_bar_, card);
  // A factory that gives no viewer would otherwise leave two bare bars on the window.
  if (viewer == nullptr) {
    HideTextViewer();
    return;
  }
  text_viewer_ = Insert(std::move(viewer));
  DrawView();
}

// --- events ------------------------------------------------------------------------------------

void MoverWindow::SelectGroup(bool mark) {
  CardListPane* pane = ActivePane();
  if (pane == nullptr || pane->item_count() == 0) return;
  model::CardList::MarkColumn column = model::CardList::MarkColumn::kFirst;
  std::string fill;
  if (AskGroup(&column, &fill) == ui::kCmOK) MarkGroup(*pane, mark, column, fill);
  // MarkGroup does not redraw, so the new marks appear only here.
  pane->DrawView();
  pane->FocusItem(pane->focused());
}

// Broadcasts and topic commands that belong to the window are consumed here; everything else goes
// on to the dialog. Keys and clicks first settle which pane is active, since the dialog's handling
// and later operations rely on it.
void MoverWindow::HandleEvent(ui::Event& event) {
  if (event.what == ui::kEvBroadcast) {
    switch (event.message.command) {
      case mover_cm::kQuery:
      case mover_cm::kAnswer:
        // Clearing the event is the whole answer: the sender sees that it was taken and so that
        // the window is open.
        ClearEvent(event);
        return;
      case mover_cm::kTextViewer:
        ClearEvent(event);
        ToggleTextViewer();
        return;
      case mover_cm::kCopy:
        // Cleared before the work starts, because the operation runs modal boxes with events of
        // their own.
        ClearEvent(event);
        CopyCards();
        return;
      case mover_cm::kMove:
        ClearEvent(event);
        MoveCards();
        return;
      case mover_cm::kDelete:
        ClearEvent(event);
        DeleteCards();
        return;
      default:
        break;
    }
  } else if (event.what == ui::kEvCommand && event.message.command >= model::kTopicCommandFirst &&
             event.message.command <= model::kTopicCommandLast) {
    ClearEvent(event);
    // The offset from the first topic command is the topic number: 10005 loads topic 5.
    LoadTopic(event.message.command - model::kTopicCommandFirst);
    return;
  }

  bool tab = false;
  if (event.what == ui::kEvKeyDown) {
    const std::uint16_t key = event.key_down.key_code;
    bool mark = false;
    if (key == ui::kKeyTab || key == ui::kKeyShiftTab) {
      tab = true;
      // Negation swaps sides, which needs kLeft and kRight to be opposite, nonzero values. With
      // one pane the active side stays.
      if (right_ != nullptr) active_ = static_cast<std::int16_t>(-active_);
      if (CardListPane* pane = ActivePane()) pane->FocusItem(pane->focused());
    } else if (IsGroupKey(event.key_down, IsPane(current()), &mark)) {
      SelectGroup(mark);
    }
  } else if (event.what == ui::kEvMouseDown) {
    // A click anywhere in a list makes its side active, before the dialog handles the click
    // itself.
    if (left_ != nullptr && left_->MouseInView(event.mouse.where)) {
      active_ = kLeft;
    } else if (right_ != nullptr && right_->MouseInView(event.mouse.where)) {
      active_ = kRight;
    }
  }
  Dialog::HandleEvent(event);
  // With a text viewer among the selectable views, Tab may land elsewhere than the pane made
  // active above; the pane that has the focus is the active one.
  if (tab && IsPane(current())) {
    // Corrects the swap made above when the focus went to the other pane, so that the next
    // operation works on the list the user sees focused.
    active_ = current() == left_ ? kLeft : kRight;
    ActivePane()->FocusItem(ActivePane()->focused());
  }
}

}  // namespace mover
