// A read-only view of a text, one line per row, scrolled by two scroll bars: a text file read
// when the view is made, or lines handed over by the caller (the Mover window shows a card's
// article this way, with no file in between).
//
// Every cell is drawn in the fixed attribute 0x30 (black on cyan), whatever the palette. The
// scroll limit is (longest line, number of lines). Query broadcast 8101 is answered, so that an
// owner learns that a viewer is there. Keys while focused: the arrows, PgUp, PgDn, Home, End,
// Ctrl+PgUp and Ctrl+PgDn scroll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mover/commands.h"
#include "platform/ui/scroller.h"

namespace mover {

class TextFileViewer : public ui::Scroller {
 public:
  static constexpr std::uint8_t kAttribute = 0x30;
  // Longest line kept (the rest of a longer line is dropped) and most lines kept (the reading
  // stops there and shows what it has).
  static constexpr std::size_t kMaxLineLength = 255;
  static constexpr std::size_t kMaxLines = 16380;

  // Reads `file_name` (a native path) at once, in the charset of files handed to other programs
  // (os/charset.h; characters code page 866 lacks become "?"). A file that cannot be opened, or
  // that is no regular file (a directory, a pipe), shows
  // the error box "Cannot open file <name>." with an OK button and leaves the view empty and not
  // valid. The bars (siblings, not owned) may be null.
  TextFileViewer(const ui::Rect& bounds, ui::ScrollBar* h_scroll_bar, ui::ScrollBar* v_scroll_bar,
                 std::string file_name);
  // Shows `lines` (code page 866, each cut to kMaxLineLength) under the name `name`; valid.
  TextFileViewer(const ui::Rect& bounds, ui::ScrollBar* h_scroll_bar, ui::ScrollBar* v_scroll_bar,
                 std::string name, std::vector<std::string> lines);

  // False when the file could not be opened.
  bool valid() const { return valid_; }
  const std::string& file_name() const { return file_name_; }
  const std::vector<std::string>& lines() const { return lines_; }

  // kCmValid: valid(); every other command is agreed to.
  bool Valid(std::uint16_t command) override;
  void Draw() override;
  void HandleEvent(ui::Event& event) override;
  ui::Palette GetPalette() const override;

 private:
  void ReadFile();
  // Keeps at most kMaxLines lines, each at most kMaxLineLength long, and sets the limit.
  void TakeLines(std::vector<std::string> lines);
  void ScrollByKey(ui::Event& event);

  std::string file_name_;
  std::vector<std::string> lines_;
  bool valid_ = true;
};

}  // namespace mover
