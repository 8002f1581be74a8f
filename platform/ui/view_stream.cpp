// Stored forms of the view and the group, and the references between the subviews of a group.
#include <memory>
#include <utility>

#include "platform/streams/stream.h"
#include "platform/ui/group.h"
#include "platform/ui/subview_refs.h"
#include "platform/ui/view.h"

namespace ui {

// --- View -------------------------------------------------------------------------------------

namespace {

// Both directions mask with this (0x0870), so a record that carries one of these bits still loads
// with it clear. A state of 0x0871 is stored as 0x0001.
constexpr std::uint16_t kTransientState = kSfActive | kSfSelected | kSfFocused | kSfExposed;

}  // namespace

// Three points of 4 bytes, two single bytes and four 16-bit words make the 22 bytes.
// LoadViewFields reads them in the same order, so a change here needs the same change there. The
// owner and the relayout base are not stored.
void View::Store(streams::Stream& stream) const {
  stream.WritePoint({origin_.x, origin_.y});
  stream.WritePoint({size_.x, size_.y});
  stream.WritePoint({cursor_.x, cursor_.y});
  stream.WriteU8(grow_mode_);
  stream.WriteU8(drag_mode_);
  stream.WriteU16(help_ctx_);
  stream.WriteU16(static_cast<std::uint16_t>(state_ & ~kTransientState));
  stream.WriteU16(options_);
  stream.WriteU16(event_mask_);
}

// Assigns the fields directly instead of through ChangeBounds or SetState, so loading redraws
// nothing and triggers no state handling.
void View::LoadViewFields(streams::Stream& stream) {
  streams::Point origin = stream.ReadPoint();
  streams::Point size = stream.ReadPoint();
  streams::Point cursor = stream.ReadPoint();
  origin_ = {origin.x, origin.y};
  size_ = {size.x, size.y};
  cursor_ = {cursor.x, cursor.y};
  grow_mode_ = stream.ReadU8();
  drag_mode_ = stream.ReadU8();
  help_ctx_ = stream.ReadU16();
  state_ = static_cast<std::uint16_t>(stream.ReadU16() & ~kTransientState);
  options_ = stream.ReadU16();
  event_mask_ = stream.ReadU16();
}

// Returns the object even when a read failed; the caller has to check the stream's status before
// using it.
std::unique_ptr<View> View::Load(streams::Stream& stream) {
  auto view = std::make_unique<View>(Rect());
  view->LoadViewFields(stream);
  return view;
}

// --- References -------------------------------------------------------------------------------

SubviewRefs* SubviewRefs::Of(const streams::Stream& stream) {
  auto* refs = static_cast<SubviewRefs*>(stream.user_context());
  // With no context, or one whose mark differs, the result is null and ReadPeerRef drops its
  // reference.
  return refs != nullptr && refs->mark_ == kMark ? refs : nullptr;
}

bool SubviewRefs::Resolve(const Group& group) {
  int count = static_cast<int>(group.SubviewCount());
  // All references are checked before the first callback runs, so a bad one leaves every slot
  // untouched. With 3 subviews, 0 to 3 pass and 4 fails.
  for (const auto& [k, set] : pending_) {
    if (k < 0 || k > count) return false;
  }
  for (auto& [k, set] : pending_) set(k == 0 ? nullptr : group.At(k));
  pending_.clear();
  return true;
}

void ReadPeerRef(streams::Stream& stream, std::function<void(View*)> set) {
  // The two bytes are consumed even when nobody collects references, which keeps the following
  // fields aligned.
  int k = stream.ReadU16();
  if (!stream.ok()) return;
  if (SubviewRefs* refs = SubviewRefs::Of(stream)) refs->Add(k, std::move(set));
}

void WritePeerRef(streams::Stream& stream, const View& self, const View* peer) {
  int k = 0;
  if (peer != nullptr && self.owner() != nullptr && peer->owner() == self.owner()) {
    k = self.owner()->IndexOf(peer);
  }
  stream.WriteU16(static_cast<std::uint16_t>(k));
}

// --- Group ------------------------------------------------------------------------------------

void Group::Store(streams::Stream& stream) const {
  View::Store(stream);
  std::vector<View*> order = Subviews();
  stream.WriteU16(static_cast<std::uint16_t>(order.size()));
  for (View* v : order) stream.WriteObject(v);
  StoreSubviewRef(stream, current_);
}

void Group::LoadGroupFields(streams::Stream& stream) {
  LoadViewFields(stream);
  std::uint16_t count = stream.ReadU16();
  // Each record takes at least its two-byte type id: a larger count is damage, found before
  // anything is read.
  if (stream.ok() && count > stream.Remaining() / 2) {
    // With 10 bytes left, a count of 5 passes and 6 is refused.
    stream.SetError(streams::Status::BadLength("group subview count"));
    return;
  }
  // Declared outside the inner block because the stream's context points to it while subviews
  // load. Each group has its own, so a nested group's references count among its own subviews.
  SubviewRefs refs;
  {
    streams::ScopedUserContext scope(stream, &refs);
    for (std::uint16_t i = 0; i < count && stream.ok(); ++i) {
      std::unique_ptr<View> view = stream.ReadObjectAs<View>();
      // Each one goes behind those read before it, so the first one read ends up in front.
      if (view != nullptr) InsertAt(std::move(view), 0, false);
    }
  }
  if (!stream.ok()) return;
  if (!refs.Resolve(*this)) {
    stream.SetError(streams::Status::Corrupt("peer reference past the group's subviews"));
    return;
  }
  // Stored after the subviews because At can find it only once they are inserted.
  View* current = LoadSubviewRef(stream);
  if (stream.ok()) SetCurrent(current);
}

std::unique_ptr<Group> Group::Load(streams::Stream& stream) {
  auto group = std::make_unique<Group>(Rect());
  group->LoadGroupFields(stream);
  return group;
}

// Null means either a stored 0 or a failure; only the stream's status tells them apart.
View* Group::LoadSubviewRef(streams::Stream& stream) {
  int k = stream.ReadU16();
  if (!stream.ok() || k == 0) return nullptr;
  View* v = At(k);
  if (v == nullptr)
    stream.SetError(streams::Status::Corrupt("subview reference past the subviews"));
  return v;
}

// Makes no owner check, unlike WritePeerRef: pass null or a subview of this group.
void Group::StoreSubviewRef(streams::Stream& stream, const View* view) const {
  stream.WriteU16(static_cast<std::uint16_t>(view != nullptr ? IndexOf(view) : 0));
}

}  // namespace ui
