/*
 * Checks views and groups without a program or a screen: colour mapping, message passing, focus,
 * z-order, dialog data, grow modes and the shared command set. Most tests build a Group, insert
 * small views that record what reaches them or refuse requests, and then call the group directly.
 * Insertion order matters throughout: a new view goes in front of the older ones, while Tab order
 * and dialog data follow the order of insertion. Groups own their subviews, so the raw pointers
 * that Insert returns are valid only while the group, or whoever removed the view, keeps it.
 */
#include "platform/ui/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/commands.h"
#include "platform/ui/group.h"
#include "platform/ui/key_codes.h"

namespace ui {
namespace {

// A view with a palette of its own, for colour mapping through owners.
class PaletteView : public View {
 public:
  PaletteView(const Rect& r, std::string palette) : View(r), palette_(std::move(palette)) {}
  Palette GetPalette() const override { return palette_; }

 private:
  std::string palette_;
};

class PaletteGroup : public Group {
 public:
  PaletteGroup(const Rect& r, std::string palette) : Group(r), palette_(std::move(palette)) {}
  Palette GetPalette() const override { return palette_; }

 private:
  std::string palette_;
};

// A palette entry, counted from 1, is the index to look up in the owner's palette; the value found
// at the root is the final attribute. An index outside any palette on the way gives kErrorAttr.
TEST(View, MapColorGoesThroughEachOwnersPalette) {
  // The root plays the application: its entries are attributes.
  PaletteGroup root(Rect(0, 0, 80, 25), "\x11\x22\x33\x44");
  auto* middle = root.Insert(std::make_unique<PaletteGroup>(Rect(0, 0, 10, 10), "\x04\x03"));
  auto* leaf = middle->Insert(
      std::make_unique<PaletteView>(Rect(0, 0, 1, 1), std::string("\x02\x01\x05", 3)));
  auto* plain = middle->Insert(std::make_unique<View>(Rect(0, 0, 1, 1)));
  struct Case {
    const View* view;
    std::uint8_t index;
    std::uint8_t attr;
  } cases[] = {
      {leaf, 1, 0x33},                          // leaf 1 -> middle 2 -> root 3
      {leaf, 2, 0x44},                          // leaf 2 -> middle 1 -> root 4
      {leaf, 3, kErrorAttr},                    // middle has no entry 5
      {leaf, 4, kErrorAttr},                    // past the leaf's palette
      {leaf, 0, kErrorAttr}, {plain, 2, 0x33},  // no palette: the index passes through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.view->MapColor(c.index), c.attr) << "index " << int(c.index);
  }
  // Both bytes are mapped separately: the low 1 gives 0x33 and the high 2 gives 0x44, joined as
  // 0x4433.
  EXPECT_EQ(leaf->GetColor(0x0201), 0x4433);
}

// Records the broadcasts it sees and consumes the one it answers.
class Answering : public View {
 public:
  Answering(std::uint16_t answers) : View(Rect(0, 0, 1, 1)), answers_(answers) {
    // Adds broadcasts to the mask while keeping the event types the view already takes.
    SetEventMask(event_mask() | kEvBroadcast);
  }
  void HandleEvent(Event& event) override {
    View::HandleEvent(event);
    if (event.what == kEvBroadcast) {
      // Noted before the event is cleared, so the answered command is in the list too.
      seen.push_back(event.message.command);
      if (event.message.command == answers_) ClearEvent(event);
    }
  }
  std::vector<std::uint16_t> seen;

