// A group: a view made of subviews it owns. It keeps them in Z-order, one of them current (the
// focus chain runs from the program through the current subview of each group), routes events
// to them and can run modally (Execute), ending with a command.
//
// Z-order: Insert puts a view in front of the others. The tab order (SelectNext) is insertion
// order: Tab moves from a view to the one inserted after it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

// Event phases of a focused event: first the kOfPreProcess subviews, then the current one, then
// the kOfPostProcess ones.
enum class Phase : std::uint8_t { kFocused, kPreProcess, kPostProcess };

class Group : public View {
 public:
  explicit Group(const Rect& bounds);
  ~Group() override;

  // --- Subviews -------------------------------------------------------------------------------
  // Inserts a view in front of the others (with kOfCenterX/Y, centred in the group first), shows
  // it and, when it is selectable and visible, makes it current. Returns the inserted view.
  View* Insert(std::unique_ptr<View> view);
  // Inserts just behind `target` (at the very back when target is null).
  View* InsertBefore(std::unique_ptr<View> view, View* target);
  template <typename T>
  T* Insert(std::unique_ptr<T> view) {
    T* raw = view.get();
    Insert(std::unique_ptr<View>(std::move(view)));
    return raw;
  }
  // Takes a subview out and hands it back; null when it is not a subview.
  std::unique_ptr<View> Remove(View* view);
  // Destroys a subview.
  void Destroy(View* view);

  // Subviews from the front of the Z-order to the back (which is stream order).
  std::vector<View*> Subviews() const;
  std::size_t SubviewCount() const { return subviews_.size(); }
  // The front-most subview; null when there are none.
  View* First() const;
  // The back-most subview (the one inserted first).
  View* Last() const;
  // 1-based position from the front (stream order), 0 when not a subview.
  int IndexOf(const View* view) const;
  // The k-th subview from the front, 1-based; null when out of range.
  View* At(int k) const;
  // Calls f for each subview, back to front (insertion order).
  void ForEach(const std::function<void(View&)>& f);
  // The first subview from the front for which pred is true.
  View* FirstThat(const std::function<bool(View&)>& pred) const;

  // --- Focus ----------------------------------------------------------------------------------
  View* current() const { return current_; }
  // Makes p (a subview or null) current, moving the selected/focused state.
  void SetCurrent(View* p, bool normal_select = true);
  // Makes the next (forwards: the one inserted after) selectable subview current.
  void SelectNext(bool forwards);
  // As SelectNext, but asks the current view to agree first (Valid with kCmReleasedFocus).
  bool FocusNext(bool forwards);

  // --- Modal execution ------------------------------------------------------------------------
  // Runs p modally: inserts it when it has no owner (and removes it afterwards), makes it
  // current, lets it run its own loop and restores what was current. Returns the ending command
  // (kCmCancel when p is not valid).
  std::uint16_t ExecView(View* p);
  // Event loop: takes and handles events until EndModal is called and Valid(command) agrees.
  std::uint16_t Execute() override;
  void EndModal(std::uint16_t command) override;
  // The command the running modal loop ended with (0 while it runs).
  std::uint16_t end_state() const { return end_state_; }

  // --- View overrides -------------------------------------------------------------------------
  void Draw() override;
  // Redraws every subview (ignoring exposure of the group itself).
  void Redraw();
  void HandleEvent(Event& event) override;
  void SetState(std::uint16_t mask, bool enable) override;
  void ChangeBounds(const Rect& bounds) override;
  std::uint16_t GetHelpCtx() const override;
  // Valid for all subviews (kCmReleasedFocus: the current one only).
  bool Valid(std::uint16_t command) override;
  // The dialog record is the subviews' records one after another, in insertion order.
  std::size_t DataSize() const override;
  void GetData(std::span<std::uint8_t> record) const override;
  void SetData(std::span<const std::uint8_t> record) override;

  // The phase of the event being routed (for views that act differently before or after the
  // focused one sees it, such as buttons with hot keys).
  Phase phase() const { return phase_; }

  // --- Stored form ----------------------------------------------------------------------------
  static constexpr std::uint16_t kTypeId = 6;
  std::uint16_t TypeId() const override { return kTypeId; }
  // View fields, the subview count, the subviews from the front of the Z-order, the current one.
  void Store(streams::Stream& stream) const override;
  static std::unique_ptr<Group> Load(streams::Stream& stream);

 protected:
  // Reads what Group::Store wrote: subviews are inserted so that the stored order results, the
  // peer references among them are resolved, then the current subview is set.
  void LoadGroupFields(streams::Stream& stream);
  // A reference to one of this group's own subviews, for the fields a derived group stores after
  // the group fields (a window's frame, a dialog's special controls). Reading one past the
  // subviews fails the stream with Corrupt and gives null.
  View* LoadSubviewRef(streams::Stream& stream);
  void StoreSubviewRef(streams::Stream& stream, const View* view) const;

 private:
  friend class View;  // clipping against the views in front walks the Z-order
  // Inserts at `position` of subviews_ (0 is the back). Centring is for new views; loaded ones
  // keep their stored place.
  View* InsertAt(std::unique_ptr<View> view, std::size_t position, bool center);
  void RouteFocused(Event& event);
  void RouteToAll(Event& event);
  void HandleBy(View* view, Event& event);
  View* FindNext(bool forwards) const;
  std::size_t PositionOf(const View* view) const;  // in subviews_, npos when absent

  // Back to front: subviews_.back() is in front. Each owned; current_ points into it or is null.
  std::vector<std::unique_ptr<View>> subviews_;
  View* current_ = nullptr;
  Phase phase_ = Phase::kFocused;
  std::uint16_t end_state_ = 0;
};

}  // namespace ui
