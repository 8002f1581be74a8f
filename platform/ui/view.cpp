/*
 * Gives a view its basic behaviour: placement, order among its siblings, state, drawing, colours,
 * cursor, events, dragging and commands. Positions are local to a view, and walks up the owner
 * chain add or subtract origins to convert them. Drawn cells pass through WriteRow and climb the
 * tree; at each level they are clipped, cut where views in front cover them and darkened by
 * shadows, until the program's back end gets the rest. State changes redraw the view or its owner
 * and may give the owner another current view. The set of enabled commands is shared by the whole
 * program, with two flags that record changes to it.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <vector>

#include "platform/ui/commands.h"
#include "platform/ui/group.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/program.h"

namespace ui {
namespace {

// These five start disabled, and ResetCommands returns to the same set.
CommandSet InitialCommands() {
  CommandSet s = CommandSet::All();
  for (std::uint16_t c : {kCmZoom, kCmClose, kCmResize, kCmNext, kCmPrev}) s.Disable(c);
  return s;
}

// Built on first use, so it does not depend on the order in which static objects elsewhere are
// initialised.
CommandSet& CurrentCommands() {
  static CommandSet commands = InitialCommands();
  return commands;
}

// Cleared by TakeCommandSetChanged, so it covers the time since the last such call.
bool& CommandSetChanged() {
  static bool changed = false;
  return changed;
}

// Survives TakeCommandSetChanged; ResetCommands is what clears it.
bool& ChangedSinceReset() {
  static bool changed = false;
  return changed;
}

void NoteCommandSetChange() {
  CommandSetChanged() = true;
  ChangedSinceReset() = true;
}

// The shadow a view casts on what lies behind it: two columns to the right and one row below.
constexpr Point kShadowSize{2, 1};
// Replaces the attribute of a shadowed cell; the character is kept.
constexpr std::uint8_t kShadowAttr = 0x08;

}  // namespace

View::View(const Rect& bounds) : origin_(bounds.a), size_(bounds.Size()) {}

View::~View() = default;

// --- Geometry ---------------------------------------------------------------------------------

Rect View::GetClipRect() const {
  // Each owner's extent is moved into this view's coordinates before it cuts the clip. A 20 by 5
  // view at (5, 2) in a 15 by 10 owner sees that owner as (-5, -2) to (10, 8), so columns 0 to 9
  // remain.
  Rect clip = GetExtent();
  Point offset{0, 0};
  const View* v = this;
  while (v->owner_ != nullptr) {
    offset += v->origin_;
    Rect owner_extent = v->owner_->GetExtent();
    owner_extent.Move(-offset.x, -offset.y);
    clip.Intersect(owner_extent);
    v = v->owner_;
  }
  return clip;
}

void View::Locate(Rect bounds) {
  Point min, max;
  SizeLimits(min, max);
  // std::clamp needs ordered bounds, so max is raised to min where it is smaller and min wins. The
  // top left corner stays where the caller put it.
  bounds.b.x = bounds.a.x + std::clamp(bounds.Width(), min.x, std::max(min.x, max.x));
  bounds.b.y = bounds.a.y + std::clamp(bounds.Height(), min.y, std::max(min.y, max.y));
  if (bounds == GetBounds()) return;
  // Asked before the move: afterwards the view may be out of sight, while its old place still
  // needs drawing.
  bool redraw_under = Exposed() && owner_ != nullptr;
  ChangeBounds(bounds);
  // What the view covered before may now show the views behind it.
  if (redraw_under) owner_->DrawView();
}

void View::MoveTo(int x, int y) { Locate(Rect(Point{x, y}, Point{x, y} + size_)); }

void View::GrowTo(int x, int y) { Locate(Rect(origin_, origin_ + Point{x, y})); }

// Takes the bounds as they are; the size limits are applied in Locate and CalcBounds.
void View::ChangeBounds(const Rect& bounds) {
  origin_ = bounds.a;
  size_ = bounds.Size();
  DrawView();
}

void View::CalcBounds(Rect& bounds, Point delta) {
  Point s = owner_ != nullptr ? owner_->size() : Point{0, 0};
  // Someone else placed the view since the last relayout (or there was none): a new run starts
  // from here.
  if (!layout_.valid || layout_.result != GetBounds()) {
    // delta is the growth of the owner, so s - delta is its size before this change.
    layout_.base = GetBounds();
    layout_.base_owner_size = s - delta;
  }
  // Starts from the base, not from the last result, so rounding does not add up. Take a relative
  // edge at 5 while the owner goes from 80 to 40 and back: it moves to 3 and returns to 5, where
  // scaling the 3 would give 6.
  bounds = layout_.base;
  const Point from = layout_.base_owner_size;
  bool scaled = true;
  auto grow = [&](int& coordinate, int old_size, int new_size) {
    if ((grow_mode_ & kGfGrowRel) == 0) {
      coordinate += new_size - old_size;
    } else if (old_size > 0) {
      // Half of old_size is added to round to the nearest cell: (5 * 40 + 40) / 80 is 3.
      coordinate = (coordinate * new_size + old_size / 2) / old_size;
    } else {
      scaled = false;  // nothing to scale from: keep it, and start afresh next time
    }
  };
  if ((grow_mode_ & kGfGrowLoX) != 0) grow(bounds.a.x, from.x, s.x);
  if ((grow_mode_ & kGfGrowHiX) != 0) grow(bounds.b.x, from.x, s.x);
  if ((grow_mode_ & kGfGrowLoY) != 0) grow(bounds.a.y, from.y, s.y);
  if ((grow_mode_ & kGfGrowHiY) != 0) grow(bounds.b.y, from.y, s.y);
  Point min, max;
  SizeLimits(min, max);
  bounds.b.x = bounds.a.x + std::clamp(bounds.Width(), min.x, std::max(min.x, max.x));
  bounds.b.y = bounds.a.y + std::clamp(bounds.Height(), min.y, std::max(min.y, max.y));
  // Kept to recognise at the next call whether the view still stands where this run put it.
  layout_.result = bounds;
  layout_.valid = scaled;
}

void View::SizeLimits(Point& min, Point& max) {
  min = {0, 0};
  if (owner_ != nullptr) {
    max = owner_->size();
  } else {
    max = {0x7FFF, 0x7FFF};
  }
}

Point View::MakeGlobal(Point local) const {
  // The view's own origin is included, as is the topmost one. MakeLocal subtracts the same
  // origins, so the two undo each other.
  for (const View* v = this; v != nullptr; v = v->owner_) local += v->origin_;
  return local;
}

Point View::MakeLocal(Point global) const {
  for (const View* v = this; v != nullptr; v = v->owner_) global -= v->origin_;
  return global;
}

// Goes by position alone. Visibility is tested in ContainsMouse, and neither notices a view in
// front.
bool View::MouseInView(Point global) const { return GetExtent().Contains(MakeLocal(global)); }

bool View::ContainsMouse(const Event& event) const {
  return GetState(kSfVisible) && MouseInView(event.mouse.where);
}

// --- Tree -------------------------------------------------------------------------------------

View* View::Next() const {
  if (owner_ == nullptr) return nullptr;
  // subviews_ is ordered from back to front, so the next view, one step further back, has the
  // smaller index and the rearmost view has none.
  std::size_t i = owner_->PositionOf(this);
  return i == 0 ? nullptr : owner_->subviews_[i - 1].get();
}

View* View::NextView() const {
  if (owner_ == nullptr) return nullptr;
  View* n = Next();
  return n != nullptr ? n : owner_->First();
}

View* View::Prev() const {
  if (owner_ == nullptr) return nullptr;
  std::size_t i = owner_->PositionOf(this);
  // One step nearer the front; for the frontmost view i + 1 is past the end.
  return i + 1 >= owner_->subviews_.size() ? nullptr : owner_->subviews_[i + 1].get();
}

View* View::PrevView() const {
  if (owner_ == nullptr) return nullptr;
  View* p = Prev();
  return p != nullptr ? p : owner_->Last();
}

Group* View::TopGroup() {
  View* v = this;
  while (v->owner_ != nullptr) v = v->owner_;
  // Null for a tree that does not hang under the program; MouseEvent and ResetCursor rely on this.
  return v == Program::Instance() ? Program::Instance() : nullptr;
}

// --- State ------------------------------------------------------------------------------------

void View::SetState(std::uint16_t mask, bool enable) {
  // The bits change even without an owner; the redrawing, the choice of a current view and the
  // focus message below need one.
  if (enable) {
    state_ |= mask;
  } else {
    state_ &= static_cast<std::uint16_t>(~mask);
  }
  if (owner_ == nullptr) return;
  if ((mask & kSfVisible) != 0) {
    // In an exposed owner this flag is switched along with visibility.
    if (owner_->GetState(kSfExposed)) SetState(kSfExposed, enable);
    if (enable && GetState(kSfShadow)) {
      // The shadow darkens the views behind, so they are drawn again under it.
      owner_->DrawView();
    } else if (enable) {
      DrawView();
    } else {
      // A hidden view leaves a gap that shows what lies behind it, so the owner has to draw.
      owner_->DrawView();
    }
    if ((options_ & kOfSelectable) != 0 && owner_ != nullptr) {
      // The owner's current view must stay a visible one.
      if (!enable && owner_->current() == this) owner_->SetCurrent(nullptr);
      // Reached on showing as well as on hiding, so a view that appears in an owner with no
      // current view can fill that place.
      if (owner_->current() == nullptr) {
        owner_->SetCurrent(owner_->FirstThat([](View& v) {
          return v.GetState(kSfVisible) && (v.options() & kOfSelectable) != 0 &&
                 !v.GetState(kSfDisabled);
        }));
      }
    }
  }
  if ((mask & kSfShadow) != 0) owner_->DrawView();
  if ((mask & kSfFocused) != 0) {
    // The view goes along as info, so a receiver can tell which one gained or lost the focus.
    Message(owner_, kEvBroadcast, enable ? kCmReceivedFocus : kCmReleasedFocus, this);
  }
}

void View::SetOption(std::uint16_t mask, bool enable) {
  if (enable) {
    options_ |= mask;
  } else {
    options_ &= static_cast<std::uint16_t>(~mask);
  }
}

std::uint16_t View::GetHelpCtx() const {
  // DragView holds this flag for the length of its loop, so the help context changes for that
  // time.
  if (GetState(kSfDragging)) return kHcDragging;
  return help_ctx_;
}

void View::Show() {
  // Showing a visible view again would redraw for nothing, so the state is tested first.
  if (!GetState(kSfVisible)) SetState(kSfVisible, true);
}

void View::Hide() {
  if (GetState(kSfVisible)) SetState(kSfVisible, false);
}

bool View::Exposed() const {
  const View* v = this;
  for (; v->owner_ != nullptr; v = v->owner_) {
    if (!v->GetState(kSfVisible)) return false;
  }
  // The root has to be the program, so drawing in a detached tree does nothing. Being covered by a
  // sibling does not count here; that is worked out row by row while writing.
  return v == Program::Instance() && v->GetState(kSfVisible) && !GetClipRect().Empty();
}

void View::Select() {
  if ((options_ & kOfSelectable) == 0) return;
  if ((options_ & kOfTopSelect) != 0) {
    // PutInFrontOf ends with SetCurrent, so this way also makes the view current.
    MakeFirst();
  } else if (owner_ != nullptr) {
    owner_->SetCurrent(this);
  }
}

bool View::Focus() {
  if ((state_ & (kSfSelected | kSfModal)) != 0) return true;
  if (owner_ == nullptr) return true;
  // The owners take the focus first, from the top down; if one of them cannot, nothing changes at
  // this level.
  if (!owner_->Focus()) return false;
  View* current = owner_->current();
  // The view about to lose the focus is asked before anything changes, and with kOfValidate set
  // its refusal leaves it current.
  if (current != nullptr && (current->options() & kOfValidate) != 0 &&
      !current->Valid(kCmReleasedFocus)) {
    return false;
  }
  Select();
  return true;
}

void View::MakeFirst() { PutInFrontOf(nullptr); }

void View::PutInFrontOf(View* target) {
  if (owner_ == nullptr || target == this || (target != nullptr && target->owner_ != owner_)) {
    return;
  }
  Group* g = owner_;
  std::size_t from = g->PositionOf(this);
  // The pointer is moved out before its slot is erased; otherwise the erase would destroy this
  // view.
  std::unique_ptr<View> self = std::move(g->subviews_[from]);
  g->subviews_.erase(g->subviews_.begin() + static_cast<std::ptrdiff_t>(from));
  // Looked up after the erase, because the indices have shifted. With A, B, C from back to front,
  // putting A in front of B leaves B, C; B is at 0, so A goes in at 1, giving B, A, C.
  std::size_t to = target == nullptr ? g->subviews_.size() : g->PositionOf(target) + 1;
  g->subviews_.insert(g->subviews_.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
  if (GetState(kSfVisible)) g->DrawView();
  if ((options_ & kOfSelectable) != 0) g->SetCurrent(this);
}

// --- Drawing ----------------------------------------------------------------------------------

void View::Draw() {
  DrawBuffer b(size_.x);
  b.MoveChar(0, ' ', MapColor(1), size_.x);
  WriteLine(0, 0, size_.x, size_.y, b);
}

void View::DrawView() {
  // Spares the work of Draw when nothing could reach the screen.
  if (!Exposed()) return;
  Draw();
}

void View::WriteBuf(int x, int y, int w, int h, std::span<const Cell> cells) {
  if (w <= 0 || !Exposed()) return;
  Rect clip = GetClipRect();
  // Begins at the first row inside the clip: with clip.a.y at 3 and y at 0, rows 0 to 2 are passed
  // over.
  for (int row = std::max(0, clip.a.y - y); row < h && y + row < clip.b.y; ++row) {
    std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(w);
    // cells may hold fewer than w * h entries: the last row is then short and the rows after it
    // are not written.
    if (start >= cells.size()) break;
    std::size_t n = std::min(static_cast<std::size_t>(w), cells.size() - start);
    WriteRow(x, y + row, cells.subspan(start, n));
  }
}

void View::WriteBuf(int x, int y, int w, int h, const DrawBuffer& buffer) {
  WriteBuf(x, y, w, h, buffer.Cells());
}

void View::WriteLine(int x, int y, int w, int h, const DrawBuffer& buffer) {
  WriteLine(x, y, w, h, buffer.Cells());
}

void View::WriteLine(int x, int y, int w, int h, std::span<const Cell> cells) {
  if (!Exposed()) return;
  // A negative w counts as 0 and a w beyond the given cells is cut, which keeps first(n) in range.
  std::size_t n = std::min(static_cast<std::size_t>(std::max(w, 0)), cells.size());
  Rect clip = GetClipRect();
  // Repeats the same cells in each row, where WriteBuf moves on by w.
  for (int row = std::max(0, clip.a.y - y); row < h && y + row < clip.b.y; ++row) {
    WriteRow(x, y + row, cells.first(n));
  }
}

void View::WriteStr(int x, int y, std::string_view text, std::uint8_t color) {
  DrawBuffer b(static_cast<int>(text.size()));
  // color is a palette index, which MapColor turns into an attribute.
  b.MoveStr(0, text, MapColor(color));
  WriteRow(x, y, b.Cells());
}

void View::WriteChar(int x, int y, std::uint8_t ch, std::uint8_t color, int count) {
  DrawBuffer b(count);
  b.MoveChar(0, ch, MapColor(color), count);
  WriteRow(x, y, b.Cells());
}

namespace {

// A piece of a row on its way up the tree: cells for columns [x0, x0 + cells.size()) of row y,
// in the coordinates of `view`.
struct Segment {
  int x0;
  int y;
  std::vector<Cell> cells;
};

// Declared ahead because EmitUp and ClipByFront call each other on the way up the tree.
void EmitUp(const View* view, Segment seg);

// Removes from seg what the subviews of g in front of position `from` cover (darkening what
// their shadows fall on), then passes the rest up from g.
void ClipByFront(const Group* g, const std::vector<View*>& front, std::size_t from, Segment seg) {
  for (std::size_t i = from; i < front.size(); ++i) {
    const View* s = front[i];
    if (!s->GetState(kSfVisible)) continue;
    Rect r = s->GetBounds();
    int x1 = seg.x0 + static_cast<int>(seg.cells.size());
    if (s->GetState(kSfShadow)) {
      Rect shadow = r;
      shadow.Move(kShadowSize.x, kShadowSize.y);
      if (seg.y >= shadow.a.y && seg.y < shadow.b.y) {
        for (int x = std::max(seg.x0, shadow.a.x); x < std::min(x1, shadow.b.x); ++x) {
          // The view's own area is left out, as it is cut away below. A view on columns 10 to 19
          // has its shadow on 12 to 21: beside it columns 20 and 21 darken, and in the row beneath
          // it all ten do.
          if (!r.Contains(Point{x, seg.y})) {
            seg.cells[static_cast<std::size_t>(x - seg.x0)].attr = kShadowAttr;
          }
        }
      }
    }
    if (seg.y >= r.a.y && seg.y < r.b.y && r.a.x < x1 && r.b.x > seg.x0) {
      // Keep the parts to the left and to the right of the covering view.
      if (r.a.x > seg.x0) {
        // A row on columns 5 to 24 behind a view on 10 to 19 splits into 5 to 9 and 20 to 24. Both
        // parts go on from i + 1, as views nearer the front may cover more of them; the middle is
        // dropped.
        Segment left{seg.x0, seg.y,
                     std::vector<Cell>(seg.cells.begin(), seg.cells.begin() + (r.a.x - seg.x0))};
        ClipByFront(g, front, i + 1, std::move(left));
      }
      if (r.b.x < x1) {
        Segment right{r.b.x, seg.y,
                      std::vector<Cell>(seg.cells.begin() + (r.b.x - seg.x0), seg.cells.end())};
        ClipByFront(g, front, i + 1, std::move(right));
      }
      return;
    }
  }
  EmitUp(g, std::move(seg));
}

// seg is in the coordinates of `view`: clip it to the view and hand it to the owner.
void EmitUp(const View* view, Segment seg) {
  int x1 = seg.x0 + static_cast<int>(seg.cells.size());
  if (seg.y < 0 || seg.y >= view->size().y) return;
  int a = std::max(seg.x0, 0);
  int b = std::min(x1, view->size().x);
  if (a >= b) return;
  // The cells are copied again just when an end was cut off.
  if (a != seg.x0 || b != x1) {
    seg.cells =
        std::vector<Cell>(seg.cells.begin() + (a - seg.x0), seg.cells.begin() + (b - seg.x0));
    seg.x0 = a;
  }
  Group* g = view->owner();
  if (g == nullptr) {
    // Under any other root there is no screen to write to, and the cells are dropped.
    if (view == Program::Instance()) {
      Program::Instance()->back_end().Put(seg.x0, seg.y, seg.cells);
    }
    return;
  }
  if (!g->GetState(kSfVisible)) return;
  // The segment changes to the owner's coordinates, in which the bounds of the sibling views are
  // given.
  seg.x0 += view->origin().x;
  seg.y += view->origin().y;
  // Subviews of g in front of view, back to front; those are the ones that may cover it.
  std::vector<View*> front = g->Subviews();  // front to back
  auto it = std::find(front.begin(), front.end(), view);
  std::vector<View*> covering(front.begin(), it);
  std::reverse(covering.begin(), covering.end());
  ClipByFront(g, covering, 0, std::move(seg));
}

}  // namespace

void View::WriteRow(int x, int y, std::span<const Cell> cells) {
  if (cells.empty() || !GetState(kSfVisible)) return;
  // Works on a copy, because clipping shortens the cells and shadows change their attributes.
  EmitUp(this, Segment{x, y, std::vector<Cell>(cells.begin(), cells.end())});
}

// --- Colours ----------------------------------------------------------------------------------

Palette View::GetPalette() const { return {}; }

std::uint8_t View::MapColor(std::uint8_t index) const {
  if (index == 0) return kErrorAttr;
  // Each palette on the way up translates the index, counted from 1, into an index for the next
  // one, and the last result is the attribute. If index 1 finds 6 in the view's palette, 6 is
  // looked up in the next owner that has one. Views with an empty palette pass it on unchanged.
  for (const View* v = this; v != nullptr; v = v->owner_) {
    Palette p = v->GetPalette();
    if (p.empty()) continue;
    if (index > p.size()) return kErrorAttr;
    index = static_cast<std::uint8_t>(p[index - 1]);
    if (index == 0) return kErrorAttr;
  }
  return index;
}

std::uint16_t View::GetColor(std::uint16_t color) const {
  std::uint16_t result = 0;
  // The two bytes are separate indexes: 0x0201 maps 2 into the high byte and 1 into the low one. A
  // high byte of 0 stays 0, where MapColor would return kErrorAttr.
  if ((color >> 8) != 0) result = static_cast<std::uint16_t>(MapColor(color >> 8) << 8);
  result |= MapColor(static_cast<std::uint8_t>(color & 0xFF));
  return result;
}

// --- Cursor -----------------------------------------------------------------------------------

void View::SetCursor(int x, int y) { cursor_ = {x, y}; }

void View::ShowCursor() { SetState(kSfCursorVis, true); }

void View::HideCursor() { SetState(kSfCursorVis, false); }

void View::NormalCursor() { SetState(kSfCursorIns, false); }

void View::BlockCursor() { SetState(kSfCursorIns, true); }

void View::ResetCursor() {
  Program* program = Program::Instance();
  if (program == nullptr || TopGroup() != program) return;
  BackEnd& screen = program->back_end();
  bool shown = GetState(kSfVisible | kSfCursorVis | kSfFocused) && GetExtent().Contains(cursor_) &&
               GetClipRect().Contains(cursor_);
  if (shown) {
    // The cursor cell must not be covered by a view in front along the way up.
    Point p = cursor_;
    // p is converted to the owner's coordinates at each level, to be compared with the bounds of
    // the siblings there.
    for (const View* v = this; v->owner() != nullptr && shown; v = v->owner()) {
      p += v->origin();
      for (View* s : v->owner()->Subviews()) {
        // Subviews come front to back, so the ones from here on lie behind v.
        if (s == v) break;
        if (s->GetState(kSfVisible) && s->GetBounds().Contains(p)) {
          shown = false;
          break;
        }
      }
    }
  }
  if (!shown) {
    screen.SetCursor(0, 0, CursorShape::kHidden);
    return;
  }
  Point g = MakeGlobal(cursor_);
  screen.SetCursor(g.x, g.y,
                   GetState(kSfCursorIns) ? CursorShape::kBlock : CursorShape::kUnderline);
}

// --- Events -----------------------------------------------------------------------------------

void View::HandleEvent(Event& event) {
  if (event.what != kEvMouseDown) return;
  if ((state_ & (kSfSelected | kSfDisabled)) == 0 && (options_ & kOfSelectable) != 0) {
    // The click that selects a view is used up by that unless kOfFirstClick lets it through. It is
    // also used up when the focus was refused.
    if (!Focus() || (options_ & kOfFirstClick) == 0) ClearEvent(event);
  }
}

void View::ClearEvent(Event& event) {
  event.what = kEvNothing;
  // Message hands this pointer back to the sender as the view that took the event.
  event.handled_by = this;
}

void View::GetEvent(Event& event) {
  // The request climbs the owner chain; a view without an owner answers with an empty event.
  if (owner_ != nullptr) {
    owner_->GetEvent(event);
  } else {
    event = Event{};
  }
}

void View::PutEvent(const Event& event) {
  if (owner_ != nullptr) owner_->PutEvent(event);
}

bool View::MouseEvent(Event& event, std::uint16_t mask) {
  // Without a program there is nobody to ask for events; treat it as a release.
  if (TopGroup() == nullptr) {
    event.what = kEvMouseUp;
    return false;
  }
  do {
    // Events outside the mask are read and dropped. A release ends the loop even if the mask does
    // not name it, so a drag cannot miss its end.
    GetEvent(event);
  } while ((event.what & (mask | kEvMouseUp)) == 0);
  return event.what != kEvMouseUp;
}

void View::EndModal(std::uint16_t command) {
  if (owner_ != nullptr) owner_->EndModal(command);
}

std::uint16_t View::Execute() { return kCmCancel; }

bool View::Valid(std::uint16_t) { return true; }

namespace {

// Keeps a view at p with size s within the limits the drag mode asks for.
Rect DragTarget(Point p, Point s, const Rect& limits, Point min, Point max, std::uint8_t mode) {
  // The size is settled first, since the position limits below depend on it.
  s.x = std::clamp(s.x, min.x, std::max(min.x, max.x));
  s.y = std::clamp(s.y, min.y, std::max(min.y, max.y));
  // Some part of the view always stays inside the limits, so it can be caught again.
  p.x = std::min(std::max(p.x, limits.a.x - s.x + 1), limits.b.x - 1);
  // For a view 10 rows high within limits 0 to 25 this allows -9 to 24, leaving at least one row
  // inside.
  p.y = std::min(std::max(p.y, limits.a.y - s.y + 1), limits.b.y - 1);
  if ((mode & kDmLimitLoX) != 0) p.x = std::max(p.x, limits.a.x);
  if ((mode & kDmLimitLoY) != 0) p.y = std::max(p.y, limits.a.y);
  // Applied after the low limits, so with both set and a view wider than the limits, the right
  // edge is the one kept inside.
  if ((mode & kDmLimitHiX) != 0) p.x = std::min(p.x, limits.b.x - s.x);
  if ((mode & kDmLimitHiY) != 0) p.y = std::min(p.y, limits.b.y - s.y);
  return Rect(p, p + s);
}

}  // namespace

void View::DragView(Event& event, std::uint8_t mode, Rect limits, Point min, Point max) {
  SetState(kSfDragging, true);
  if (event.what == kEvMouseDown) {
    // Moving is tested first, so a mouse drag that allows both moves the view.
    if ((mode & kDmDragMove) != 0) {
      // The distance from the mouse to the origin is kept, so the view does not jump to the
      // pointer. Gripped at (12, 5) with its origin at (10, 5), the grip is (-2, 0), and a mouse
      // at (20, 6) puts the origin at (18, 6).
      Point grip =
          origin_ - (owner_ != nullptr ? owner_->MakeLocal(event.mouse.where) : event.mouse.where);
      do {
        Point at = owner_ != nullptr ? owner_->MakeLocal(event.mouse.where) : event.mouse.where;
        Locate(DragTarget(at + grip, size_, limits, min, max, mode));
      } while (MouseEvent(event, kEvMouseMove));
    } else if ((mode & kDmDragGrow) != 0) {
      // Here the distance to the lower right corner is kept, and the mouse position gives the new
      // size.
      Point grip = size_ - MakeLocal(event.mouse.where);
      do {
        Point s = MakeLocal(event.mouse.where) + grip;
        Locate(DragTarget(origin_, s, limits, min, max, mode));
      } while (MouseEvent(event, kEvMouseMove));
    }
  } else {
    // Arrow keys take effect at once, so Esc needs the starting bounds to go back to.
    Rect saved = GetBounds();
    for (;;) {
      Event e;
      GetEvent(e);
      if (e.what != kEvKeyDown) continue;
      KeyCode k = e.key_down.key_code;
      if (k == kKeyEnter) break;
      if (k == kKeyEsc) {
        Locate(saved);
        break;
      }
      Point step{0, 0};
      switch (k) {
        case kKeyLeft:
          step = {-1, 0};
          break;
        case kKeyRight:
          step = {1, 0};
          break;
        case kKeyUp:
          step = {0, -1};
          break;
        case kKeyDown:
          step = {0, 1};
          break;
        default:
          // Continues the outer loop, so other keys are ignored.
          continue;
      }
      // Where both are allowed, Shift chooses growing; where moving is not, the plain arrows grow
      // the view.
      bool grow = (mode & kDmDragGrow) != 0 &&
                  ((e.key_down.shift_state & kShiftAny) != 0 || (mode & kDmDragMove) == 0);
      if (grow) {
        Locate(DragTarget(origin_, size_ + step, limits, min, max, mode));
      } else if ((mode & kDmDragMove) != 0) {
        Locate(DragTarget(origin_ + step, size_, limits, min, max, mode));
      }
    }
  }
  SetState(kSfDragging, false);
}

// --- Dialog data ------------------------------------------------------------------------------

std::size_t View::DataSize() const { return 0; }

void View::GetData(std::span<std::uint8_t>) const {}

void View::SetData(std::span<const std::uint8_t>) {}

// --- Commands ---------------------------------------------------------------------------------

bool View::CommandEnabled(std::uint16_t command) { return CurrentCommands().Has(command); }

void View::EnableCommand(std::uint16_t command) {
  // Enabling what is already enabled is no change and raises no flag.
  if (!CurrentCommands().Has(command)) {
    CurrentCommands().Enable(command);
    NoteCommandSetChange();
  }
}

void View::DisableCommand(std::uint16_t command) {
  if (CurrentCommands().Has(command)) {
    CurrentCommands().Disable(command);
    NoteCommandSetChange();
  }
}

void View::EnableCommands(const CommandSet& commands) { SetCommands(CurrentCommands() | commands); }

void View::DisableCommands(const CommandSet& commands) {
  CommandSet s = CurrentCommands();
  s.Disable(commands);
  SetCommands(s);
}

CommandSet View::GetCommands() { return CurrentCommands(); }

void View::SetCommands(const CommandSet& commands) {
  // An equal set is no change, so EnableCommands and DisableCommands, which come through here,
  // raise no flag for it either.
  if (CurrentCommands() == commands) return;
  CurrentCommands() = commands;
  NoteCommandSetChange();
}

void View::ResetCommands() {
  // Assigned directly and both flags cleared, so the reset is not reported as a change.
  CurrentCommands() = InitialCommands();
  CommandSetChanged() = false;
  ChangedSinceReset() = false;
}

bool View::CommandsChangedSinceReset() { return ChangedSinceReset(); }

bool View::TakeCommandSetChanged() {
  // Reading clears the flag, so a change is reported to one caller.
  bool changed = CommandSetChanged();
  CommandSetChanged() = false;
  return changed;
}

View* Message(View* receiver, std::uint16_t what, std::uint16_t command, void* info) {
  if (receiver == nullptr) return nullptr;
  Event event = Event::Message(what, command, info);
  receiver->HandleEvent(event);
  // A receiver answers by clearing the event; if it is left as it was, the sender gets null.
  return event.what == kEvNothing ? event.handled_by : nullptr;
}

}  // namespace ui
