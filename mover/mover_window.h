// The Mover: a window with the cards of two topics side by side, between which the user copies,
// moves and deletes cards and opens a text view of a card.
//
// The first topic chosen fills the left pane, the second the right one; every later choice
// refills the active pane (the one the user worked in last: Tab, Shift+Tab and the mouse switch
// it). Copy and move take the active pane's marked cards (or, with none marked, the card under
// the cursor) into the other pane's topic; delete withdraws them from the active pane's topic.
// Afterwards both touched panes show the cards as stored, with no marks.
//
//   mover::MoverServices services;          // the "carts" cursor, the topic files, the texts...
//   mover::MoverWindow* mover = mover::MoverWindow::Open(*program->desktop(), services);
//   mover->LoadTopic(3);                    // what the application does for command 10003
//
// Commands (broadcasts from the application): 140 answered, 141 shows or hides the text viewer,
// 142 copy, 143 move, 144 delete (mover/commands.h); command events 10000..20000 load topic
// (command - 10000, model/topic_files.h).
// Query broadcast 4003 is answered. Gray plus and gray minus (and "+" and "-" typed while a
// pane has the focus, for terminals that cannot tell the keypad's keys apart) mark or unmark a
// group of cards by mark column (group_select_dialog.h).
//
// Cards are never lost: a move appends a card to the target topic and withdraws it from the
// source topic in one engine transaction, so whatever stops it — a refused lock, an error, a
// crash — leaves the card live in exactly one of the two. A table lock held by another station
// ends the operation at the refused card; the user is told who holds it, on a network engine,
// when the name is known. Esc stops an operation before its next card. A copy, move or delete
// that leaves cards undone (stopped by a lock or by the user, or failed cards) says how many
// cards were done and how many were left (UnfinishedNotice).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/card_record.h"
#include "model/progress.h"
#include "model/reporter.h"
#include "mover/card_list_pane.h"
#include "mover/commands.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/scroll_bar.h"
#include "tables/cursor.h"
#include "widgets/status_text_line.h"

namespace mover {

inline constexpr std::uint16_t kMoverHelpCtx = 141;
// Numbers of the program's strings the window shows.
inline constexpr int kNoCardToView = 206;   // warning: no card for the text viewer
inline constexpr int kConfirmCopy = 215;    // Yes/No before a copy
inline constexpr int kConfirmMove = 216;    // Yes/No before a move
inline constexpr int kConfirmDelete = 217;  // Yes/No before a delete
// Columns the viewer moves right of a lone left pane.
inline constexpr int kViewerShift = 38;

// The information box naming the station whose lock refused an operation.
std::string LockHolderNotice(std::string_view user_name);

// The three operations on marked cards.
enum class CardOperation { kCopy = 0, kMove = 1, kDelete = 2 };

// The information box after an operation that left cards undone, code page 866, three centred
// lines: that it stopped ("Перенос остановлен.") or met errors ("Перенос закончен с
// ошибками."), "Перенесено карточек: <done>." and "Осталось: <left>.".
std::string UnfinishedNotice(CardOperation operation, int done, int left, bool stopped);

// What the window needs from the rest of the program. Everything borrowed must outlive the
// window.
struct MoverServices {
  // REQUIRES: set; the "carts" cursor.
  tables::Cursor* carts = nullptr;
  // Where FileCol.col and NameCol.col are (empty: the current directory).
  std::filesystem::path topic_directory;
  // The registry the topic files load through; TypeRegistry::Default() when null.
  const streams::TypeRegistry* registry = nullptr;
  // The card layer's own messages (NoReporter() when null) and the progress of a topic load and
  // of a copy, move or delete of more than a few cards (NoProgress() when null).
  const model::Reporter* reporter = nullptr;
  model::Progress* progress = nullptr;
  // Text `number` of the program's string list. An empty text (or none) gives the window's own
  // English wording, so that no question is asked without words.
  std::function<std::string(int number)> program_string;
  // The duplicate prompt: kDuplicateAdd, kDuplicateAll or kDuplicateSkip for a card whose title
  // the target topic holds already; *ask false means "All" was chosen before in this operation.
  // Unset: every duplicate is skipped.
  std::function<std::uint16_t(std::string_view title, bool* ask)> ask_duplicate;
  // A view showing `card`'s text over `bounds` with the two bars (siblings in the window); null
  // when there is nothing to show (the reason has been shown). Unset: no viewer.
  std::function<std::unique_ptr<ui::View>(const ui::Rect& bounds, ui::ScrollBar* h_scroll_bar,
                                          ui::ScrollBar* v_scroll_bar,
                                          const model::CardRecord& card)>
      make_text_viewer;
  // Told when the window is destroyed, however it goes.
  std::function<void()> on_destroyed;
};

class MoverWindow : public ui::Dialog {
 public:
  // Which pane is active.
  static constexpr std::int16_t kLeft = 1;
  static constexpr std::int16_t kRight = -1;
  static constexpr std::int16_t kNone = 0;

