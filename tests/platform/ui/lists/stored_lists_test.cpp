// The list views against stored samples: each loads with the values its decoding lists and
// stores back to the same bytes; damaged bytes fail cleanly; scroll bar references survive a
// stored group.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_box.h"
#include "platform/ui/list_viewer.h"
#include "platform/ui/outline.h"
#include "platform/ui/scroll_bar.h"
#include "tests/platform/ui/lists/list_fixture.h"

namespace ui {
namespace {

using testing::FrameworkRegistry;
using testing::ReadStreamSample;

// Comparing whole byte strings also checks what no accessor shows, such as the order and width of
// the stored fields, so a changed layout fails here even if loading and storing still agree with
// each other.
TEST(StoredLists, EverySampleStoresBackToTheSameBytes) {
  FrameworkRegistry types;
  for (const char* name : {"list-viewer.obj", "list-box.obj", "list-box-list.obj"}) {
    const std::string bytes = ReadStreamSample(name);
    streams::Status status;
    std::unique_ptr<View> view = types.Load(bytes, &status);
    // The assertion ends the test at the first sample that does not load, because the next line
    // dereferences the view.
    ASSERT_NE(view, nullptr) << name << ": " << status.ToString();
    EXPECT_EQ(types.Store(*view), bytes) << name;
  }
}

// These values are the starting point for the damage table further down, which patches one field
// of this sample and expects the fields it does not affect to stay as they are here.
TEST(StoredLists, ListViewerSampleLoadsItsFields) {
  FrameworkRegistry types;
  std::unique_ptr<View> view = types.Load(ReadStreamSample("list-viewer.obj"));
  auto* list = dynamic_cast<ListViewer*>(view.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->TypeId(), ListViewer::kTypeId);
  EXPECT_EQ(list->GetBounds(), Rect(0, 0, 10, 5));
  EXPECT_EQ(list->options(), kOfSelectable | kOfFirstClick);
  EXPECT_EQ(list->columns(), 2);
  EXPECT_EQ(list->top_item(), 1);
  EXPECT_EQ(list->focused(), 3);
  EXPECT_EQ(list->range(), 7);
  EXPECT_EQ(list->h_scroll_bar(), nullptr);
  EXPECT_EQ(list->v_scroll_bar(), nullptr);
  // The wheel reaches a loaded list, although classic data has no bit for it.
  EXPECT_NE(list->event_mask() & kEvMouseWheel, 0);
}

TEST(StoredLists, ListBoxSamplesLoadTheirLists) {
  FrameworkRegistry types;
  std::unique_ptr<View> empty = types.Load(ReadStreamSample("list-box.obj"));
  auto* no_list = dynamic_cast<ListBox*>(empty.get());
  ASSERT_NE(no_list, nullptr);
  // A box may be stored without a list. It then loads with a null list and range 0, so a caller of
  // list() has to expect null.
  EXPECT_EQ(no_list->list(), nullptr);
  EXPECT_EQ(no_list->range(), 0);
  EXPECT_EQ(no_list->columns(), 1);

  std::unique_ptr<View> full = types.Load(ReadStreamSample("list-box-list.obj"));
  auto* box = dynamic_cast<ListBox*>(full.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetBounds(), Rect(0, 0, 20, 5));
  EXPECT_EQ(box->columns(), 2);
  EXPECT_EQ(box->range(), 1);
  auto* strings = dynamic_cast<streams::StringCollection*>(box->list());
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->size(), 1u);
  EXPECT_EQ(strings->limit(), 4);
  EXPECT_EQ(strings->delta(), 4);
  EXPECT_EQ(box->GetText(0, 10), "q");
  // Index 1 is one past the only text; the answer is an empty string, not a failure.
  EXPECT_EQ(box->GetText(1, 10), "");
}

TEST(StoredLists, NewListViewersStoreTheClassicMaskAndOptions) {
  FrameworkRegistry types;
  ListViewer list(Rect(0, 0, 10, 5), 2, nullptr, nullptr);
  list.SetRange(7);
  // Five rows in two columns show items 0 to 9, so focusing item 3 does not scroll and the top
  // item stays 0, while the sample holds 1.
  list.FocusItem(3);
  const std::string stored = types.Store(list);
  // The same fields as the sample, which a classic writer made, but for the top item.
  std::string sample = ReadStreamSample("list-viewer.obj");
  // Clearing the low byte is enough: the field is little-endian and the sample's 1 is stored as 01
  // 00.
  sample[0x1E] = 0;
  // Equality also covers the event mask: the wheel bit that a list has in memory must not reach
  // the stored bytes.
  EXPECT_EQ(stored, sample);
}

TEST(StoredLists, TruncatedSamplesFailWithoutAnObject) {
  FrameworkRegistry types;
  for (const char* name : {"list-viewer.obj", "list-box.obj", "list-box-list.obj"}) {
    const std::string bytes = ReadStreamSample(name);
    // Stops one short of the full size, since the whole sample does load. Every proper prefix has
    // to fail, even one that lacks just the last byte.
    for (std::size_t keep = 0; keep < bytes.size(); ++keep) {
      streams::Status status;
      EXPECT_EQ(types.Load(bytes.substr(0, keep), &status), nullptr) << name << " cut at " << keep;
      EXPECT_FALSE(status.ok()) << name << " cut at " << keep;
    }
  }
}

// Bad numbers in a list viewer are corrected on loading, not refused. The fields are signed:
// 0xFFFF reads as -1 and 0xFFF0 as -16. Columns rise to at least 1, a negative top item, focus or
// range becomes 0, and the focus is held below the range, so 40 in a range of 7 becomes 6. With
// the range brought to 0 the focus is 0 too.
TEST(StoredLists, DamagedCountsAreBroughtBackInside) {
  struct Case {
    const char* name;
    std::size_t offset;  // of a 16-bit field of the list viewer sample
    std::uint16_t value;
    int columns, top, focused, range;
  } cases[] = {
      {"no columns", 0x1C, 0, 1, 1, 3, 7},
      {"negative columns", 0x1C, 0xFFFF, 1, 1, 3, 7},
      {"focused past the range", 0x20, 40, 2, 1, 6, 7},
      {"negative focused", 0x20, 0xFFF0, 2, 1, 0, 7},
      {"negative top item", 0x1E, 0x8000, 2, 0, 3, 7},
      {"negative range", 0x22, 0xFFFF, 2, 1, 0, 0},
  };
  FrameworkRegistry types;
  for (const Case& c : cases) {
    std::string bytes = ReadStreamSample("list-viewer.obj");
    // Low byte first: 0xFFF0 at 0x20 puts F0 at 0x20 and FF at 0x21.
    bytes[c.offset] = static_cast<char>(c.value & 0xFF);
    bytes[c.offset + 1] = static_cast<char>(c.value >> 8);
    std::unique_ptr<View> view = types.Load(bytes);
    auto* list = dynamic_cast<ListViewer*>(view.get());
    ASSERT_NE(list, nullptr) << c.name;
    EXPECT_EQ(list->columns(), c.columns) << c.name;
    EXPECT_EQ(list->top_item(), c.top) << c.name;
    EXPECT_EQ(list->focused(), c.focused) << c.name;
    EXPECT_EQ(list->range(), c.range) << c.name;
  }
}

TEST(StoredLists, ListBoxRangeIsKeptWithinItsList) {
  FrameworkRegistry types;
  std::string bytes = ReadStreamSample("list-box-list.obj");
  // The range sits at the same offset as in the list viewer sample. A range larger than the list
  // would let the focus move to items that have no text.
  bytes[0x22] = 9;  // range 9 over a list of one text
  std::unique_ptr<View> view = types.Load(bytes);
  auto* box = dynamic_cast<ListBox*>(view.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->range(), 1);
}

// A scroll bar is a sibling view that the list merely points to, so a stored pointer would mean
// nothing. After loading, each list must point to the new bar inside the loaded dialog, not to the
// old one and not to a second copy.
TEST(StoredLists, ScrollBarReferencesSurviveAStoredDialog) {
  FrameworkRegistry types;
  Dialog dialog(Rect(0, 0, 40, 12), "Lists");
  auto* bar = dialog.Insert(std::make_unique<ScrollBar>(Rect(21, 1, 22, 6)));
  auto* box = dialog.Insert(std::make_unique<ListBox>(Rect(1, 1, 21, 6), 1, bar));
  auto strings = std::make_unique<streams::StringCollection>();
  // The texts are given in alphabetical order, so item 1 is "beta" whether or not the collection
  // sorts them.
  for (const char* text : {"alpha", "beta", "gamma"}) {
    std::string s(text);
    (void)strings->Insert(std::move(s));
  }
  box->NewList(std::move(strings));
  // Comes after NewList, because an empty box has no item 2 to focus.
  box->FocusItem(2);
  auto* outline_bar = dialog.Insert(std::make_unique<ScrollBar>(Rect(21, 7, 22, 11)));
  auto* outline = dialog.Insert(std::make_unique<Outline>(Rect(1, 7, 21, 11), nullptr, outline_bar,
                                                          std::make_unique<OutlineNode>("root")));

  const std::string bytes = types.Store(dialog);
  streams::Status status;
  std::unique_ptr<View> loaded = types.Load(bytes, &status);
  ASSERT_NE(loaded, nullptr) << status.ToString();
  auto* copy = dynamic_cast<Dialog*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  // Loading keeps the order of the views, so the index of a view in the original dialog finds its
  // copy in the loaded one.
  auto* box_copy = dynamic_cast<ListBox*>(copy->At(dialog.IndexOf(box)));
  auto* bar_copy = dynamic_cast<ScrollBar*>(copy->At(dialog.IndexOf(bar)));
  auto* outline_copy = dynamic_cast<Outline*>(copy->At(dialog.IndexOf(outline)));
  auto* outline_bar_copy = dynamic_cast<ScrollBar*>(copy->At(dialog.IndexOf(outline_bar)));
  ASSERT_NE(box_copy, nullptr);
  ASSERT_NE(bar_copy, nullptr);
  ASSERT_NE(outline_copy, nullptr);
  EXPECT_EQ(box_copy->v_scroll_bar(), bar_copy);
  EXPECT_EQ(box_copy->focused(), 2);
  EXPECT_EQ(box_copy->GetText(1, 255), "beta");
  EXPECT_EQ(outline_copy->v_scroll_bar(), outline_bar_copy);
  ASSERT_NE(outline_copy->root(), nullptr);
  EXPECT_EQ(outline_copy->root()->text, "root");
  EXPECT_EQ(types.Store(*copy), bytes);
}

// --- The outline's node records ---------------------------------------------------------------

// root (open) with children a (closed, with child a1) and b; root's sibling r2.
std::unique_ptr<OutlineNode> SampleTree() {
  auto root = std::make_unique<OutlineNode>("root");
  // The second argument is the expanded flag. The other nodes take its default, which the expected
  // bytes below show as 1.
  root->child = std::make_unique<OutlineNode>("a", false);
  root->child->child = std::make_unique<OutlineNode>("a1");
  root->child->next = std::make_unique<OutlineNode>("b");
  root->next = std::make_unique<OutlineNode>("r2");
  return root;
}

// Gives the stored form of a tree, its siblings included; a null root gives a single zero byte.
// The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::string TreeBytes(const OutlineNode* root) {
  streams::MemoryStream out;
  WriteOutlineTree(out, root);
  EXPECT_TRUE(out.ok());
  return out.TakeData();
}

