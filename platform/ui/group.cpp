/*
 * Lets a view own child views and act as one with them. HandleEvent offers an event to the base
 * view, then picks a route by event class, and HandleBy filters what a child receives. Execute
 * repeats that routing until EndModal records a command that Valid accepts, while ExecView
 * surrounds such a run with saving and restoring focus, options and commands. The order of
 * subviews_ is depth, tab order and data record layout at once, so inserting in the middle affects
 * all three. Handlers may remove children during routing, so pointers are looked up again before
 * use.
 */
#include "platform/ui/group.h"

#include <algorithm>

#include "platform/ui/commands.h"

namespace ui {
namespace {

constexpr std::size_t kNpos = static_cast<std::size_t>(-1);

// Disabled views fail this test too, so neither Tab nor the choice of a new current view after a
// removal lands on one.
bool IsSelectableAndVisible(const View& v) {
  return v.GetState(kSfVisible) && (v.options() & kOfSelectable) != 0 && !v.GetState(kSfDisabled);
}

}  // namespace

Group::Group(const Rect& bounds) : View(bounds) {
  SetOptions(options() | kOfSelectable | kOfBuffered);
  // All sixteen event bits are taken because an owning group's HandleBy tests this mask before
  // passing an event in; a bit missing here would hide that event from the subviews as well.
  SetEventMask(0xFFFF);
}

Group::~Group() {
  // Subviews go front to back, with current_ cleared first so nothing points at a dead view.
  current_ = nullptr;
  while (!subviews_.empty()) subviews_.pop_back();
}

// --- Subviews ---------------------------------------------------------------------------------

View* Group::Insert(std::unique_ptr<View> view) {
  return InsertAt(std::move(view), subviews_.size(), true);
}

View* Group::InsertBefore(std::unique_ptr<View> view, View* target) {
  // The new view takes the target's index and pushes the target one place towards the front: with
  // the target at 2, the view lands at 2 and the target moves to 3. A target that is not a subview
  // is treated like null.
  std::size_t at = target == nullptr ? 0 : PositionOf(target);
  if (at == kNpos) at = 0;
  return InsertAt(std::move(view), at, true);
}

View* Group::InsertAt(std::unique_ptr<View> view, std::size_t position, bool center) {
  if (view == nullptr || view->owner() != nullptr) return nullptr;
  View* p = view.get();
  if (center && (p->options() & kOfCentered) != 0) {
    Rect r = p->GetBounds();
    Point at = r.a;
    // Origins are relative to the group: a 30-column view in an 80-column group gets x = 25.
    if ((p->options() & kOfCenterX) != 0) at.x = (size().x - r.Width()) / 2;
    if ((p->options() & kOfCenterY) != 0) at.y = (size().y - r.Height()) / 2;
    p->origin_ = at;
  }
  bool visible = p->GetState(kSfVisible);
  // The visible bit is taken off directly and raised again through SetState only once the view has
  // its owner and its place in the Z-order, so that showing it runs with both known.
  p->state_ &= static_cast<std::uint16_t>(~kSfVisible);
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(position), std::move(view));
  p->SetOwner(this);
  // A view joining an active group has to catch up, since Group::SetState reached only the
  // subviews present when it ran.
  if (GetState(kSfActive)) p->SetState(kSfActive, true);
  if (visible) p->SetState(kSfVisible, true);
  if (visible && IsSelectableAndVisible(*p)) SetCurrent(p);
  return p;
}

std::unique_ptr<View> Group::Remove(View* view) {
  std::size_t i = PositionOf(view);
  if (i == kNpos) return nullptr;
  bool visible = view->GetState(kSfVisible);
  if (visible) view->SetState(kSfVisible, false);
  if (current_ == view) SetCurrent(nullptr);
  // The SetState calls above may run code that reorders the subviews, so the index is looked up
  // again.
  i = PositionOf(view);
  std::unique_ptr<View> out = std::move(subviews_[i]);
  subviews_.erase(subviews_.begin() + static_cast<std::ptrdiff_t>(i));
  out->SetOwner(nullptr);
  // Put back without SetState: the view leaves marked as visible, and InsertAt will show it if it
  // is inserted again.
  if (visible) out->state_ |= kSfVisible;
  out->state_ &= static_cast<std::uint16_t>(~(kSfActive | kSfSelected | kSfFocused | kSfExposed));
  if (current_ == nullptr) {
    SetCurrent(FirstThat([](View& v) { return IsSelectableAndVisible(v); }));
  }
  return out;
}

