// The core's view types against stored samples: each loads with the values its decoding lists
// and stores back to the same bytes; damaged samples fail cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/streams/memory_stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/background.h"
#include "platform/ui/core_types.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/group.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

// Opened as binary so that no byte is translated on the way in. A missing file is reported by name
// but does not stop the test here, because a fatal assertion cannot be used in a function that
// returns a value; the caller then gets an empty string.
std::string ReadSample(const std::string& name) {
  std::ifstream in(std::string(VANTARO_TEST_DATA) + "/ui/core/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Works on its own copy, so the sample stays intact and calls can be nested to change several
// bytes. An offset past the end throws instead of writing outside the string.
std::string Patched(std::string bytes, std::size_t at, char value) {
  bytes.at(at) = value;
  return bytes;
}

class StoredForms : public ::testing::Test {
 protected:
  // gtest builds a new fixture for every test, so each one starts with its own registry holding
  // just the core types.
  StoredForms() { EXPECT_TRUE(RegisterCoreTypes(registry_).ok()); }

  // Returns null when the bytes do not load; the optional status then tells why. The registry has
  // to be set before reading, since it links the stored type ids to the classes that load them.
  std::unique_ptr<View> Load(const std::string& bytes, streams::Status* status = nullptr) {
    streams::MemoryStream in(bytes);
    in.set_registry(registry_);
    std::unique_ptr<View> v = in.ReadObjectAs<View>();
    if (status != nullptr) *status = in.status();
    return v;
  }
  std::string Store(const View& v) {
    streams::MemoryStream out;
    out.set_registry(registry_);
    out.WriteObject(v);
    EXPECT_TRUE(out.ok());
    return out.TakeData();
  }

  streams::TypeRegistry registry_;
};

TEST_F(StoredForms, EverySampleStoresBackToTheSameBytes) {
  for (const char* name :
       {"view.obj", "view-state.obj", "frame.obj", "group0.obj", "group1.obj", "group2.obj",
        "group3.obj", "window.obj", "dialog.obj", "back-ground.obj", "desk-top.obj"}) {
    std::string bytes = ReadSample(name);
    streams::Status status;
    std::unique_ptr<View> v = Load(bytes, &status);
    // Fatal, because Store below dereferences the view; the first sample that fails to load ends
    // the loop.
    ASSERT_NE(v, nullptr) << name << ": " << status.ToString();
    EXPECT_EQ(Store(*v), bytes) << name;
  }
}

// Neighbouring fields hold different values and the 16-bit ones differ in their two bytes, so
// fields read in the wrong order or with swapped bytes would show up.
TEST_F(StoredForms, ViewFieldsLoadAsStored) {
  std::unique_ptr<View> v = Load(ReadSample("view.obj"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->TypeId(), View::kTypeId);
  EXPECT_EQ(v->GetBounds(), Rect(1, 2, 11, 7));
  EXPECT_EQ(v->cursor(), (Point{3, 4}));
  EXPECT_EQ(v->grow_mode(), 0x0F);
  EXPECT_EQ(v->drag_mode(), 0x11);
  EXPECT_EQ(v->help_ctx(), 0x1234);
  EXPECT_EQ(v->state(), kSfVisible);
  EXPECT_EQ(v->options(), 0x0102);
  EXPECT_EQ(v->event_mask(), 0xBEEF);
}

TEST_F(StoredForms, RunningStateBitsAreNotStored) {
  View v(Rect(0, 0, 5, 1));
  // The view belongs to no group, so the bits are forced on by hand. Of these only the shadow bit
  // may reach the stored state at byte 18, beside the visible bit the view starts with; the
  // active, selected, focused and exposed bits must be dropped.
  v.SetState(kSfActive | kSfSelected | kSfFocused | kSfExposed | kSfShadow, true);
  std::string bytes = Store(v);
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[18]), kSfVisible | kSfShadow);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[19]), 0);
}

TEST_F(StoredForms, GroupSubviewsComeBackInZOrderWithTheFirstStoredInFront) {
  std::unique_ptr<View> v = Load(ReadSample("group3.obj"));
  auto* g = dynamic_cast<Group*>(v.get());
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->SubviewCount(), 3u);
  EXPECT_EQ(g->First()->origin().x, 3);  // subview #1
  EXPECT_EQ(g->Last()->origin().x, 1);   // subview #3, inserted first
  // At counts from 1 at the front, so this is the middle one of the three.
  EXPECT_EQ(g->At(2)->help_ctx(), 2);
  EXPECT_EQ(g->current(), nullptr);
}

TEST_F(StoredForms, WindowAndDialogCarryFlagsZoomNumberPaletteFrameAndTitle) {
  std::unique_ptr<View> v = Load(ReadSample("window.obj"));
  auto* w = dynamic_cast<Window*>(v.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->flags(), kWfMove | kWfGrow | kWfClose | kWfZoom);
  EXPECT_EQ(w->zoom_rect(), Rect(2, 3, 42, 13));
  EXPECT_EQ(w->number(), 3);
  EXPECT_EQ(w->palette(), WindowPalette::kCyan);
  EXPECT_EQ(w->title(), "Win");
  ASSERT_NE(w->frame(), nullptr);
  // The frame is one of the window's own subviews, found again by reference, so both pointers must
  // be the same and not just equal in content.
  EXPECT_EQ(w->frame(), w->At(1));
  EXPECT_EQ(w->state() & kSfShadow, kSfShadow);

  std::unique_ptr<View> d = Load(ReadSample("dialog.obj"));
  auto* dialog = dynamic_cast<Dialog*>(d.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->TypeId(), Dialog::kTypeId);
  EXPECT_EQ(dialog->flags(), kWfMove | kWfClose);
  EXPECT_EQ(dialog->palette(), WindowPalette::kGray);
  // Only this bit is compared, as the dialog may carry other options too.
  EXPECT_EQ(dialog->options() & kOfVersion20, kOfVersion20);
  EXPECT_EQ(dialog->title(), "Dlg");
}

