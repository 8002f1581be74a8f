// Stored forms of the editor, the memo, the indicator and the editor window, the memo's dialog
// record, and damaged records that must fail without an object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/editor_window.h"
#include "platform/ui/indicator.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/memo.h"
#include "platform/ui/scroll_bar.h"
#include "tests/platform/ui/controls/fixture.h"

namespace ui {
namespace {

using namespace streams::literals;
using testing::StoreRecord;

// Reads a 16-bit value with the low byte first: D2 04 gives 0x04D2, or 1234. The casts to an
// unsigned byte come first, since a plain char may be signed and 0xD2 would spread its sign over
// the high byte. Both `at` and `at + 1` must lie inside the string.
std::uint16_t U16At(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

class StoredEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterCoreTypes(registry_).ok());
    ASSERT_TRUE(RegisterControlTypes(registry_).ok());
    ASSERT_TRUE(RegisterEditorTypes(registry_).ok());
  }

  // Reads one object through the fixture's registry, which maps type ids to classes. The status is
  // copied out because the stream ends with this call, while the object is handed to the caller.
  // The result is null when the record is refused.
  template <typename T>
  std::unique_ptr<T> Load(const std::string& bytes, streams::Status* status = nullptr) {
    streams::MemoryStream in(bytes);
    in.set_registry(registry_);
    std::unique_ptr<T> object = in.ReadObjectAs<T>();
    if (status != nullptr) *status = in.status();
    return object;
  }

  streams::TypeRegistry registry_;
};

// The view fields take 22 bytes after the type id.
constexpr std::size_t kAfterView = 2 + 22;

TEST_F(StoredEditor, AnEditorStoresItsPeersAndBufferSizeButNotItsText) {
  Editor editor(Rect(1, 2, 21, 7), nullptr, nullptr, nullptr, 1234);
  ASSERT_TRUE(editor.SetText("not stored").ok());
  const std::string bytes = StoreRecord(editor);
  ASSERT_EQ(bytes.size(), kAfterView + 8);
  EXPECT_EQ(U16At(bytes, 0), 70);
  // Three null peers take two bytes each, then comes the buffer size 1234 with its low byte first.
  // The explicit length 8 is needed because the literal contains zero bytes, and a string made
  // from the bare literal would end at the first.
  EXPECT_EQ(bytes.substr(kAfterView), std::string("\0\0\0\0\0\0\xD2\x04", 8));
  std::unique_ptr<Editor> loaded = Load<Editor>(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetBounds(), Rect(1, 2, 21, 7));
  EXPECT_EQ(loaded->buffer_size(), 1234u);
  EXPECT_EQ(loaded->Text(), "");
  // Storing the loaded object again compares every stored field at once, including those without a
  // check of their own.
  EXPECT_EQ(StoreRecord(*loaded), bytes);
}

TEST_F(StoredEditor, AnEditorWindowLoadsWithItsEditorBarsAndIndicatorConnected) {
  EditorWindow window(Rect(0, 0, 40, 10), "notes.txt", 3, 5000);
  const std::string bytes = StoreRecord(window);
  EXPECT_EQ(U16At(bytes, 0), 74);
  // Stream order is front to back: editor 1, indicator 2, vertical bar 3, horizontal bar 4,
  // frame 5. The window's last field is its editor.
  EXPECT_EQ(U16At(bytes, bytes.size() - 2), 1);

  std::unique_ptr<EditorWindow> loaded = Load<EditorWindow>(bytes);
  ASSERT_TRUE(loaded);
  ASSERT_NE(loaded->editor(), nullptr);
  Editor* editor = loaded->editor();
  // At counts from one in the same front-to-back order as the stream, so these indexes are the
  // peer numbers in the record. The casts to View make both sides of the comparison the same
  // pointer type.
  EXPECT_EQ(loaded->At(1), editor);
  EXPECT_EQ(static_cast<View*>(editor->indicator()), loaded->At(2));
  EXPECT_EQ(static_cast<View*>(editor->v_scroll_bar()), loaded->At(3));
  EXPECT_EQ(static_cast<View*>(editor->h_scroll_bar()), loaded->At(4));
  EXPECT_EQ(editor->buffer_size(), 5000u);
  EXPECT_EQ(loaded->file_name(), "notes.txt");
  EXPECT_EQ(loaded->number(), 3);
  EXPECT_EQ(StoreRecord(*loaded), bytes);
  // The loaded editor edits and keeps its bars and indicator in step.
  ASSERT_TRUE(editor->SetText("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj").ok());
  editor->SetCurPtr(editor->length(), false);
  EXPECT_EQ(editor->indicator()->location(), (Point{1, 9}));
  EXPECT_EQ(editor->v_scroll_bar()->max(), 10 - 8);
}

