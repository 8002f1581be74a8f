// The card fields dialog: the three texts of a card image through its field views, its stored
// form with the three references, and the commands that end it.
#include "widgets/card_fields_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/card_record.h"
#include "platform/ui/button.h"
#include "platform/ui/input_line.h"
#include "platform/ui/screen/test_screen.h"
#include "tests/platform/ui/core/scripted_program.h"
#include "tests/platform/ui/lists/list_fixture.h"

namespace widgets {
namespace {

// A dialog with a label-less field per text: Title (60), Info1 (30), Info2 (30), and a button.
struct CardDialog {
  // The dialog owns the inserted views, and the pointers kept here are valid only while it lives.
  // Insertion order matters to the storage tests, because each new view goes in front of the
  // earlier ones.
  CardDialog(int title_length = 60) : dialog(ui::Rect(5, 3, 75, 15), "Card") {
    title = dialog.Insert(std::make_unique<ui::InputLine>(ui::Rect(2, 2, 64, 3), title_length));
    info1 = dialog.Insert(std::make_unique<ui::InputLine>(ui::Rect(2, 4, 34, 5), 30));
    info2 = dialog.Insert(std::make_unique<ui::InputLine>(ui::Rect(2, 6, 34, 7), 30));
    dialog.Insert(std::make_unique<ui::Button>(ui::Rect(2, 8, 14, 10), "~N~ext",
                                               kCmCardFieldsSecond, ui::kBfNormal));
    // The views must already be inserted. The argument order decides which text each one carries:
    // title, first info, second info.
    dialog.SetFields(title, info1, info2);
  }
  CardFieldsDialog dialog;
  ui::InputLine* title;
  ui::InputLine* info1;
  ui::InputLine* info2;
};

TEST(CardFieldsDialog, SetAndGetDataMoveTheThreeTextsOfACardImage) {
  CardDialog d;
  model::CardRecord card(7, 1234);
  card.SetTitle("Title of the card");
  card.SetInfo1("first info");
  card.SetInfo2("second info");
  // The dialog's record is the whole card image, although only three texts in it are shown.
  ASSERT_EQ(d.dialog.DataSize(), model::CardRecord::kImageSize);
  d.dialog.SetData(card.image());
  EXPECT_EQ(d.title->text(), "Title of the card");
  EXPECT_EQ(d.info1->text(), "first info");
  EXPECT_EQ(d.info2->text(), "second info");

  d.title->SetText("New title");
  d.info2->SetText("");
  // GetData writes just the three texts, so it is given a copy of the card's image. In an empty
  // image the topic, article number and date checked below would be lost.
  model::CardRecord::Image image = card.image();
  d.dialog.GetData(image);
  model::CardRecord back;
  back.CopyImageIn(image.data());
  EXPECT_EQ(back.Title(), "New title");
  EXPECT_EQ(back.Info1(), "first info");
  EXPECT_EQ(back.Info2(), "");
  // The other fields of the image are the card's own.
  EXPECT_EQ(back.Topic(), 7);
  EXPECT_EQ(back.ArticleNo(), 1234);
  EXPECT_EQ(back.Date(), card.Date());
}

TEST(CardFieldsDialog, AWideFieldViewNeverOverwritesTheNextField) {
  CardDialog d(100);
  // The view accepts 100 characters, so all 80 stay in it, and the cut to the field's width has to
  // happen in GetData.
  d.title->SetText(std::string(80, 'T'));
  model::CardRecord card(1, -99);
  model::CardRecord::Image image = card.image();
  d.dialog.GetData(image);
  model::CardRecord back;
  back.CopyImageIn(image.data());
  EXPECT_EQ(back.Title(), std::string(model::CardRecord::kTitleMax, 'T'));
  // The first byte of a field is its length, and it must count the characters stored, not the 80
  // typed.
  EXPECT_EQ(image[model::CardRecord::kTitleOffset], model::CardRecord::kTitleMax);
  EXPECT_EQ(back.ArticleNo(), -99);

  // A damaged length byte in the image reads as the field's width.
  image[model::CardRecord::kInfo1Offset] = 200;
  // Taking the length of 200 at its word would read on into the bytes after the field.
  d.dialog.SetData(image);
  EXPECT_EQ(d.info1->text().size(), model::CardRecord::kInfoMax);
}

TEST(CardFieldsDialog, ARecordTooShortOrMissingViewsLeaveTheViewsAlone) {
  CardDialog d;
  d.info2->SetText("kept");
  // A text is a length byte followed by its characters: byte 2 holds 3 and bytes 3 to 5 hold
  // "abc". The array ends before the third text is complete, so info2 keeps what it had.
  std::array<std::uint8_t, 80> short_record{};  // holds the title only
  short_record[2] = 3;
  short_record[3] = 'a';
  short_record[4] = 'b';
  short_record[5] = 'c';
  d.dialog.SetData(short_record);
  EXPECT_EQ(d.title->text(), "abc");
  EXPECT_EQ(d.info2->text(), "kept");

  // With two views missing, only the third text is written: "kept" gives length 4, and the title's
  // length byte stays at the 0 of the new image.
  d.dialog.SetFields(nullptr, nullptr, d.info2);
  model::CardRecord::Image image{};
  d.dialog.GetData(image);
  EXPECT_EQ(image[model::CardRecord::kInfo2Offset], 4);
  EXPECT_EQ(image[model::CardRecord::kTitleOffset], 0);
}

class StoredCardFields : public ::testing::Test {
 protected:
  // The type has to be registered before Load can build a dialog from its stored id.
  StoredCardFields() { EXPECT_TRUE(RegisterCardFieldsDialog(types_.registry()).ok()); }
  std::string Store(const streams::Streamable& object) { return types_.Store(object); }
  std::unique_ptr<CardFieldsDialog> Load(const std::string& bytes, streams::Status* status) {
    return types_.Load<CardFieldsDialog>(bytes, status);
  }
  ui::testing::FrameworkRegistry types_;
};

TEST_F(StoredCardFields, StoredAndLoadedAgainItStillKnowsItsThreeFields) {
  CardDialog d;
  const std::string bytes = Store(d.dialog);
  // The dialog's own record, then the references: the fields in stream order (front first; the
  // button is in front, then Info2, Info1, Title; the frame is last).
  EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x04\x00\x03\x00\x02\x00", 6));

  streams::Status status;
  std::unique_ptr<CardFieldsDialog> back = Load(bytes, &status);
  ASSERT_NE(back, nullptr) << status.ToString();
  EXPECT_EQ(back->TypeId(), CardFieldsDialog::kTypeId);
  ASSERT_NE(back->first(), nullptr);
  // The loaded dialog has views of its own, so positions are compared, not pointers.
  EXPECT_EQ(back->IndexOf(back->first()), d.dialog.IndexOf(d.title));
  EXPECT_EQ(back->IndexOf(back->second()), d.dialog.IndexOf(d.info1));
  EXPECT_EQ(back->IndexOf(back->third()), d.dialog.IndexOf(d.info2));
  EXPECT_EQ(Store(*back), bytes);

  model::CardRecord card(1, 1);
  card.SetInfo1("through the loaded dialog");
  back->SetData(card.image());
  EXPECT_EQ(dynamic_cast<ui::InputLine*>(back->second())->text(), "through the loaded dialog");
}

TEST_F(StoredCardFields, AReferencePastTheSubviewsFailsTheLoad) {
  CardDialog d;
  std::string bytes = Store(d.dialog);
  // This is the low byte of the last reference. The dialog has only five subviews, counting the
  // frame, so 40 points at none.
  bytes[bytes.size() - 2] = 40;  // the third reference
  streams::Status status;
  EXPECT_EQ(Load(bytes, &status), nullptr);
  EXPECT_EQ(status.code(), streams::StatusCode::kCorrupt);
  // Cuts of 1 to 6 bytes end the data at every point within the references, from half of the last
  // one to none at all.
  for (std::size_t cut = 1; cut <= 6; ++cut) {
    EXPECT_EQ(Load(bytes.substr(0, bytes.size() - cut), &status), nullptr);
    EXPECT_FALSE(status.ok());
  }
}

TEST(CardFieldsDialogRun, CommandsEndTheModalRunAndEveryEventStopsThere) {
  for (std::uint16_t command : {kCmCardFieldsFirst, kCmCardFieldsSecond}) {
    ui::TestScreen screen(80, 25);
    ui::testing::ScriptedProgram program(screen);
    CardDialog d;
    // ExecuteDialog does not return until the dialog ends, so the command is queued beforehand and
    // posted from inside the run.
    program.Then([&] { program.PutEvent(ui::Event::Command(command)); });
    EXPECT_EQ(program.ExecuteDialog(&d.dialog), command);
  }

  // Pressing the button that fires 122 ends the run the same way.
  ui::TestScreen screen(80, 25);
  ui::testing::ScriptedProgram program(screen);
  CardDialog d;
  // The dialog's corner is at (5, 3), and its button covers columns 2 to 13 from row 8 down.
  // Column 5, row 8 of the dialog is therefore screen position (10, 11).
  screen.Click(5 + 5, 3 + 8);
  EXPECT_EQ(program.ExecuteDialog(&d.dialog), kCmCardFieldsSecond);

  // The dialog has no use for this command but still clears it, so the event cannot travel on to
  // anything behind the dialog.
  ui::Event unknown = ui::Event::Command(999);
  d.dialog.HandleEvent(unknown);
  EXPECT_EQ(unknown.what, ui::kEvNothing);
  EXPECT_EQ(unknown.handled_by, &d.dialog);
}

}  // namespace
}  // namespace widgets