TEST(OutlineNodes, AreStoredDepthFirstChildrenBeforeSiblings) {
  std::unique_ptr<OutlineNode> root = SampleTree();
  // A node is a presence byte 1, the expanded flag, a length byte and the text, then its child
  // record and its sibling record; a zero byte stands for an absent one. Five nodes have ten
  // links, of which four are used, hence six zero bytes. The lengths are explicit because a
  // literal would otherwise end at its first zero, and "a" stands apart because \x01a would read
  // as one escape.
  const std::string expected = std::string("\x01\x01\x04root", 7) +  // root
                               std::string(
                                   "\x01\x00\x01"
                                   "a",
                                   4) +  // a, closed
                               std::string(
                                   "\x01\x01\x02"
                                   "a1",
                                   5) +
                               std::string(1, '\0') +
                               std::string(1, '\0') +  // a1 has no children, no sibling
                               std::string(
                                   "\x01\x01\x01"
                                   "b",
                                   4) +
                               std::string(2, '\0') +
                               std::string(
                                   "\x01\x01\x02"
                                   "r2",
                                   5) +
                               std::string(2, '\0');
  EXPECT_EQ(TreeBytes(root.get()), expected);
  EXPECT_EQ(TreeBytes(nullptr), std::string(1, '\0'));

  streams::MemoryStream in(expected);
  std::unique_ptr<OutlineNode> back = ReadOutlineTree(in);
  ASSERT_TRUE(in.ok()) << in.status().ToString();
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(TreeBytes(back.get()), expected);
  EXPECT_FALSE(back->child->expanded);
  EXPECT_EQ(back->child->child->text, "a1");
}

