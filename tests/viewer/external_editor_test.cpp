// The external editing of a stored text, on real databases: it never edits a text that another
// station holds, and never runs the editor on a work file that this run did not write.
#include "viewer/external_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/text_store.h"
#include "model/work_file.h"
#include "tables/net_locks.h"
#include "tests/common/scratch_dir.h"
#include "tests/model/store_database.h"

namespace viewer {
namespace {

using Lines = std::vector<std::string>;

// Works on article 1 throughout, with the container and the work files together in the scratch
// directory. The boxes shown on the way are recorded in boxes_, so a test can also prove that none
// appeared.
class ExternalEditorTest : public model::testing::StoreDatabaseTest {
 protected:
  void SetUp() override {
    StoreDatabaseTest::SetUp();
    store_ = dir_.File("texts.res");
  }

  // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // the test as well.
  void Store(tables::Cursor& texts, const Lines& lines) {
    ASSERT_TRUE(model::SaveText(lines, 1, &texts, store_, "title").ok());
  }
  // A failed load becomes an empty list. The tests expect at least one line, so a read error
  // cannot pass as a match.
  Lines Stored(tables::Cursor& texts) {
    return model::LoadText(1, &texts, store_).value_or(Lines{});
  }
  // Builds a new source and run for each call, so consecutive edits share only the cursor, the
  // container and the directory. The default editor is a script from the test data.
  ExternalEditOutcome Edit(tables::Cursor& texts,
                           std::string editor = std::string(VANTARO_TEST_DATA) +
                                                "/viewer/stand_in_editor.sh") {
    StoreTextSource source(&texts, store_, reporter_);
    ExternalEditorRun run;
    run.program = std::move(editor);
    return EditWithExternalEditor(source, 1, "title", run, reporter_, dir_.path());
  }

  std::string store_;
};

TEST_F(ExternalEditorTest, EditedWorkFileBecomesTheTextAndGoesWithItsBackup) {
  std::unique_ptr<tables::Cursor> texts = station_.OpenCursor("texts");
  ASSERT_NO_FATAL_FAILURE(Store(*texts, {"the editor", "ends"}));
  EXPECT_EQ(Edit(*texts).result, ExternalEditResult::kEdited);
  // The script's change, "editor" into "{editor|b}", must come back through the work file into the
  // store, with the untouched second line still in place.
  EXPECT_EQ(Stored(*texts), (Lines{"the {editor|b}", "ends"}));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("~1.tmp")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("~1.BAK")));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ExternalEditorTest, AnEditorThatFailsStoresNothingAndKeepsWhatWasTypedUnderItsOwnName) {
  std::unique_ptr<tables::Cursor> texts = station_.OpenCursor("texts");
  ASSERT_NO_FATAL_FAILURE(Store(*texts, {"the editor"}));
  // An editor that writes the work file and then ends badly, as ":cq" or a crash does.
  const std::string failing = dir_.File("failing_editor.sh");
  // The work file's path arrives as the first argument. The unnamed stream closes at the end of
  // this statement, so the script is complete before it is run.
  std::ofstream(failing) << "#!/bin/sh\necho 'typed words' > \"$1\"\nexit 1\n";
  // Includes the execute permission, without which the script could not be started as a program.
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
  // The same failure twice: the second kept file gets a new name, ~1.kept1.txt, so the words saved
  // by the first are not overwritten.
  for (const char* kept : {"~1.kept.txt", "~1.kept1.txt"}) {
    const ExternalEditOutcome outcome = Edit(*texts, failing);
    EXPECT_EQ(outcome.result, ExternalEditResult::kEditorFailed);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.kept_file, dir_.File(kept));
    std::ifstream in(dir_.File(kept));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "typed words") << kept;
  }
  EXPECT_EQ(Stored(*texts), (Lines{"the editor"}));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("~1.tmp")));
  // The row lock was given back: the next edit works.
  EXPECT_EQ(Edit(*texts).result, ExternalEditResult::kEdited);
  EXPECT_EQ(Stored(*texts), (Lines{"the {editor|b}"}));
}

TEST_F(ExternalEditorTest, WorkFileNameTakenByADirectoryIsLeftAloneAndNothingIsStored) {
  std::unique_ptr<tables::Cursor> texts = station_.OpenCursor("texts");
  ASSERT_NO_FATAL_FAILURE(Store(*texts, {"the editor"}));
  // A directory under the work file's name prevents the export. The edit must stop there, with the
  // directory still in place and a notice shown.
  std::filesystem::create_directory(dir_.File("~1.tmp"));
  EXPECT_EQ(Edit(*texts).result, ExternalEditResult::kNotExported);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("~1.tmp")));
  EXPECT_EQ(Stored(*texts), (Lines{"the editor"}));
  EXPECT_EQ(boxes_.notices,
            std::vector<std::string>{std::string(model::work_file_messages::kBeingEdited)});
}

TEST_F(ExternalEditorTest, TextThatAnotherStationEditsIsNotEditedAndItsWorkFileStays) {
  ASSERT_NO_FATAL_FAILURE(OpenNetworkStations());
  std::unique_ptr<tables::Cursor> anna = anna_.OpenCursor("texts");
  std::unique_ptr<tables::Cursor> boris = boris_.OpenCursor("texts");
  ASSERT_NO_FATAL_FAILURE(Store(*boris, {"the editor"}));
  // Anna edits article 1: her station holds its row, and her work file lies in the directory.
  anna->record().Clear();
  ASSERT_EQ(anna->record().PutInt32(1, 1), tables::code::kOk);
  ASSERT_EQ(anna->Search(0, 1), tables::code::kOk);
  // Kept until the end of the test, since UnlockRecord needs it to release this lock.
  std::uint16_t handle = 0;
  ASSERT_EQ(anna->LockRecord(&handle), tables::code::kOk);
  test_support::WriteFileBytes(dir_.File("~1.tmp"), "Anna's edit\r\n");

  EXPECT_EQ(Edit(*boris).result, ExternalEditResult::kLockRefused);
  EXPECT_EQ(boxes_.warnings,
            std::vector<std::string>{std::string("\x03") + tables::kLockedByOtherUser});
  // The other station's work file must survive byte for byte, line ending included: a refused lock
  // has to end the edit before anything is exported over it.
  EXPECT_EQ(test_support::ReadFileBytes(dir_.File("~1.tmp")), "Anna's edit\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("~1.BAK")));  // the editor never ran
  ASSERT_EQ(anna->UnlockRecord(handle), tables::code::kOk);
  EXPECT_EQ(Stored(*anna), (Lines{"the editor"}));
}

}  // namespace
}  // namespace viewer