 private:
  std::uint16_t answers_;
};

TEST(Message, ReturnsTheViewThatConsumedAQueryAndNullWhenNobodyAnswers) {
  Group g(Rect(0, 0, 10, 10));
  auto* a = g.Insert(std::make_unique<Answering>(3174));
  auto* b = g.Insert(std::make_unique<Answering>(1055));
  // b is in front and lets 3174 pass; a consumes it, and Message returns the consumer.
  EXPECT_EQ(Message(&g, kEvBroadcast, 3174), a);
  EXPECT_EQ(Message(&g, kEvBroadcast, 1055), b);
  EXPECT_EQ(Message(&g, kEvBroadcast, 4003), nullptr);
  // A null receiver counts as nobody answering.
  EXPECT_EQ(Message(nullptr, kEvBroadcast, 4003), nullptr);
  // Front to back, stopping at the consumer: b (in front) answered 1055 before a saw it.
  EXPECT_EQ(a->seen, (std::vector<std::uint16_t>{3174, 4003}));
  EXPECT_EQ(b->seen, (std::vector<std::uint16_t>{3174, 1055, 4003}));
}

class Selectable : public View {
 public:
  explicit Selectable(int y) : View(Rect(0, y, 5, y + 1)) { SetOptions(kOfSelectable); }
};

TEST(Group, InsertMakesTheNewSelectableViewCurrentAndTabGoesInInsertionOrder) {
  Group g(Rect(0, 0, 10, 10));
  View* first = g.Insert(std::make_unique<Selectable>(0));
  g.Insert(std::make_unique<View>(Rect(0, 1, 5, 2)));  // not selectable: skipped
  View* second = g.Insert(std::make_unique<Selectable>(2));
  View* third = g.Insert(std::make_unique<Selectable>(3));
  EXPECT_EQ(g.current(), third);
  g.SelectNext(true);  // wraps to the first inserted, as dialogs do after building
  EXPECT_EQ(g.current(), first);
  EXPECT_TRUE(first->GetState(kSfSelected));
  EXPECT_FALSE(third->GetState(kSfSelected));
  g.SelectNext(true);
  EXPECT_EQ(g.current(), second);
  // Going back twice from second leads to first and then, wrapping round, to third.
  g.SelectNext(false);
  g.SelectNext(false);
  EXPECT_EQ(g.current(), third);
}

// With b disabled, going forward from a lands on c. Hiding the current view makes the group pick
// another one, and a is the only candidate left.
TEST(Group, DisabledAndHiddenViewsAreSkippedByTheFocusChain) {
  Group g(Rect(0, 0, 10, 10));
  View* a = g.Insert(std::make_unique<Selectable>(0));
  View* b = g.Insert(std::make_unique<Selectable>(1));
  View* c = g.Insert(std::make_unique<Selectable>(2));
  a->Select();
  b->SetState(kSfDisabled, true);
  g.SelectNext(true);
  EXPECT_EQ(g.current(), c);
  c->Hide();
  EXPECT_NE(g.current(), c);
  EXPECT_EQ(g.current(), a);
}

TEST(Group, StreamOrderRunsFromTheFrontAndRemoveHandsTheViewBack) {
  Group g(Rect(0, 0, 10, 10));
  View* back = g.Insert(std::make_unique<Selectable>(0));
  View* front = g.Insert(std::make_unique<Selectable>(1));
  EXPECT_EQ(g.At(1), front);
  EXPECT_EQ(g.At(2), back);
  EXPECT_EQ(g.At(3), nullptr);
  EXPECT_EQ(g.IndexOf(back), 2);
  EXPECT_EQ(front->Next(), back);
  // Next stops with null at the back of the group, while NextView wraps round to the front.
  EXPECT_EQ(back->Next(), nullptr);
  EXPECT_EQ(back->NextView(), front);
  std::unique_ptr<View> taken = g.Remove(front);
  ASSERT_EQ(taken.get(), front);
  EXPECT_EQ(taken->owner(), nullptr);
  EXPECT_FALSE(taken->GetState(kSfSelected));
  EXPECT_EQ(g.current(), back);
  // `taken` still owns the view, so `front` points to a living object here; Remove refuses it only
  // because it is not in the group any more.
  EXPECT_EQ(g.Remove(front), nullptr);  // no longer a subview
}

// "focused" is the only selectable view and so becomes current. The bystander has no option set
// and never sees the key. Nobody clears the event, so it goes through all three phases.
TEST(Group, FocusedEventsGoThroughPreProcessCurrentAndPostProcessInThatOrder) {
  std::vector<std::string> order;
  class Recorder : public View {
   public:
    Recorder(std::vector<std::string>* order, std::string name, std::uint16_t options)
        : View(Rect(0, 0, 1, 1)), order_(order), name_(std::move(name)) {
      SetOptions(options);
    }
    void HandleEvent(Event& event) override {
      if (event.what == kEvKeyDown) order_->push_back(name_);
    }

   private:
    std::vector<std::string>* order_;
    std::string name_;
  };
  Group g(Rect(0, 0, 10, 10));
  g.Insert(std::make_unique<Recorder>(&order, "post", kOfPostProcess));
  g.Insert(std::make_unique<Recorder>(&order, "focused", kOfSelectable));
  g.Insert(std::make_unique<Recorder>(&order, "pre", kOfPreProcess));
  g.Insert(std::make_unique<Recorder>(&order, "bystander", 0));
  Event e = Event::Key(kKeyEnter);
  g.HandleEvent(e);
  EXPECT_EQ(order, (std::vector<std::string>{"pre", "focused", "post"}));
}

TEST(Group, ValidationRefusalKeepsFocusOnTheRefusingView) {
  class Refusing : public Selectable {
   public:
    using Selectable::Selectable;
    // Refuses only the question asked before focus leaves; any other command is accepted.
    bool Valid(std::uint16_t command) override { return command != kCmReleasedFocus; }
  };
  Group g(Rect(0, 0, 10, 10));
  View* other = g.Insert(std::make_unique<Selectable>(0));
  // Inserted last and selectable, so it is the current view from here on.
  View* refusing = g.Insert(std::make_unique<Refusing>(1));
  // Turned on so that the group asks the view before taking the focus away. Both ways of moving
  // on, Focus on another view and FocusNext, must then report false and leave the current view as
  // it was.
  refusing->SetOption(kOfValidate, true);
  EXPECT_FALSE(other->Focus());
  EXPECT_EQ(g.current(), refusing);
  EXPECT_FALSE(g.FocusNext(true));
  EXPECT_EQ(g.current(), refusing);
}

// A control whose part of the dialog record is `n` bytes.
class Record : public View {
 public:
  explicit Record(std::size_t n) : View(Rect(0, 0, 1, 1)), bytes_(n, 0) {}
  std::size_t DataSize() const override { return bytes_.size(); }
  void GetData(std::span<std::uint8_t> r) const override {
    std::copy(bytes_.begin(), bytes_.end(), r.begin());
  }
  // Takes only its own share from the start of the span, so the size never changes. The caller
  // must pass at least DataSize() bytes.
  void SetData(std::span<const std::uint8_t> r) override {
    bytes_.assign(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(bytes_.size()));
  }
  std::vector<std::uint8_t> bytes_;
};

// The plain view between the two adds no bytes, so the record is 2 + 3 = 5 long: a gets {1, 2} and
// b gets {3, 4, 5}.
TEST(Group, TheDialogRecordIsTheControlsRecordsInInsertionOrder) {
  Group g(Rect(0, 0, 10, 10));
  auto* a = g.Insert(std::make_unique<Record>(2));
  g.Insert(std::make_unique<View>(Rect(0, 0, 1, 1)));  // no data
  auto* b = g.Insert(std::make_unique<Record>(3));
  ASSERT_EQ(g.DataSize(), 5u);
  const std::uint8_t in[] = {1, 2, 3, 4, 5};
  g.SetData(in);
  EXPECT_EQ(a->bytes_, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(b->bytes_, (std::vector<std::uint8_t>{3, 4, 5}));
  std::uint8_t out[5] = {};
  b->bytes_[0] = 9;
  g.GetData(out);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 5), (std::vector<std::uint8_t>{1, 2, 9, 4, 5}));
  // A record too short for every control fills only those that fit.
  const std::uint8_t short_record[] = {7, 7, 7};
  // a takes two of the three bytes; the one left is too few for b, which keeps all it had,
  // including the 9 set above.
  g.SetData(short_record);
  EXPECT_EQ(a->bytes_, (std::vector<std::uint8_t>{7, 7}));
  EXPECT_EQ(b->bytes_[0], 9);
}

// CalcBounds gets the change in size, 20 by 10, and the owner already has its new size, so the old
// one is 60-20 = 40 by 30-10 = 20. Each flag moves its edge by the full change. With kGfGrowRel
// the edges scale instead: x 10 becomes 10*60/40 = 15, and y 5 becomes 5*30/20 = 7.5, rounded to
// 8.
TEST(View, CalcBoundsFollowsTheGrowMode) {
  struct Case {
    std::uint8_t grow_mode;
    Rect expected;  // for a view at (10,5)-(20,10) when the owner grows from 40x20 to 60x30
  } cases[] = {
      {0, Rect(10, 5, 20, 10)},
      {kGfGrowHiX | kGfGrowHiY, Rect(10, 5, 40, 20)},
      {kGfGrowAll, Rect(30, 15, 40, 20)},
      {kGfGrowLoY | kGfGrowHiY, Rect(10, 15, 20, 20)},
      {kGfGrowAll | kGfGrowRel, Rect(15, 8, 30, 15)},
  };
  for (const Case& c : cases) {
    Group owner(Rect(0, 0, 60, 30));
    View* v = owner.Insert(std::make_unique<View>(Rect(10, 5, 20, 10)));
    v->SetGrowMode(c.grow_mode);
    Rect r;
    v->CalcBounds(r, Point{20, 10});
    EXPECT_EQ(r, c.expected) << "grow mode " << int(c.grow_mode);
  }
}

TEST(Commands, DisablingAndEnablingIsRecordedOnceAsAChange) {
  // The command set is static and shared by all views, so it is reset here and again at the end to
  // keep the tests independent.
  View::ResetCommands();
  EXPECT_FALSE(View::CommandEnabled(kCmClose));  // needs a window
  EXPECT_TRUE(View::CommandEnabled(170));
  EXPECT_TRUE(View::CommandEnabled(65535));
  EXPECT_FALSE(View::TakeCommandSetChanged());
  View::DisableCommand(170);
  // Disabling twice still leaves a single pending change, and reading the flag clears it, so the
  // second TakeCommandSetChanged returns false.
  View::DisableCommand(170);
  EXPECT_FALSE(View::CommandEnabled(170));
  EXPECT_TRUE(View::TakeCommandSetChanged());
  EXPECT_FALSE(View::TakeCommandSetChanged());
  // 171 was enabled all along; turning 170 back on is enough to count as a change.
  View::EnableCommands(CommandSet{170, 171});
  EXPECT_TRUE(View::CommandEnabled(170));
  EXPECT_TRUE(View::TakeCommandSetChanged());
  View::EnableCommand(171);  // already enabled: no change
  EXPECT_FALSE(View::TakeCommandSetChanged());
  View::ResetCommands();
}

}  // namespace
}  // namespace ui