TEST_F(StoredEditor, AMemoStoresItsTextAfterTheEditorFields) {
  const std::string text = std::string("Привет,\r\nмир"_cp);
  Memo memo(Rect(0, 0, 30, 4), nullptr, nullptr, nullptr, 100);
  ASSERT_TRUE(memo.SetText(text).ok());
  // Typing moves the gap into the middle: the stored text must still be whole.
  memo.SetCurPtr(3, false);
  ASSERT_TRUE(memo.InsertText("+", false).ok());
  const std::string expected = text.substr(0, 3) + "+" + text.substr(3);
  const std::string bytes = StoreRecord(memo);
  EXPECT_EQ(U16At(bytes, 0), 71);
  // The fields after the view are three peers of two bytes, the buffer size at 6, the text length
  // at 8 and the text itself from 10. The length is that of the text in use, not of the buffer.
  EXPECT_EQ(U16At(bytes, kAfterView + 6), 100);
  EXPECT_EQ(U16At(bytes, kAfterView + 8), expected.size());
  EXPECT_EQ(bytes.substr(kAfterView + 10), expected);
  std::unique_ptr<Memo> loaded = Load<Memo>(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Text(), expected);
  // A loaded text starts with the cursor at its start, so only the view's cursor field differs.
  EXPECT_EQ(loaded->cur_ptr(), 0u);
  EXPECT_EQ(StoreRecord(*loaded).substr(kAfterView), bytes.substr(kAfterView));
}

TEST_F(StoredEditor, AnIndicatorStoresTheViewFieldsOnly) {
  Indicator indicator(Rect(2, 9, 16, 10));
  // The position and the modified mark are set to show that they add nothing to the record: its
  // size is still the type id and the view fields.
  indicator.SetValue({4, 7}, true);
  const std::string bytes = StoreRecord(indicator);
  EXPECT_EQ(bytes.size(), kAfterView);
  EXPECT_EQ(U16At(bytes, 0), 73);
  std::unique_ptr<Indicator> loaded = Load<Indicator>(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetBounds(), Rect(2, 9, 16, 10));
}

TEST_F(StoredEditor, DamagedRecordsFailWithoutAnObject) {
  Memo memo(Rect(0, 0, 30, 4), nullptr, nullptr, nullptr, 10);
  ASSERT_TRUE(memo.SetText("hello").ok());
  const std::string memo_bytes = StoreRecord(memo);
  const std::size_t length_at = kAfterView + 8;

  std::string too_long = memo_bytes;
  // Six bytes are added to the five of "hello", so all 11 bytes promised by the length are really
  // there. The record can then be refused only for exceeding the buffer size, not for ending
  // early.
  too_long[length_at] = 11;  // past the buffer size of 10
  too_long += "123456";
  streams::Status status;
  EXPECT_FALSE(Load<Memo>(too_long, &status));
  EXPECT_EQ(status.code(), streams::StatusCode::kBadLength);

  EditorWindow window(Rect(0, 0, 40, 10), "w", 1);
  std::string wrong_editor = StoreRecord(window);
  // The low byte of the window's last field is changed from 1 to 5. That number belongs to a view
  // that does exist in the record, so the failure comes from its type and not from a missing
  // object.
  wrong_editor[wrong_editor.size() - 2] = 5;  // the frame
  EXPECT_FALSE(Load<EditorWindow>(wrong_editor, &status));
  EXPECT_EQ(status.code(), streams::StatusCode::kWrongType);

  // Every cut of a record fails cleanly.
  for (const std::string& whole : {memo_bytes, StoreRecord(window)}) {
    // The loop starts with an empty record and stops one byte short of the whole one. Both the
    // null object and the failed stream are checked, so a caller can rely on either.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      streams::MemoryStream in(whole.substr(0, n));
      in.set_registry(registry_);
      EXPECT_FALSE(in.ReadObject()) << "cut at " << n;
      EXPECT_FALSE(in.ok()) << "cut at " << n;
    }
  }
}