  // A window without panes over `bounds`, titled "Mover", that cannot be moved, resized or
  // zoomed but can be closed.
  MoverWindow(const ui::Rect& bounds, MoverServices services);
  ~MoverWindow() override;

  // Makes a window over the desktop less one cell on every side and inserts it. Returns it
  // (owned by the desktop).
  static MoverWindow* Open(ui::Desktop& desktop, MoverServices services);

  CardListPane* left_pane() const { return left_; }
  CardListPane* right_pane() const { return right_; }
  ui::View* text_viewer() const { return text_viewer_; }
  std::int16_t active_pane() const { return active_; }
  CardListPane* ActivePane() const;
  // The pane that is not active; null with fewer than two panes.
  CardListPane* OtherPane() const;
  widgets::StatusTextLine* status_title() const { return status_title_; }
  widgets::StatusTextLine* status_count() const { return status_count_; }

  // Shows topic n: in a new left pane, then a new right pane, then in the active pane. False,
  // changing nothing, when either topic file has no entry n. A load refused by another
  // station's lock shows the pane empty.
  bool LoadTopic(int n);
  // Commands 142 and 143.
  void CopyCards() { TransferCards(false); }
  void MoveCards() { TransferCards(true); }
  // Command 144.
  void DeleteCards();
  // Command 141.
  void ToggleTextViewer();
  // Gray plus (mark true) and gray minus: asks for the group and (un)marks it in the active pane.
  void SelectGroup(bool mark);

  void HandleEvent(ui::Event& event) override;
  // The window follows the desktop (it is the desktop less one cell at any size) and lays its
  // panes, their bars and titles, the status lines and a shown text viewer out anew.
  void ChangeBounds(const ui::Rect& bounds) override;

 private:
  void PlaceViews();
  // Where the text viewer goes: over the other pane, or beside a lone left pane.
  ui::Rect ViewerArea() const;
  // The rectangles of the geometry, for a pane on `side`.
  ui::Rect ListBounds(std::int16_t side) const;
  ui::Rect BarBounds(std::int16_t side) const;
  ui::Rect TitleBounds(std::int16_t side, std::size_t name_length) const;
  CardListPane* MakePane(std::int16_t side);
  void SetTitleLine(CardListPane& pane, std::int16_t side, const std::string& name);
  std::int16_t SideOf(const CardListPane* pane) const { return pane == left_ ? kLeft : kRight; }

  // What became of the cards of one copy, move or delete.
  struct Tally {
    int done = 0;
    int failed = 0;   // an error was shown, the next card was tried
    int skipped = 0;  // the user chose to skip a duplicate
    int untried = 0;  // a refused lock or the user stopped the operation here
  };
  enum class Outcome { kDone, kFailed, kRefused, kStopped };

  void TransferCards(bool move);
  // The information box of UnfinishedNotice, when cards were left undone.
  void ReportUnfinished(CardOperation operation, const Tally& tally);
  // The indices an operation processes: the marked cards, or the focused one when none is.
  static std::vector<int> CardsToProcess(const CardListPane& pane, bool descending);
  // Reads the pane's topic again. A load refused by a lock keeps the cards shown, without
  // marks; *lock_refused then turns true, and while it is true no load is tried.
  void Reload(CardListPane& pane, bool* lock_refused);
  // Withdraws card `item` from the pane's topic and takes it out of the pane. kRefused when
  // another station's lock refused it (the holder has been named), kFailed after another failure
  // (shown).
  Outcome WithdrawCard(CardListPane& pane, int item);
  // Whether the cursor's last operation was refused by another station's table lock; tells the
  // user who holds it.
  bool LockRefused();
  void HideTextViewer();
  // The program's string, or the window's own text for it when the list has none.
  std::string String(int number) const;
  bool IsPane(const ui::View* view) const {
    return view != nullptr && (view == left_ || view == right_);
  }

  MoverServices services_;
  CardListPane* left_ = nullptr;  // subviews, or null
  CardListPane* right_ = nullptr;
  ui::View* text_viewer_ = nullptr;
  ui::ScrollBar* viewer_h_bar_ = nullptr;
  ui::ScrollBar* viewer_v_bar_ = nullptr;
  std::int16_t active_ = kNone;
  widgets::StatusTextLine* status_title_ = nullptr;  // subviews, made with the left pane
  widgets::StatusTextLine* status_count_ = nullptr;
};

}  // namespace mover
