// The outline: a scrolling view of a tree of texts whose branches open and close.
//
// Each node shown takes one line; the children of an expanded node follow it, one level further
// in. Lines start with the tree's graph: for each level above, a vertical line (0xB3) when that
// branch goes on below, else blanks, 3 columns a level; then 0xC3 (a node with siblings after
// it) or 0xC0 (the last one), 0xC4, and '+' for a closed branch or 0xC4 otherwise; then the text.
//
// Keys: Up, Down, PgUp, PgDn, Home and End (first and last line shown), Ctrl+PgUp and Ctrl+PgDn
// (first and last line), Left and Right scroll sideways; '+' opens the focused branch, '-'
// closes it, '*' opens it and everything below it; Enter calls Selected. Without a tree the
// outline leaves every key to others. The mouse focuses the
// line under it (a drag follows it), a click on a branch's graph opens or closes it, a double
// click on the text calls Selected, the wheel scrolls.
//
// Colours, through the palette: 1 normal, 2 focused (the focused line while the view has the
// focus), 3 selected (IsSelected: the focused line otherwise), 4 a closed branch.
//
// Stored form (type 91): scroller fields, the focused line 2, then the tree as a node record:
//   node := 0x00 | 0x01 expanded:1 text:pstring node(children) node(next sibling)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/streams/stream.h"
#include "platform/ui/scroller.h"

namespace ui {

// One node of a tree: it owns its first child and its next sibling, so the root owns the whole
// tree. Destroying a tree walks it without recursion, however long its chains.
struct OutlineNode {
  OutlineNode() = default;
  explicit OutlineNode(std::string node_text, bool is_expanded = true)
      : text(std::move(node_text)), expanded(is_expanded) {}
  ~OutlineNode();
  OutlineNode(const OutlineNode&) = delete;
  OutlineNode& operator=(const OutlineNode&) = delete;

  std::string text;  // code page 866; at most 255 bytes to be stored
  bool expanded = true;
  std::unique_ptr<OutlineNode> child;  // first child, or null
  std::unique_ptr<OutlineNode> next;   // next sibling, or null
};

// Children below this many levels are refused as damage when read.
inline constexpr int kMaxOutlineDepth = 64;

// Reads one node record (the node, its children, its siblings). Returns null for the 0x00 record
// and on failure: the stream's status says which (Truncated, Corrupt for a flag other than 0 and
// 1 or children nested deeper than kMaxOutlineDepth).
std::unique_ptr<OutlineNode> ReadOutlineTree(streams::Stream& stream);
// Writes the node record of `root` (0x00 for null). A text over 255 bytes fails the stream.
void WriteOutlineTree(streams::Stream& stream, const OutlineNode* root);

// What a visit of a shown node learns besides the node.
inline constexpr int kOvExpanded = 0x01;  // the node is open
inline constexpr int kOvChildren = 0x02;  // it has children
inline constexpr int kOvLast = 0x04;      // no sibling follows it

struct OutlinePlace {
  int level = 0;     // 0 for the nodes of the root's chain
  int position = 0;  // its line, from 0
  // For each level above the node, whether that branch goes on below it (a vertical line).
  const std::vector<bool>* lines = nullptr;
  int flags = 0;  // kOv... bits
};

class Outline : public Scroller {
 public:
  static constexpr std::uint16_t kTypeId = 91;

  // The bars (siblings, not owned) may be null; the root (owned) too.
  Outline(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar,
          std::unique_ptr<OutlineNode> root);
  ~Outline() override;
  static std::unique_ptr<Outline> Load(streams::Stream& stream);

  OutlineNode* root() const { return root_.get(); }
  // Destroys the tree, takes the new one (null for none), focuses its first line, recomputes the
  // extent and redraws.
  void SetRoot(std::unique_ptr<OutlineNode> root);

  // The focused line and its node (null without a tree).
  int focused() const { return focused_; }
  OutlineNode* FocusedNode() const { return GetNode(focused_); }
  // The node shown on `line`, or null.
  OutlineNode* GetNode(int line) const;
  // Lines shown: the nodes not hidden inside a closed branch.
  int LineCount() const;

  // Visits the shown nodes in line order until `visit` returns true; returns that node, or null.
  using Visitor = std::function<bool(OutlineNode& node, const OutlinePlace& place)>;
  OutlineNode* FirstThat(const Visitor& visit) const;
  void ForEach(
      const std::function<void(OutlineNode& node, const OutlinePlace& place)>& visit) const;

  // Opens (expand) or closes a node; then Update.
  void Adjust(OutlineNode* node, bool expand);
  // Opens the node and every node below it; then Update.
  void ExpandAll(OutlineNode* node);
  // Recomputes the extent (widest line, number of lines) after the tree changed and keeps the
  // focus on a shown line; redraws.
  void Update();

  // Moves the focus to `line` (kept among the lines shown) and scrolls it into view. Derived
  // views that follow the focus override it and call it.
  virtual void Focused(int line);
  // Enter or a double click on `line` (the focused one). The default opens or closes a branch.
  virtual void Selected(int line);
  virtual bool IsSelected(int line) const { return line == focused_; }
  // The text shown for a node after its graph.
  virtual std::string GetText(const OutlineNode& node) const { return node.text; }
  virtual std::string GetGraph(const OutlinePlace& place) const;

  void Draw() override;
  void HandleEvent(Event& event) override;
  // Redraws when the focus comes or goes: the focused line changes colour.
  void SetState(std::uint16_t mask, bool enable) override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  // Reads what Outline::Store wrote; a focused line outside the tree is brought back inside.
  void LoadOutlineFields(streams::Stream& stream);

 private:
  void HandleMouseDown(Event& event);
  void HandleKey(Event& event);
  // The graph's width of the node on `line`, or 0 when there is none.
  int GraphWidth(int line) const;

  std::unique_ptr<OutlineNode> root_;
  int focused_ = 0;
};

}  // namespace ui
