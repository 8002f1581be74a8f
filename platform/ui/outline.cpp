/*
 * Shows a tree of nodes as scrolling lines with branch graphics, and reads and writes such trees
 * as streams. No list of lines is kept: Walk numbers the shown nodes afresh on each visit, and
 * drawing, counting and finding a line all go through it by way of FirstThat. The state kept
 * between events is the tree, each node's expanded flag, the focused line and the scroll position.
 * Opening or closing a node changes the line numbers, so code that changes the tree must call
 * Update, which refits the scroll limits and the focus.
 */
#include "platform/ui/outline.h"

#include <algorithm>
#include <utility>

#include "platform/ui/draw_buffer.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/list_viewer.h"

namespace ui {

// --- The tree ---------------------------------------------------------------------------------

OutlineNode::~OutlineNode() {
  // Each node taken from the worklist has no child or sibling left when it dies, so no
  // destructor below this one recurses.
  std::vector<std::unique_ptr<OutlineNode>> pending;
  // The children and the sibling are moved out before the members are destroyed; otherwise a long
  // sibling chain would recurse once per node.
  if (child) pending.push_back(std::move(child));
  if (next) pending.push_back(std::move(next));
  while (!pending.empty()) {
    std::unique_ptr<OutlineNode> node = std::move(pending.back());
    pending.pop_back();
    if (node->child) pending.push_back(std::move(node->child));
    if (node->next) pending.push_back(std::move(node->next));
  }
}

namespace {

// A chain of siblings, each with its children; `depth` is the level of the chain. Siblings are
// read in a loop and only children recurse, so a long chain costs no stack.
std::unique_ptr<OutlineNode> ReadChain(streams::Stream& stream, int depth) {
  // `slot` points at the place the next sibling goes, first the chain's head and then the `next`
  // of the node just added. Nodes live on the heap and do not move, so that address stays good.
  std::unique_ptr<OutlineNode> first;
  std::unique_ptr<OutlineNode>* slot = &first;
  for (;;) {
    const std::uint8_t flag = stream.ReadU8();
    // Checked before the flag is used, since a failed read gives no meaningful flag.
    if (!stream.ok()) return nullptr;
    if (flag == 0) return first;
    if (flag != 1) {
      stream.SetError(streams::Status::Corrupt("outline node flag " + std::to_string(flag)));
      return nullptr;
    }
    // Tested only once a node is announced, so an empty chain at the limit is still accepted. The
    // limit bounds the recursion that a damaged stream could cause.
    if (depth >= kMaxOutlineDepth) {
      stream.SetError(streams::Status::Corrupt("outline nodes nested too deeply"));
      return nullptr;
    }
    auto node = std::make_unique<OutlineNode>();
    node->expanded = stream.ReadU8() != 0;
    node->text = stream.ReadPString();
    node->child = ReadChain(stream, depth + 1);
    // An error in the children drops this node and the whole chain read so far, and the callers
    // above do the same, so a failed read yields no partial tree.
    if (!stream.ok()) return nullptr;
    *slot = std::move(node);
    slot = &(*slot)->next;
  }
}

// Writes flag 1, the expanded byte, the text and the child chain for each node, then 0 to end the
// chain. A root with one leaf child gives 1, expanded, text, 1, expanded, text, 0, 0, 0: the zeros
// end the leaf's children, the leaf's chain and the root's chain.
void WriteChain(streams::Stream& stream, const OutlineNode* node) {
  for (; node != nullptr; node = node->next.get()) {
    stream.WriteU8(1);
    stream.WriteU8(node->expanded ? 1 : 0);
    stream.WritePString(node->text);
    WriteChain(stream, node->child.get());
  }
  stream.WriteU8(0);
}

// Visits the shown nodes of a chain in line order; true when the visit stopped.
bool Walk(OutlineNode* node, int level, std::vector<bool>& lines, int& position,
          const Outline::Visitor& visit) {
  for (; node != nullptr; node = node->next.get()) {
    OutlinePlace place;
    place.level = level;
    place.position = position;
    place.lines = &lines;
    // kOvExpanded is copied from the node even when it has no children, so a test for a closed
    // branch must check kOvChildren too.
    place.flags = (node->expanded ? kOvExpanded : 0) | (node->child ? kOvChildren : 0) |
                  (node->next ? 0 : kOvLast);
    if (visit(*node, place)) return true;
    ++position;
    if (node->expanded && node->child) {
      // Records, for the graph of the lines below, whether a vertical line must run on past this
      // node to its next sibling. It is popped after the children, so `lines` has one entry for
      // each level above the node visited.
      lines.push_back(node->next != nullptr);
      const bool stopped = Walk(node->child.get(), level + 1, lines, position, visit);
      lines.pop_back();
      if (stopped) return true;
    }
  }
  return false;
}

// Opens the whole chain it is given, siblings included, and everything beneath it.
void ExpandBelow(OutlineNode* node) {
  for (OutlineNode* n = node; n != nullptr; n = n->next.get()) {
    n->expanded = true;
    ExpandBelow(n->child.get());
  }
}

// normal, focused, selected, closed branch: the scroller and frame entries of a window
constexpr Palette kOutlinePalette = "\x06\x07\x03\x08";

constexpr int kWheelLines = 3;

}  // namespace

std::unique_ptr<OutlineNode> ReadOutlineTree(streams::Stream& stream) {
  return ReadChain(stream, 0);
}

void WriteOutlineTree(streams::Stream& stream, const OutlineNode* root) {
  WriteChain(stream, root);
}

// --- The view ---------------------------------------------------------------------------------

Outline::Outline(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar,
                 std::unique_ptr<OutlineNode> root)
    : Scroller(bounds, h_scroll_bar, v_scroll_bar), root_(std::move(root)) {
  SetOptions(options() | kOfFirstClick);
  SetEventMask(event_mask() | kEvMouseWheel);
  Update();
}

Outline::~Outline() = default;

// Frees the old tree, so node pointers obtained earlier no longer hold. Focus and scrolling go
// back to the start because the old line numbers mean nothing in the new tree.
void Outline::SetRoot(std::unique_ptr<OutlineNode> root) {
  root_ = std::move(root);
  focused_ = 0;
  ScrollTo(0, 0);
  Update();
}

// Visits the shown nodes from the top until `visit` returns true and returns that node, or null if
// none did. The tree still owns the node, and the place passed to `visit` is good only during that
// call.
OutlineNode* Outline::FirstThat(const Visitor& visit) const {
  std::vector<bool> lines;
  int position = 0;
  OutlineNode* found = nullptr;
  Walk(root_.get(), 0, lines, position, [&](OutlineNode& node, const OutlinePlace& place) {
    if (!visit(node, place)) return false;
    found = &node;
    return true;
  });
  return found;
}

void Outline::ForEach(
    const std::function<void(OutlineNode& node, const OutlinePlace& place)>& visit) const {
  FirstThat([&](OutlineNode& node, const OutlinePlace& place) {
    visit(node, place);
    return false;
  });
}

// Walks from the top on each call, so its cost grows with the line number; a line past the last
// one gives null.
OutlineNode* Outline::GetNode(int line) const {
  if (line < 0) return nullptr;
  return FirstThat(
      [line](OutlineNode&, const OutlinePlace& place) { return place.position == line; });
}

int Outline::LineCount() const {
  int count = 0;
  ForEach([&](OutlineNode&, const OutlinePlace&) { ++count; });
  return count;
}

int Outline::GraphWidth(int line) const {
  int width = 0;
  FirstThat([&](OutlineNode&, const OutlinePlace& place) {
    if (place.position != line) return false;
    width = static_cast<int>(GetGraph(place).size());
    return true;
  });
  return width;
}

void Outline::Adjust(OutlineNode* node, bool expand) {
  if (node == nullptr) return;
  node->expanded = expand;
  Update();
}

// Starts the recursion at the child and not at the node, since ExpandBelow would otherwise open
// the node's siblings as well.
void Outline::ExpandAll(OutlineNode* node) {
  if (node == nullptr) return;
  node->expanded = true;
  ExpandBelow(node->child.get());
  Update();
}

void Outline::Update() {
  int count = 0;
  int width = 0;
  ForEach([&](OutlineNode& node, const OutlinePlace& place) {
    ++count;
    width = std::max(width, static_cast<int>(GetGraph(place).size() + GetText(node).size()));
  });
  // The limits are set before any scrolling, so ScrollTo works with the new size of the tree.
  SetLimit(width, count);
  // The inner max keeps the upper bound at 0 for an empty tree; std::clamp needs its bounds in
  // order.
  focused_ = std::clamp(focused_, 0, std::max(0, count - 1));
  const int last_top = std::max(0, count - size().y);
  // Pulls the view back when closing a branch leaves it past the end: with 10 lines left in 4 rows
  // the last top is 6, so a top of 9 becomes 6.
  if (delta().y > last_top) ScrollTo(delta().x, last_top);
  DrawView();
}

void Outline::Focused(int line) {
  focused_ = std::clamp(line, 0, std::max(0, LineCount() - 1));
  if (focused_ < delta().y) {
    ScrollTo(delta().x, focused_);
  } else if (focused_ >= delta().y + size().y) {
    ScrollTo(delta().x, focused_ - size().y + 1);
  }
}

void Outline::Selected(int line) {
  OutlineNode* node = GetNode(line);
  if (node != nullptr && node->child) Adjust(node, !node->expanded);
}

// Builds three characters per level above and three for the node itself, so a node at level 2 has
// its text start at column 9. A level whose node has a later sibling gets a vertical line, the
// others blanks; the last character is '+' for a closed branch.
std::string Outline::GetGraph(const OutlinePlace& place) const {
  std::string graph;
  for (int level = 0; level < place.level; ++level) {
    const bool goes_on = place.lines != nullptr &&
                         static_cast<std::size_t>(level) < place.lines->size() &&
                         (*place.lines)[static_cast<std::size_t>(level)];
    graph += goes_on ? "\xB3  " : "   ";
  }
  graph += (place.flags & kOvLast) != 0 ? '\xC0' : '\xC3';
  graph += '\xC4';
  const bool closed = (place.flags & kOvChildren) != 0 && (place.flags & kOvExpanded) == 0;
  graph += closed ? '+' : '\xC4';
  return graph;
}

void Outline::Draw() {
  const std::uint8_t normal_color = MapColor(1);
  const std::uint8_t focused_color = MapColor(2);
  const std::uint8_t selected_color = MapColor(3);
  const std::uint8_t closed_color = MapColor(4);
  // The rows are filled with blanks first and written after the walk, so rows below the last node
  // are cleared too.
  std::vector<DrawBuffer> rows(static_cast<std::size_t>(std::max(0, size().y)),
                               DrawBuffer(size().x));
  for (DrawBuffer& row : rows) row.MoveChar(0, ' ', normal_color, size().x);
  const int top = delta().y;
  FirstThat([&](OutlineNode& node, const OutlinePlace& place) {
    if (place.position < top) return false;
    // Returning true ends the walk, so nodes below the view are not visited.
    if (place.position >= top + size().y) return true;
    std::uint8_t color = normal_color;
    // The order sets which colour wins: the focused line while the view has the focus, then a
    // selected line, then a closed branch.
    if (place.position == focused_ && GetState(kSfFocused)) {
      color = focused_color;
    } else if (IsSelected(place.position)) {
      color = selected_color;
    } else if ((place.flags & kOvChildren) != 0 && (place.flags & kOvExpanded) == 0) {
      color = closed_color;
    }
    const std::string graph = GetGraph(place);
    std::string line = graph + GetText(node);
    // Cuts what is scrolled off to the left; the min leaves an empty string when the line is
    // shorter than the scroll offset.
    line.erase(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(delta().x)));
    DrawBuffer& row = rows[static_cast<std::size_t>(place.position - top)];
    row.MoveChar(0, ' ', color, size().x);
    row.MoveStr(0, line, color);
    if (place.position == focused_) {
      // Puts the cursor on the first character of the node's text, after the graph.
      SetCursor(static_cast<int>(graph.size()) - delta().x, place.position - top);
    }
    return false;
  });
  for (std::size_t y = 0; y < rows.size(); ++y) {
    WriteLine(0, static_cast<int>(y), size().x, 1, rows[y]);
  }
}

