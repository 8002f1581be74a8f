// A push button: a titled face with a shadow that fires its command when pressed.
//
// Pressing: a click (press and release inside), Space or Enter while focused, Alt+hot key, the
// plain hot key in a dialog (post-process phase, when the focused control did not take the key),
// and for the default button the kCmDefault broadcast a dialog sends on Enter. A pressed button
// puts its command as a command event (info: the button) or, with kBfBroadcast, broadcasts it to
// its owner. A button whose command is disabled is drawn greyed and does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace ui {

// Button flags (stored).
inline constexpr std::uint8_t kBfNormal = 0x00;
inline constexpr std::uint8_t kBfDefault = 0x01;
inline constexpr std::uint8_t kBfLeftJust = 0x02;
inline constexpr std::uint8_t kBfBroadcast = 0x04;
inline constexpr std::uint8_t kBfGrabFocus = 0x08;

// Broadcasts by which a focused ordinary button takes the "default" look from the default
// button while it has the focus, and gives it back.
inline constexpr std::uint16_t kCmGrabDefault = 61;
inline constexpr std::uint16_t kCmReleaseDefault = 62;

class Button : public View {
 public:
  static constexpr std::uint16_t kTypeId = 12;

  Button(const Rect& bounds, std::string title, std::uint16_t command, std::uint8_t flags);
  static std::unique_ptr<Button> Load(streams::Stream& stream);

  const std::string& title() const { return title_; }
  std::uint16_t command() const { return command_; }
  std::uint8_t flags() const { return flags_; }
  // Whether the button now answers kCmDefault (a default button that no focused button took
  // the role from).
  bool am_default() const { return am_default_; }

  // Fires the command (as a pressed button does).
  virtual void Press();
  // Draws the face; `down` shows it pressed (shifted onto its shadow).
  void DrawState(bool down);
  // Becomes or stops being the button Enter presses, redrawing.
  void MakeDefault(bool enable);

  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  Palette GetPalette() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  // Reads the button's fields into a bare button (derived types' loaders use it too).
  void LoadButtonFields(streams::Stream& stream);
  void SetAmDefault(bool value) { am_default_ = value; }

 private:
  void DrawTitle(DrawBuffer& b, int width, int indent, std::uint16_t color, bool marked) const;

  std::string title_;
  std::uint16_t command_;
  std::uint8_t flags_;
  bool am_default_;
};

}  // namespace ui