void Group::Destroy(View* view) { Remove(view).reset(); }

std::vector<View*> Group::Subviews() const {
  std::vector<View*> out;
  out.reserve(subviews_.size());
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) out.push_back(it->get());
  return out;
}

View* Group::First() const { return subviews_.empty() ? nullptr : subviews_.back().get(); }

View* Group::Last() const { return subviews_.empty() ? nullptr : subviews_.front().get(); }

int Group::IndexOf(const View* view) const {
  std::size_t i = PositionOf(view);
  // With three subviews the front one sits at index 2 and gives 3 - 2 = 1; the back one, at index
  // 0, gives 3.
  return i == kNpos ? 0 : static_cast<int>(subviews_.size() - i);
}

View* Group::At(int k) const {
  if (k < 1 || static_cast<std::size_t>(k) > subviews_.size()) return nullptr;
  return subviews_[subviews_.size() - static_cast<std::size_t>(k)].get();
}

void Group::ForEach(const std::function<void(View&)>& f) {
  // A snapshot, so that f may reorder the subviews; views it removes are skipped.
  std::vector<View*> order;
  for (auto& v : subviews_) order.push_back(v.get());
  for (View* v : order) {
    // PositionOf compares addresses only, so asking about a view that f has destroyed does not
    // read it.
    if (PositionOf(v) != kNpos) f(*v);
  }
}

View* Group::FirstThat(const std::function<bool(View&)>& pred) const {
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (pred(**it)) return it->get();
  }
  return nullptr;
}

std::size_t Group::PositionOf(const View* view) const {
  for (std::size_t i = 0; i < subviews_.size(); ++i) {
    if (subviews_[i].get() == view) return i;
  }
  return kNpos;
}

// --- Focus ------------------------------------------------------------------------------------

void Group::SetCurrent(View* p, bool normal_select) {
  if (current_ == p) return;
  View* old = current_;
  if (old != nullptr) {
    // Focus leaves the old view before current_ changes and reaches the new one afterwards. With
    // normal_select false the selected bits stay as they are, which ExecView uses to keep the view
    // underneath selected.
    if (old->GetState(kSfFocused)) old->SetState(kSfFocused, false);
    if (normal_select) old->SetState(kSfSelected, false);
  }
  current_ = p;
  if (p != nullptr) {
    if (normal_select) p->SetState(kSfSelected, true);
    // Focus is handed down only if this group has it; otherwise p receives it when SetState later
    // focuses the group.
    if (GetState(kSfFocused)) p->SetState(kSfFocused, true);
  }
}

View* Group::FindNext(bool forwards) const {
  if (subviews_.empty()) return nullptr;
  std::size_t n = subviews_.size();
  // Without a current view the search starts one step before the wanted end: forwards from n - 1,
  // so that index 0 is tried first, backwards from 0, so that n - 1 is. The start itself is tried
  // last, so the result can be the current view, and both callers test for that.
  std::size_t start = current_ != nullptr ? PositionOf(current_) : (forwards ? n - 1 : 0);
  std::size_t i = start;
  for (std::size_t step = 0; step < n; ++step) {
    // Forwards is insertion order: towards the front, wrapping to the back.
    i = forwards ? (i + 1) % n : (i + n - 1) % n;
    if (IsSelectableAndVisible(*subviews_[i])) return subviews_[i].get();
    if (i == start) break;
  }
  return nullptr;
}

void Group::SelectNext(bool forwards) {
  View* p = FindNext(forwards);
  if (p != nullptr && p != current_) p->Select();
}

bool Group::FocusNext(bool forwards) {
  View* p = FindNext(forwards);
  // Having nowhere else to go counts as success.
  if (p == nullptr || p == current_) return true;
  return p->Focus();
}

// --- Modal execution --------------------------------------------------------------------------

