// The status line: the bottom row of the screen with the keys that work right now and a hint.
//
// It holds definitions (menu.h StatusDef), each for a range of help contexts; it shows the items
// of the first definition whose range holds the help context in focus, and, right of them, the
// text Hint() gives for that context. An item's key fires its command wherever the focus is (the
// program shows keys to the status line first); a click on an item fires it too. Items whose
// command is disabled are greyed and do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/program.h"

namespace ui {

class StatusLine : public StatusLineBase {
 public:
  static constexpr std::uint16_t kTypeId = 42;

  StatusLine(const Rect& bounds, std::vector<StatusDef> defs);
  static std::unique_ptr<StatusLine> Load(streams::Stream& stream);

  const std::vector<StatusDef>& defs() const { return defs_; }
  // The help context whose items are shown.
  std::uint16_t help_ctx_shown() const { return shown_ctx_; }

  // The hint for a help context (code page 866); the default has none. Programs override it.
  virtual std::string Hint(std::uint16_t help_ctx);

  // The columns at the line's right end that another view stands over (a program's free-memory
  // figure): items and the hint end before them, so nothing is drawn there to be covered.
  void SetRightMargin(int columns);
  int right_margin() const { return right_margin_; }

  // Follows the help context in focus; redraws only when it changed.
  void Update() override;
  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  // Lets a derived type's loader read the fields into a bare status line.
  void LoadStatusFields(streams::Stream& stream);

 private:
  const std::vector<StatusItem>* CurrentItems() const;
  // The item under a screen cell, or null.
  const StatusItem* ItemAt(Point screen) const;
  void DrawSelect(const StatusItem* selected);

  std::vector<StatusDef> defs_;
  std::uint16_t shown_ctx_ = 0;
  bool drawn_once_ = false;
  int right_margin_ = 0;
};

}  // namespace ui
