// The view: a rectangle of the screen that draws itself and handles events. Every visible thing
// of the framework is a view; views live inside groups (group.h), which own them.
//
// Coordinates: a view's origin is relative to its owner's top-left corner; everything a view
// draws is relative to its own top-left corner. Mouse positions in events are screen cells
// (MakeLocal converts).
//
// Drawing: Draw() fills the view through WriteBuf/WriteLine/WriteStr/WriteChar; those clip to
// the owners and leave the cells of views in front alone, and go straight to the back end, which
// sends only changed cells to the terminal. DrawView() redraws one view when it is exposed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/streams/streamable.h"
#include "platform/ui/back_end.h"
#include "platform/ui/command_set.h"
#include "platform/ui/commands.h"
#include "platform/ui/draw_buffer.h"
#include "platform/ui/event.h"
#include "platform/ui/geometry.h"
#include "platform/ui/palette.h"

namespace ui {

class Group;

// State bits (stored with the view, with kSfActive, kSfSelected, kSfFocused, kSfExposed cleared).
inline constexpr std::uint16_t kSfVisible = 0x0001;
inline constexpr std::uint16_t kSfCursorVis = 0x0002;
inline constexpr std::uint16_t kSfCursorIns = 0x0004;
inline constexpr std::uint16_t kSfShadow = 0x0008;
inline constexpr std::uint16_t kSfActive = 0x0010;
inline constexpr std::uint16_t kSfSelected = 0x0020;
inline constexpr std::uint16_t kSfFocused = 0x0040;
inline constexpr std::uint16_t kSfDragging = 0x0080;
inline constexpr std::uint16_t kSfDisabled = 0x0100;
inline constexpr std::uint16_t kSfModal = 0x0200;
inline constexpr std::uint16_t kSfDefault = 0x0400;
inline constexpr std::uint16_t kSfExposed = 0x0800;

// Option bits.
inline constexpr std::uint16_t kOfSelectable = 0x0001;
inline constexpr std::uint16_t kOfTopSelect = 0x0002;
inline constexpr std::uint16_t kOfFirstClick = 0x0004;
inline constexpr std::uint16_t kOfFramed = 0x0008;
inline constexpr std::uint16_t kOfPreProcess = 0x0010;
inline constexpr std::uint16_t kOfPostProcess = 0x0020;
inline constexpr std::uint16_t kOfBuffered = 0x0040;
inline constexpr std::uint16_t kOfTileable = 0x0080;
inline constexpr std::uint16_t kOfCenterX = 0x0100;
inline constexpr std::uint16_t kOfCenterY = 0x0200;
inline constexpr std::uint16_t kOfCentered = 0x0300;
inline constexpr std::uint16_t kOfValidate = 0x0400;
inline constexpr std::uint16_t kOfVersion20 = 0x1000;

// Grow modes: which edges follow the owner's bottom-right corner when it changes size.
inline constexpr std::uint8_t kGfGrowLoX = 0x01;
inline constexpr std::uint8_t kGfGrowLoY = 0x02;
inline constexpr std::uint8_t kGfGrowHiX = 0x04;
inline constexpr std::uint8_t kGfGrowHiY = 0x08;
inline constexpr std::uint8_t kGfGrowAll = 0x0F;
inline constexpr std::uint8_t kGfGrowRel = 0x10;  // keep the position relative to the owner

// Drag modes.
inline constexpr std::uint8_t kDmDragMove = 0x01;
inline constexpr std::uint8_t kDmDragGrow = 0x02;
inline constexpr std::uint8_t kDmLimitLoX = 0x10;
inline constexpr std::uint8_t kDmLimitLoY = 0x20;
inline constexpr std::uint8_t kDmLimitHiX = 0x40;
inline constexpr std::uint8_t kDmLimitHiY = 0x80;
inline constexpr std::uint8_t kDmLimitAll = 0xF0;

// Selects the constructor that builds a bare object for a loader to fill.
struct StreamLoadTag {};

// Stored form: every view type is a stream record under its classic type id (view 1); derived
// types store their base's fields first (Store calls the base Store), and load through a static
// Load(streams::Stream&) that builds a bare object and calls the Load*Fields of each level.
class View : public streams::Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 1;

  explicit View(const Rect& bounds);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // --- Geometry -------------------------------------------------------------------------------
  Point origin() const { return origin_; }
  Point size() const { return size_; }
  // In the owner's coordinates.
  Rect GetBounds() const { return Rect(origin_, origin_ + size_); }
  // In the view's own coordinates: (0, 0) to size().
  Rect GetExtent() const { return Rect(Point{0, 0}, size_); }
  // The part of the extent not clipped away by the owners (own coordinates; may be Empty()).
  Rect GetClipRect() const;
  // Sets the bounds and redraws what changed. Sizes are kept within SizeLimits.
  void Locate(Rect bounds);
  void MoveTo(int x, int y);
  void GrowTo(int x, int y);
  // Sets the bounds and redraws the view; a group relays out its subviews here (grow modes).
  virtual void ChangeBounds(const Rect& bounds);
  // The new bounds of this view when its owner grew by delta, from the grow mode. The bounds
  // are worked out from those the view had when its owner last had another size given to it
  // than by a relayout (its place before the first of a run of relayouts), not from the last
  // result: a view cut to its size limits, or moved by rounding, at a small size is back in its
  // place when the owner is back at its size.
  virtual void CalcBounds(Rect& bounds, Point delta);
  // Smallest and largest size the view accepts; the default is (0, 0) to the owner's size.
  virtual void SizeLimits(Point& min, Point& max);
  Point MakeGlobal(Point local) const;
  Point MakeLocal(Point global) const;
  // True when the screen cell lies inside the view.
  bool MouseInView(Point global) const;
  bool ContainsMouse(const Event& event) const;