TEST_F(StoredEditor, AnyChangedByteLoadsOrFailsButNeverReadsAstray) {
  EditorWindow window(Rect(0, 0, 40, 10), "w", 1, 300);
  Memo memo(Rect(0, 0, 30, 4), nullptr, nullptr, nullptr, 10);
  ASSERT_TRUE(memo.SetText("hello").ok());
  for (const std::string& whole : {StoreRecord(window), StoreRecord(memo)}) {
    // Bytes 0 and 1 hold the type id and are left alone, so that the damage reaches the fields of
    // the class under test.
    for (std::size_t i = 2; i < whole.size(); ++i) {
      for (char value : {'\x00', '\x01', '\x7F', '\x80', '\xFF'}) {
        std::string damaged = whole;
        damaged[i] = value;
        streams::MemoryStream in(damaged);
        in.set_registry(registry_);
        std::unique_ptr<streams::Streamable> object = in.ReadObject();
        // Storing walks through the fields and peers of the loaded object, so a peer left pointing
        // nowhere would be used here. The bytes themselves are not compared, since a changed field
        // may load as a valid value.
        if (object != nullptr) StoreRecord(*object);  // a loaded object is whole
      }
    }
  }
}

TEST_F(StoredEditor, RegisteringTheEditorTypesTwiceIsRefused) {
  // SetUp has already registered these types once, so this single call is the second.
  EXPECT_EQ(RegisterEditorTypes(registry_).code(), streams::StatusCode::kDuplicateType);
}

TEST(MemoData, TheDialogRecordIsALengthAndTheTextPaddedToTheBufferSize) {
  Memo memo(Rect(0, 0, 30, 4), nullptr, nullptr, nullptr, 8);
  ASSERT_EQ(memo.DataSize(), 10u);
  ASSERT_TRUE(memo.SetText("abc").ok());
  // The record is filled with 0xEE beforehand, so a padding byte that GetData leaves unwritten
  // would show up in the comparison.
  std::vector<std::uint8_t> record(memo.DataSize(), 0xEE);
  memo.GetData(record);
  EXPECT_EQ(record, (std::vector<std::uint8_t>{3, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0}));

  struct Case {
    std::vector<std::uint8_t> record;
    const char* text;
  };
  const Case cases[] = {
      {{2, 0, 'x', 'y', 'z'}, "xy"},
      {{9, 0, 'x', 'y'}, "xy"},  // a length past the record reads what is there
      {{200, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9'}, "12345678"},  // and fits the buffer
      {{5}, ""},
      {{}, ""},
  };
  // One memo goes through all the cases, so each SetData has to replace the text before it. The
  // length used is the smallest of the stated length, the bytes present and the buffer size: 200,
  // 9 and 8 give 8. A record too short for the length field clears the text.
  for (const Case& c : cases) {
    memo.SetData(c.record);
    EXPECT_EQ(memo.Text(), c.text) << c.record.size();
  }
}

TEST(MemoData, TabIsLeftToTheDialog) {
  Memo memo(Rect(0, 0, 30, 4), nullptr, nullptr, nullptr, 8);
  Event tab = Event::Key(kKeyTab);
  memo.HandleEvent(tab);
  // An event left as it was can still be used by the dialog to move the focus. The letter below is
  // the counterpart: the memo takes it and clears the event.
  EXPECT_EQ(tab.what, kEvKeyDown);
  EXPECT_EQ(memo.Text(), "");
  Event letter = Event::Key(MakeKey(0x1E, 'a'));
  memo.HandleEvent(letter);
  EXPECT_EQ(letter.what, kEvNothing);
  EXPECT_EQ(memo.Text(), "a");
}

}  // namespace
}  // namespace ui