void Outline::HandleMouseDown(Event& event) {
  Point local = MakeLocal(event.mouse.where);
  const int line = delta().y + local.y;
  if (local.y >= 0 && line < LineCount()) {
    // Measured in columns of the whole line, so the horizontal scroll is added to the mouse
    // column.
    const bool on_graph = local.x + delta().x < GraphWidth(line);
    Focused(line);
    OutlineNode* node = GetNode(line);
    // One click on the graph of a node with children opens or closes it; elsewhere on the line
    // that takes a double click.
    if (on_graph && node != nullptr && node->child) {
      Adjust(node, !node->expanded);
    } else if (event.mouse.double_click) {
      Selected(focused_);
    }
    DrawView();
  }
  while (MouseEvent(event, kEvMouseMove | kEvMouseAuto)) {
    local = MakeLocal(event.mouse.where);
    if (MouseInView(event.mouse.where)) {
      const int under = delta().y + local.y;
      if (under < LineCount() && under != focused_) Focused(under);
    } else if (event.what == kEvMouseAuto) {
      // Auto events with the mouse held above or below the view move the focus a line at a time,
      // and Focused scrolls along.
      if (local.y < 0) Focused(focused_ - 1);
      if (local.y >= size().y) Focused(focused_ + 1);
    }
    DrawView();
  }
  ClearEvent(event);
}