  // --- Tree -----------------------------------------------------------------------------------
  Group* owner() const { return owner_; }
  // The neighbour behind this view in the owner's Z-order (the one inserted just before it),
  // null at the back; NextView wraps around to the front. Prev goes the other way.
  View* Next() const;
  View* NextView() const;
  View* Prev() const;
  View* PrevView() const;
  // The top of the tree, the program, when the view is attached to one.
  Group* TopGroup();

  // --- State, options, modes ------------------------------------------------------------------
  std::uint16_t state() const { return state_; }
  bool GetState(std::uint16_t mask) const { return (state_ & mask) == mask; }
  // Sets or clears state bits and does what follows from them: showing, hiding, focusing,
  // cursor changes. Derived views extend it to redraw on focus changes.
  virtual void SetState(std::uint16_t mask, bool enable);
  std::uint16_t options() const { return options_; }
  void SetOptions(std::uint16_t options) { options_ = options; }
  void SetOption(std::uint16_t mask, bool enable);
  std::uint16_t event_mask() const { return event_mask_; }
  void SetEventMask(std::uint16_t mask) { event_mask_ = mask; }
  std::uint8_t grow_mode() const { return grow_mode_; }
  void SetGrowMode(std::uint8_t mode) { grow_mode_ = mode; }
  std::uint8_t drag_mode() const { return drag_mode_; }
  void SetDragMode(std::uint8_t mode) { drag_mode_ = mode; }
  std::uint16_t help_ctx() const { return help_ctx_; }
  void SetHelpCtx(std::uint16_t help_ctx) { help_ctx_ = help_ctx; }
  // The help context now in effect: the focused subview's for a group, kHcDragging while dragged.
  virtual std::uint16_t GetHelpCtx() const;

  void Show();
  void Hide();
  bool Exposed() const;
  // Makes this view the current one of its owner (and the owner of its owner, up to the modal
  // view), if it is selectable. Focus() also asks the view that loses focus to agree (Valid
  // with kCmReleasedFocus when it has kOfValidate) and returns false when it refuses.
  void Select();
  bool Focus();
  // Moves this view to the front of its owner's Z-order, or to just in front of `target` (a
  // sibling), and makes it current when it is selectable.
  void MakeFirst();
  void PutInFrontOf(View* target);

  // --- Drawing --------------------------------------------------------------------------------
  // Fills every cell of the view. The default draws blanks in colour 1.
  virtual void Draw();
  // Redraws the view if it is exposed, then the cursor.
  void DrawView();
  // Whole-row writes in the view's coordinates; what falls outside is dropped.
  void WriteBuf(int x, int y, int w, int h, std::span<const Cell> cells);
  void WriteBuf(int x, int y, int w, int h, const DrawBuffer& buffer);
  // The same w cells on each of h rows.
  void WriteLine(int x, int y, int w, int h, const DrawBuffer& buffer);
  void WriteLine(int x, int y, int w, int h, std::span<const Cell> cells);
  // Text in colour index `color` (mapped through the palettes).
  void WriteStr(int x, int y, std::string_view text, std::uint8_t color);
  void WriteChar(int x, int y, std::uint8_t ch, std::uint8_t color, int count);

  // --- Colours --------------------------------------------------------------------------------
  // This view's palette (empty: indices pass through to the owner).
  virtual Palette GetPalette() const;
  // Maps a colour index through this view's palette and its owners' to an attribute.
  std::uint8_t MapColor(std::uint8_t index) const;
  // Two indices at once: the low byte of `color` and its high byte, returned in the same places.
  std::uint16_t GetColor(std::uint16_t color) const;

  // --- Cursor ---------------------------------------------------------------------------------
  Point cursor() const { return cursor_; }
  void SetCursor(int x, int y);
  void ShowCursor();
  void HideCursor();
  void NormalCursor();  // underline
  void BlockCursor();
  // Puts the terminal cursor where the focused view wants it (or hides it). The program calls it
  // before each flush.
  void ResetCursor();

