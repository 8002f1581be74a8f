// A window: a group with a frame, a title and a number, which can be moved, resized, zoomed and
// closed as its flags allow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/frame.h"
#include "platform/ui/group.h"
#include "platform/ui/palette.h"

namespace ui {

// Window flags.
inline constexpr std::uint8_t kWfMove = 0x01;
inline constexpr std::uint8_t kWfGrow = 0x02;
inline constexpr std::uint8_t kWfClose = 0x04;
inline constexpr std::uint8_t kWfZoom = 0x08;

// A window without a number.
inline constexpr std::int16_t kWnNoNumber = 0;

// Options of Window::StandardScrollBar.
inline constexpr std::uint16_t kSbHorizontal = 0x0000;
inline constexpr std::uint16_t kSbVertical = 0x0001;
inline constexpr std::uint16_t kSbHandleKeyboard = 0x0002;

class ScrollBar;

class Window : public Group {
 public:
  // title is code page 866; number 1..9 shows in the frame and selects the window with Alt+n.
  Window(const Rect& bounds, std::string title, std::int16_t number);

  const std::string& title() const { return title_; }
  void SetTitle(std::string title);
  // The title shown in the frame, cut to max_size characters (derived windows may shorten it).
  virtual std::string GetTitle(int max_size) const;
  std::int16_t number() const { return number_; }
  void SetNumber(std::int16_t number) { number_ = number; }
  std::uint8_t flags() const { return flags_; }
  void SetFlags(std::uint8_t flags) { flags_ = flags; }
  WindowPalette palette() const { return palette_; }
  void SetPalette(WindowPalette palette) { palette_ = palette; }
  Rect zoom_rect() const { return zoom_rect_; }
  Frame* frame() const { return frame_; }

  // Closes the window when it is valid for kCmClose (destroying it: do not use it afterwards).
  virtual void Close();
  // Toggles between the bounds before zooming and the owner's whole extent.
  virtual void Zoom();
  // Inserts a scroll bar on the frame: along the right edge (kSbVertical) or the bottom edge,
  // following the window's size; with kSbHandleKeyboard it also takes the arrow keys the
  // focused view leaves. Returns the bar (owned by the window).
  ScrollBar* StandardScrollBar(std::uint16_t options);
  // Makes the frame; derived windows may return another frame or null (no frame).
  virtual std::unique_ptr<Frame> InitFrame(const Rect& bounds);

  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  void SizeLimits(Point& min, Point& max) override;
  Palette GetPalette() const override;

  // Minimum size of a window when resized.
  static constexpr Point kMinWinSize{16, 6};

  static constexpr std::uint16_t kTypeId = 7;
  std::uint16_t TypeId() const override { return kTypeId; }
  // Group fields, flags, zoom rectangle, number, palette, the frame's subview reference, title.
  void Store(streams::Stream& stream) const override;
  static std::unique_ptr<Window> Load(streams::Stream& stream);

 protected:
  // A bare window, with no frame, for a loader.
  explicit Window(StreamLoadTag);
  void LoadWindowFields(streams::Stream& stream);

  // Lets a derived constructor (or a loader) set the frame after construction.
  void SetFrame(Frame* frame) { frame_ = frame; }

 private:
  std::uint8_t flags_ = kWfMove | kWfGrow | kWfClose | kWfZoom;
  Rect zoom_rect_;
  std::int16_t number_;
  WindowPalette palette_ = WindowPalette::kBlue;
  Frame* frame_ = nullptr;  // a subview, or null
  std::string title_;
};

}  // namespace ui