std::uint16_t Group::ExecView(View* p) {
  if (p == nullptr) return kCmCancel;
  std::uint16_t saved_options = p->options();
  Group* saved_owner = p->owner();
  View* saved_current = current_;
  CommandSet saved_commands = GetCommands();
  // Must come before Insert: InsertAt would make a selectable, visible view current with normal
  // selection and so take the selected bit from the view underneath.
  p->SetOption(kOfSelectable, false);
  // Tells Group::EndModal to record the command in p; without this bit it would pass the command
  // on instead.
  p->SetState(kSfModal, true);
  if (saved_owner == nullptr) {
    Insert(std::unique_ptr<View>(p));
  }
  // The view that was current stays selected underneath but looks inactive while p runs.
  bool was_active =
      saved_current != nullptr && saved_current != p && saved_current->GetState(kSfActive);
  if (was_active) saved_current->SetState(kSfActive, false);
  if (p->owner() == this) {
    SetCurrent(p, false);
    if (!p->GetState(kSfSelected)) p->SetState(kSfSelected, true);
  }
  std::uint16_t result = p->Execute();
  if (saved_owner == nullptr) {
    // The caller keeps ownership; Remove hands the pointer back.
    [[maybe_unused]] View* released = Remove(p).release();
  }
  // Remove may have chosen another current view, so the earlier one is put back here.
  SetCurrent(saved_current, false);
  if (was_active && PositionOf(saved_current) != kNpos) saved_current->SetState(kSfActive, true);
  if (saved_owner == nullptr && p->GetState(kSfSelected)) p->SetState(kSfSelected, false);
  p->SetState(kSfModal, false);
  p->SetOptions(saved_options);
  SetCommands(saved_commands);
  return result;
}

std::uint16_t Group::Execute() {
  do {
    // Cleared on each pass of the outer loop, so that event handling resumes when Valid refuses
    // the ending command. Since 0 means still running, EndModal(0) does not end the loop.
    end_state_ = 0;
    do {
      Event e;
      GetEvent(e);
      HandleEvent(e);
      // A quit that the modal view leaves alone (Alt-X on the status line, the menu's exit)
      // cancels it and goes on to its owner, and so on out to the program, which ends: the key
      // shown on the status line works wherever it is shown. A view that refuses to be cancelled
      // stays open and the quit is dropped.
      if (e.what == kEvCommand && e.message.command == kCmQuit && owner() != nullptr &&
          end_state_ == 0 && Valid(kCmCancel)) {
        EndModal(kCmCancel);
        PutEvent(e);
      }
    } while (end_state_ == 0);
  } while (!Valid(end_state_));
  return end_state_;
}

void Group::EndModal(std::uint16_t command) {
  if (GetState(kSfModal)) {
    end_state_ = command;
  } else {
    View::EndModal(command);
  }
}

// --- View overrides ---------------------------------------------------------------------------

void Group::Draw() {
  for (auto& v : subviews_) {
    if (v->GetState(kSfVisible)) v->Draw();
  }
}

void Group::Redraw() {
  if (Exposed()) Draw();
}

void Group::HandleBy(View* view, Event& event) {
  if (view == nullptr || event.what == kEvNothing) return;
  // A disabled view is cut off from mouse and focused events but still receives the others, such
  // as those sent by RouteToAll.
  if (view->GetState(kSfDisabled) && (event.what & (kPositionalEvents | kFocusedEvents)) != 0) {
    return;
  }
  if ((view->event_mask() & event.what) != 0) view->HandleEvent(event);
}

void Group::RouteFocused(Event& event) {
  // The return inside ends one pass only; later passes still run but find kEvNothing and do
  // nothing. A current view that also has kOfPreProcess gets an unconsumed event in both phases
  // and can tell them apart by phase().
  auto phase_pass = [&](Phase phase, std::uint16_t option) {
    phase_ = phase;
    for (View* v : Subviews()) {
      if (event.what == kEvNothing) return;
      // A view may have been removed by one handled before it.
      if (PositionOf(v) == kNpos) continue;
      if ((v->options() & option) != 0) HandleBy(v, event);
    }
  };
  phase_pass(Phase::kPreProcess, kOfPreProcess);
  phase_ = Phase::kFocused;
  HandleBy(current_, event);
  phase_pass(Phase::kPostProcess, kOfPostProcess);
  phase_ = Phase::kFocused;
}

