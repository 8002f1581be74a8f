// The help viewer and the help window: a topic of a help file (help_file.h) shown in a
// scroller, its cross references highlighted, one of them selected, and following a reference
// switching the window to that topic.
//
// Layout of a topic: the paragraphs one after another; a wrapped paragraph's lines are reflowed
// to the viewer's width (words wrap, a word wider than the view is cut, a line starting with
// byte 3 is centred), an unwrapped one shows its lines as they are, scrolled sideways when they
// are wider than the view. A resize lays the topic out again.
//
// Keys: Tab and Shift+Tab select the next and the previous cross reference (wrapping round),
// Enter follows the selected one; the scroll bars take the arrow and page keys. A click on a
// reference selects it, a double click follows it. Esc and the close box close the window; run
// modally (Program::ExecuteDialog), it ends with kCmCancel.
//
// Colours: the viewer's palette is normal text, cross reference, selected cross reference
// (entries 6, 7, 8 of its window); the help window maps its 8 entries to application palette
// entries 64-71 (frame passive, frame active, frame icons, scroll bar page, scroll bar controls,
// and the viewer's three).
//
// Neither view has a stored form of its own: they show a help file that a stream cannot name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/help_file.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

namespace ui {

class HelpViewer : public Scroller {
 public:
  // Shows the topic of `context`. The file must outlive the viewer; the bars may be null.
  HelpViewer(const Rect& bounds, ScrollBar* h_scroll_bar, ScrollBar* v_scroll_bar, HelpFile& file,
             std::uint16_t context);

  std::uint16_t context() const { return context_; }
  const HelpTopic& topic() const { return topic_; }
  // The selected cross reference (an index into topic().cross_refs), -1 when the topic has none.
  int selected() const { return selected_; }

  // Reads and shows the topic of `context`, scrolled to its top, its first reference selected.
  void SwitchToTopic(std::uint16_t context);
  // Selects cross reference `index` (taken round the references' count) and scrolls it into
  // view. Nothing happens when the topic has none.
  void SelectCrossRef(int index);
  // Where cross reference `index` starts in the laid-out topic: column and line, before
  // scrolling. REQUIRES: 0 <= index < topic().cross_refs.size().
  Point CrossRefPosition(int index) const;
  // The laid-out lines, for tests and for views built on this one.
  int LineCount() const { return static_cast<int>(lines_.size()); }
  std::string LineText(int line) const;

  void Draw() override;
  void HandleEvent(Event& event) override;
  void ChangeBounds(const Rect& bounds) override;
  Palette GetPalette() const override;

 private:
  // One screen line of the topic: bytes [offset, offset + length) of text_, from column indent.
  struct Line {
    int offset = 0;
    int length = 0;
    int indent = 0;
  };

  // Lays the topic out for the present width and sets the scroll limits.
  void Layout();
  // The line that shows the byte at `offset` (or the first after it when a wrap dropped it).
  int LineOf(int offset) const;
  // The cross reference under a point in the view's coordinates, -1 when none.
  int CrossRefAt(Point local) const;
  void ScrollToSelected();

  HelpFile& file_;  // not owned
  std::uint16_t context_ = 0;
  HelpTopic topic_;
  std::string text_;  // topic_.Text(), which the lines and references index
  std::vector<Line> lines_;
  int selected_ = -1;
};

class HelpWindow : public Window {
 public:
  // The window's size; it is centred in the view it is inserted into.
  static constexpr Point kSize{50, 18};

  // A window titled "Help" showing the topic of `context`; the file must outlive the window.
  HelpWindow(HelpFile& file, std::uint16_t context);

  HelpViewer* viewer() const { return viewer_; }

  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;

 private:
  HelpViewer* viewer_;  // a subview
};

}  // namespace ui