TEST_F(StoredForms, DesktopFindsItsBackgroundByReference) {
  std::unique_ptr<View> v = Load(ReadSample("desk-top.obj"));
  auto* desktop = dynamic_cast<Desktop*>(v.get());
  ASSERT_NE(desktop, nullptr);
  auto* background = dynamic_cast<Background*>(desktop->background());
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->pattern(), 0xB0);
  EXPECT_FALSE(desktop->tile_columns_first());

  std::unique_ptr<View> b = Load(ReadSample("back-ground.obj"));
  // This background was stored on its own, with a pattern different from the desktop's, so the two
  // samples cannot be mistaken for each other.
  ASSERT_NE(dynamic_cast<Background*>(b.get()), nullptr);
  EXPECT_EQ(static_cast<Background*>(b.get())->pattern(), 0xB1);
}

// A view with a peer reference, as labels and scroll bars have.
class Linked : public View {
 public:
  // Must differ from every id RegisterCoreTypes uses, or the registration in the test below would
  // be refused.
  static constexpr std::uint16_t kTypeId = 999;
  explicit Linked(const Rect& r) : View(r) {}
  std::uint16_t TypeId() const override { return kTypeId; }
  // Base fields first, then the link; Load has to read them in this same order.
  void Store(streams::Stream& s) const override {
    View::Store(s);
    WritePeerRef(s, *this, link);
  }
  static std::unique_ptr<Linked> Load(streams::Stream& s) {
    auto v = std::make_unique<Linked>(Rect());
    // Replaces the empty bounds given to the constructor with the stored ones, along with the
    // other base fields.
    v->LoadViewFields(s);
    // Takes the address of the field because the target may not be loaded yet; the pointer is
    // filled in once the whole group is there. Until then the object must stay where it is, which
    // holds here since moving the unique_ptr does not move the view.
    ReadPeerRef(s, &v->link);
    return v;
  }
  View* link = nullptr;
};

// Insert puts each new view in front, and storing runs from the front, so the stored order is
// front, back, target. One link thus points to an earlier view and the other to a later one.
TEST_F(StoredForms, PeerReferencesResolveForwardAndBackwardAfterTheGroupLoads) {
  ASSERT_TRUE(registry_.Register<Linked>(Linked::kTypeId, "linked").ok());
  Group g(Rect(0, 0, 20, 5));
  auto* target = g.Insert(std::make_unique<View>(Rect(0, 0, 1, 1)));
  auto* back = g.Insert(std::make_unique<Linked>(Rect(1, 0, 2, 1)));
  auto* front = g.Insert(std::make_unique<Linked>(Rect(2, 0, 3, 1)));
  back->link = front;    // a reference to a view stored before it
  front->link = target;  // a reference to a view stored after it
  std::string bytes = Store(g);

  std::unique_ptr<View> v = Load(bytes);
  auto* loaded = dynamic_cast<Group*>(v.get());
  ASSERT_NE(loaded, nullptr);
  auto* f = dynamic_cast<Linked*>(loaded->At(1));
  auto* b = dynamic_cast<Linked*>(loaded->At(2));
  ASSERT_NE(f, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(f->link, loaded->At(3));
  EXPECT_EQ(b->link, f);
  // The reloaded views sit at other addresses, so equal bytes also show that a link is not written
  // as an address.
  EXPECT_EQ(Store(*loaded), bytes);

  // Outside a group the reference has nothing to point at and stays null.
  Linked alone(Rect(0, 0, 1, 1));
  alone.link = &alone;
  std::unique_ptr<View> single = Load(Store(alone));
  ASSERT_NE(dynamic_cast<Linked*>(single.get()), nullptr);
  EXPECT_EQ(static_cast<Linked*>(single.get())->link, nullptr);
}

TEST_F(StoredForms, DamagedGroupsFailWithoutAnObject) {
  std::string window = ReadSample("window.obj");
  std::string group2 = ReadSample("group2.obj");
  // Each case breaks one thing in a good sample. The group's count follows the 24 bytes of its
  // view fields, at 0x18 with the low byte first: FF 7F makes it 32767 subviews, far more than the
  // data holds. The first subview's type id comes right after the count, at 0x1A.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"window cut inside its title", window.substr(0, window.size() - 1)},
      {"window cut inside its frame", window.substr(0, 0x30)},
      {"group count larger than the data", Patched(Patched(group2, 0x18, '\xFF'), 0x19, '\x7F')},
      {"current subview past the subviews", Patched(group2, 0x4A, 5)},
      {"window frame reference past the subviews", Patched(window, 0x41, 2)},
      {"window palette unknown", Patched(window, 0x3F, 9)},
      {"subview of an unknown type", Patched(group2, 0x1A, '\x77')},
  };
  for (const Case& c : cases) {
    streams::Status status;
    // A half-loaded object must not be handed out: the result is null, and the status has to
    // report the failure as well.
    EXPECT_EQ(Load(c.bytes, &status), nullptr) << c.what;
    EXPECT_FALSE(status.ok()) << c.what;
  }
}

// The fixture's constructor has already registered the types once, so this is the second call.
TEST_F(StoredForms, RegisteringTwiceIsRefused) { EXPECT_FALSE(RegisterCoreTypes(registry_).ok()); }

}  // namespace
}  // namespace ui