void Outline::HandleKey(Event& event) {
  if (root_ == nullptr) return;
  const int count = LineCount();
  // A page is one row less than the view, so one line of the old page stays in sight.
  const int page = std::max(1, size().y - 1);
  int line = focused_;
  switch (event.key_down.key_code) {
    case kKeyUp:
      line = focused_ - 1;
      break;
    case kKeyDown:
      line = focused_ + 1;
      break;
    case kKeyPgUp:
      line = focused_ - page;
      break;
    case kKeyPgDn:
      line = focused_ + page;
      break;
    case kKeyHome:
      // Home and End go to the first and last rows in view; the Ctrl+PgUp and Ctrl+PgDn cases go
      // to the ends of the tree.
      line = delta().y;
      break;
    case kKeyEnd:
      line = delta().y + size().y - 1;
      break;
    case kKeyCtrlPgUp:
      line = 0;
      break;
    case kKeyCtrlPgDn:
      line = count - 1;
      break;
    case kKeyLeft:
    case kKeyRight: {
      const int step = event.key_down.key_code == kKeyLeft ? -1 : 1;
      ScrollTo(std::clamp(delta().x + step, 0, std::max(0, limit().x - size().x)), delta().y);
      ClearEvent(event);
      return;
    }
    case kKeyEnter:
    case kKeyCtrlEnter:
      Selected(focused_);
      DrawView();
      ClearEvent(event);
      return;
    default:
      switch (event.key_down.CharCode()) {
        case '+':
          Adjust(FocusedNode(), true);
          break;
        case '-':
          Adjust(FocusedNode(), false);
          break;
        case '*':
          ExpandAll(FocusedNode());
          break;
        default:
          // Returns without clearing the event, so other views can still use the key.
          return;
      }
      ClearEvent(event);
      return;
  }
  Focused(line);
  DrawView();
  ClearEvent(event);
}