void Group::RouteToAll(Event& event) {
  for (View* v : Subviews()) {
    if (event.what == kEvNothing) return;
    if (PositionOf(v) == kNpos) continue;
    HandleBy(v, event);
  }
}

void Group::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.what == kEvNothing) return;
  if ((event.what & kFocusedEvents) != 0) {
    RouteFocused(event);
  } else if ((event.what & kPositionalEvents) != 0) {
    phase_ = Phase::kFocused;
    // The front-most match is the sole candidate: if it is disabled or its mask lacks the event,
    // the views behind it are not tried.
    HandleBy(FirstThat([&](View& v) { return v.ContainsMouse(event); }), event);
  } else {
    phase_ = Phase::kFocused;
    RouteToAll(event);
  }
}

void Group::SetState(std::uint16_t mask, bool enable) {
  View::SetState(mask, enable);
  if ((mask & (kSfActive | kSfDragging)) != 0) {
    // The mask is narrowed first, so that a focused bit arriving together with the active one does
    // not reach every subview.
    ForEach([&](View& v) { v.SetState(mask & (kSfActive | kSfDragging), enable); });
  }
  if ((mask & kSfFocused) != 0 && current_ != nullptr) current_->SetState(kSfFocused, enable);
  if ((mask & kSfExposed) != 0) {
    ForEach([&](View& v) {
      if (v.GetState(kSfVisible)) v.SetState(kSfExposed, enable);
    });
  }
}

void Group::ChangeBounds(const Rect& bounds) {
  Point delta = bounds.Size() - size();
  origin_ = bounds.a;
  size_ = bounds.Size();
  // Subview origins are relative to the group, so a pure move leaves them alone. Growing from
  // 40x10 to 50x12 gives a delta of (10, 2), from which CalcBounds works out each subview's new
  // place.
  if (delta.x != 0 || delta.y != 0) {
    for (auto& v : subviews_) {
      Rect r;
      v->CalcBounds(r, delta);
      if (r.Size() != v->size()) {
        v->ChangeBounds(r);
      } else {
        // Same size: a move needs no relayout inside.
        v->origin_ = r.a;
      }
    }
  }
  DrawView();
}

std::uint16_t Group::GetHelpCtx() const {
  std::uint16_t h = kHcNoContext;
  // This recurses through nested groups, so the innermost current view with a context wins and the
  // group's own context is the fallback.
  if (current_ != nullptr) h = current_->GetHelpCtx();
  if (h == kHcNoContext) h = View::GetHelpCtx();
  return h;
}

bool Group::Valid(std::uint16_t command) {
  if (command == kCmReleasedFocus) {
    // A current view without kOfValidate gives up the focus without being asked.
    if (current_ != nullptr && (current_->options() & kOfValidate) != 0) {
      return current_->Valid(command);
    }
    return true;
  }
  // Insertion order, so that the first refusing control is the first one the user meets.
  for (auto& v : subviews_) {
    if (!v->Valid(command)) return false;
  }
  return true;
}

std::size_t Group::DataSize() const {
  std::size_t n = 0;
  for (auto& v : subviews_) n += v->DataSize();
  return n;
}

void Group::GetData(std::span<std::uint8_t> record) const {
  std::size_t at = 0;
  for (auto& v : subviews_) {
    std::size_t n = v->DataSize();
    // Copying stops at the first view that does not fit. With sizes 2, 4 and 1 and a 5-byte
    // record, the first view fills bytes 0 and 1, the second would end at 6, and the third is not
    // tried either.
    if (at + n > record.size()) return;
    v->GetData(record.subspan(at, n));
    at += n;
  }
}

void Group::SetData(std::span<const std::uint8_t> record) {
  std::size_t at = 0;
  for (auto& v : subviews_) {
    std::size_t n = v->DataSize();
    // The same stopping rule as in GetData; views past the end of a short record keep their
    // present data.
    if (at + n > record.size()) return;
    v->SetData(record.subspan(at, n));
    at += n;
  }
}

}  // namespace ui