TEST(OutlineNodes, DamagedRecordsFailCleanly) {
  const std::string good = TreeBytes(SampleTree().get());
  for (std::size_t keep = 0; keep < good.size(); ++keep) {
    streams::MemoryStream in(good.substr(0, keep));
    // Nodes completed before the cut are not handed out as a partial tree.
    EXPECT_EQ(ReadOutlineTree(in), nullptr) << "cut at " << keep;
    EXPECT_FALSE(in.ok()) << "cut at " << keep;
  }
  // Apart from the presence byte 2, this is a complete node with empty text and no links, so that
  // byte alone causes the failure.
  streams::MemoryStream bad_flag(std::string("\x02\x01\x00\x00\x00", 5));
  EXPECT_EQ(ReadOutlineTree(bad_flag), nullptr);
  EXPECT_EQ(bad_flag.status().code(), streams::StatusCode::kCorrupt);
}

TEST(OutlineNodes, NestingBeyondTheLimitIsRefusedAndLongChainsAreFine) {
  // Each level: flag 1, expanded 1, empty text, then the child record.
  std::string deep;
  // The loop includes its upper bound, so it nests one level more than the limit allows.
  for (int i = 0; i <= kMaxOutlineDepth; ++i) deep += std::string("\x01\x01\x00", 3);
  // The nodes need kMaxOutlineDepth + 2 closing zeros and get twice that, so the refusal comes
  // from the depth and not from running out of bytes.
  deep += std::string(static_cast<std::size_t>(kMaxOutlineDepth + 2) * 2, '\0');
  streams::MemoryStream in(deep);
  EXPECT_EQ(ReadOutlineTree(in), nullptr);
  EXPECT_EQ(in.status().code(), streams::StatusCode::kCorrupt);

  // A hundred thousand siblings read, store and die without deep recursion.
  std::string wide;
  // The fourth byte says that there is no child; the next node's record then follows directly as
  // the sibling, and one last zero ends the chain.
  for (int i = 0; i < 100000; ++i) wide += std::string("\x01\x01\x00\x00", 4);
  wide += '\0';
  streams::MemoryStream chain(wide);
  std::unique_ptr<OutlineNode> root = ReadOutlineTree(chain);
  ASSERT_TRUE(chain.ok());
  EXPECT_EQ(TreeBytes(root.get()), wide);
}

}  // namespace
}  // namespace ui