void Outline::HandleEvent(Event& event) {
  Scroller::HandleEvent(event);
  // The scroller sees the event first; the switch reads `what` afterwards, so an event it cleared
  // is not handled twice.
  switch (event.what) {
    case kEvMouseDown:
      HandleMouseDown(event);
      break;
    case kEvMouseWheel: {
      const int last_top = std::max(0, LineCount() - size().y);
      // With 20 lines in 8 rows the last top is 12: from top 11, a wheel step of 1 asks for 14 and
      // gets 12.
      ScrollTo(delta().x, std::clamp(delta().y + event.mouse.wheel * kWheelLines, 0, last_top));
      // The focus stays on a line that shows.
      if (focused_ < delta().y || focused_ >= delta().y + size().y) {
        Focused(std::clamp(focused_, delta().y, delta().y + std::max(0, size().y - 1)));
      }
      DrawView();
      ClearEvent(event);
      break;
    }
    case kEvKeyDown:
      HandleKey(event);
      break;
    default:
      break;
  }
}

void Outline::SetState(std::uint16_t mask, bool enable) {
  Scroller::SetState(mask, enable);
  // The colour of the focused line depends on kSfFocused, so a change of focus needs a redraw.
  if ((mask & (kSfFocused | kSfSelected | kSfActive)) != 0) DrawView();
}

Palette Outline::GetPalette() const { return kOutlinePalette; }

// Writes the scroller's fields, the focused line and the tree in the order LoadOutlineFields reads
// them; the two must change together.
void Outline::Store(streams::Stream& stream) const {
  StoreWithClassicEventMask(*this, [&] { Scroller::Store(stream); });
  stream.WriteI16(static_cast<std::int16_t>(focused_));
  WriteOutlineTree(stream, root_.get());
}

void Outline::LoadOutlineFields(streams::Stream& stream) {
  LoadScrollerFields(stream);
  // Set again after the scroller's fields are read, so wheel events arrive whatever mask those
  // fields brought.
  SetEventMask(event_mask() | kEvMouseWheel);
  focused_ = stream.ReadI16();
  root_ = ReadOutlineTree(stream);
  if (stream.ok()) Update();
}

// Returns a view even when reading failed, so the caller has to check the stream.
std::unique_ptr<Outline> Outline::Load(streams::Stream& stream) {
  auto outline = std::make_unique<Outline>(Rect(), nullptr, nullptr, nullptr);
  outline->LoadOutlineFields(stream);
  return outline;
}

}  // namespace ui