  // --- Events ---------------------------------------------------------------------------------
  // Handles or ignores an event; a consumed event is cleared with ClearEvent. The default
  // selects a selectable view on a mouse press (and consumes the press unless kOfFirstClick).
  virtual void HandleEvent(Event& event);
  // Marks the event consumed by this view.
  void ClearEvent(Event& event);
  // Takes the next event from the program (waiting, with idle processing, when none).
  virtual void GetEvent(Event& event);
  // Puts an event back to be taken by the next GetEvent.
  virtual void PutEvent(const Event& event);
  // Drag capture: waits for the next mouse event of the classes in `mask` or a mouse release;
  // returns false at the release (event holds it). Used by views that track the mouse.
  bool MouseEvent(Event& event, std::uint16_t mask);
  // Modal state: the view that is executing modally below this one ends with `command`.
  virtual void EndModal(std::uint16_t command);
  // Runs a modal loop; a plain view returns kCmCancel at once.
  virtual std::uint16_t Execute();
  // Whether the view agrees to end with `command` (kCmValid: whether it was built properly;
  // kCmReleasedFocus: whether it may lose focus). The default agrees.
  virtual bool Valid(std::uint16_t command);

  // Moves or resizes the view with the mouse (event is the press) or with the arrow keys
  // (event a key or command), within `limits` (owner coordinates) and the sizes min..max.
  void DragView(Event& event, std::uint8_t mode, Rect limits, Point min, Point max);

  // --- Dialog data ----------------------------------------------------------------------------
  // Size in bytes of the view's part of a dialog record, and its transfer.
  virtual std::size_t DataSize() const;
  virtual void GetData(std::span<std::uint8_t> record) const;
  virtual void SetData(std::span<const std::uint8_t> record);

  // --- Commands -------------------------------------------------------------------------------
  // The set of enabled commands is one for the whole program. Changes are announced to all views
  // by a kCmCommandSetChanged broadcast at the next idle step.
  static bool CommandEnabled(std::uint16_t command);
  static void EnableCommand(std::uint16_t command);
  static void DisableCommand(std::uint16_t command);
  static void EnableCommands(const CommandSet& commands);
  static void DisableCommands(const CommandSet& commands);
  static CommandSet GetCommands();
  static void SetCommands(const CommandSet& commands);
  // Commands enabled when a program starts: all but close, zoom, resize, next and prev, which
  // need a window.
  static void ResetCommands();
  // True once after each change; the program reads it at idle time.
  static bool TakeCommandSetChanged();
  // True when the enabled commands changed at least once since ResetCommands (the program's
  // start).
  static bool CommandsChangedSinceReset();

  // --- Stored form ----------------------------------------------------------------------------
  std::uint16_t TypeId() const override { return kTypeId; }
  // The 22 bytes of view fields; the state goes without kSfActive, kSfSelected, kSfFocused and
  // kSfExposed, which belong to a running program.
  void Store(streams::Stream& stream) const override;
  static std::unique_ptr<View> Load(streams::Stream& stream);

 protected:
  // Reads what View::Store wrote. A failed read leaves the stream's status failed.
  void LoadViewFields(streams::Stream& stream);

  // Called by the owner when it inserts or removes the view.
  friend class Group;
  void SetOwner(Group* owner) { owner_ = owner; }

 private:
  // Writes one row of cells at (x, y) in view coordinates, clipped and hidden behind views in
  // front, into the back end.
  void WriteRow(int x, int y, std::span<const Cell> cells);

  // Where a run of relayouts by grow mode started: the bounds and the owner's size then, and
  // the bounds the last relayout gave (when the view still has them, the run goes on).
  struct Layout {
    Rect base;
    Point base_owner_size;
    Rect result;
    bool valid = false;
  };

  Group* owner_ = nullptr;  // not owned
  Point origin_;
  Point size_;
  Layout layout_;
  Point cursor_;
  std::uint8_t grow_mode_ = 0;
  std::uint8_t drag_mode_ = kDmLimitLoY;
  std::uint16_t help_ctx_ = kHcNoContext;
  std::uint16_t state_ = kSfVisible;
  std::uint16_t options_ = 0;
  std::uint16_t event_mask_ = kEvMouseDown | kEvKeyDown | kEvCommand;
};

// Sends an event to `receiver` (nothing when it is null) and returns the view that consumed it,
// or null. Query broadcasts rely on this: the view that recognises the command consumes it.
View* Message(View* receiver, std::uint16_t what, std::uint16_t command, void* info = nullptr);

// References between the subviews of one stored group (2 bytes: the k-th subview in stream
// order, 1-based; 0 none). Peer references are read before the group has all its subviews, so
// ReadPeerRef records the reference and calls `set` once the owner group is complete; forward
// references therefore work. A view loaded outside a group never gets the call. A reference past
// the group's subviews fails the stream (Corrupt) and the group is not loaded.
void ReadPeerRef(streams::Stream& stream, std::function<void(View*)> set);
template <typename T>
void ReadPeerRef(streams::Stream& stream, T** slot) {
  *slot = nullptr;
  ReadPeerRef(stream, [slot](View* v) { *slot = dynamic_cast<T*>(v); });
}
// Writes the reference to `peer` as seen from `self`: its place among self's owner's subviews,
// 0 when peer is null or not a sibling.
void WritePeerRef(streams::Stream& stream, const View& self, const View* peer);

}  // namespace ui
