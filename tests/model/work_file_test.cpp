/*
 * Checks the way of a text between the database store, where lines are code page 866 bytes, and a
 * work file in UTF-8 or code page 866. The first tests convert bytes to lines and back in memory;
 * the fixtures then export stored texts to a file and import files into the store. The charset
 * comes from an environment variable, so tests set it through a guard object. Failures are judged
 * by the return value, the recorded notices and what is left in the file or store.
 */
#include "model/work_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_store.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/cp866.h"
#include "tests/model/store_database.h"

namespace model {
namespace {

using namespace streams::literals;
using tables::testing::ReadFileBytes;
using tables::testing::WriteFileBytes;
namespace messages = work_file_messages;

using Lines = std::vector<std::string>;

// Sets VANTARO_CHARSET for the lifetime of the object (unset for nullptr).
class ScopedCharset {
 public:
  explicit ScopedCharset(const char* value) {
    // The old value is copied because the pointer from getenv may stop being valid once setenv or
    // unsetenv runs.
    if (const char* old = getenv("VANTARO_CHARSET")) saved_ = old, had_ = true;
    if (value != nullptr) {
      setenv("VANTARO_CHARSET", value, 1);
    } else {
      unsetenv("VANTARO_CHARSET");
    }
  }
  ~ScopedCharset() {
    if (had_) {
      setenv("VANTARO_CHARSET", saved_.c_str(), 1);
    } else {
      unsetenv("VANTARO_CHARSET");
    }
  }

 private:
  std::string saved_;
  // Kept apart from saved_ so that a variable set to an empty string is restored as empty rather
  // than removed.
  bool had_ = false;
};

TEST(WorkFileLines, SplitsConvertsAndCutsLines) {
  ScopedCharset utf8(nullptr);
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
    int replaced;
    int cut = 0;
  };
  // 300 letters take 600 bytes in UTF-8 but 300 in code page 866, so a cut before conversion would
  // leave 127 letters instead of 255.
  const std::string long_cyrillic = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "ж";
    return s;
  }();
  const Case cases[] = {
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}, 0},
      {"LF alone", "one\ntwo", {"one", "two"}, 0},
      {"empty file", "", {}, 0},
      {"one empty line", "\r\n", {""}, 0},
      {"empty line between", "a\r\n\r\nb\r\n", {"a", "", "b"}, 0},
      {"last line without an end", "a\r\nb", {"a", "b"}, 0},
      {"Cyrillic", "Статья\r\n", {std::string("Статья"_cp)}, 0},
      {"long Latin line", std::string(300, 'x'), {std::string(255, 'x')}, 0, 1},
      {"a line of exactly 255 keeps it all", std::string(255, 'x'), {std::string(255, 'x')}, 0, 0},
      {"long Cyrillic line is cut in code page 866 bytes",
       long_cyrillic,
       {std::string(255, '\xA6')},
       0,
       1},
      {"characters code page 866 lacks", "5 € and ✓\r\n", {"5 ? and ?"}, 2},
      {"byte order mark", "\xEF\xBB\xBFtext\r\n", {"text"}, 0},
      {"carriage return inside a line", "a\rb\r\n", {"a\rb"}, 0},
      {"the glyph of a line feed", "a◙b\r\n◙\r\n", {"a?b", "?"}, 2},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that the function sets both counters even when the count is 0.
    int replaced = -1;
    int cut = -1;
    EXPECT_EQ(WorkFileLines(c.bytes, &replaced, &cut), c.lines) << c.what;
    EXPECT_EQ(replaced, c.replaced) << c.what;
    EXPECT_EQ(cut, c.cut) << c.what;
  }
}

// The glyph of a line feed read as the byte 10 gave a stored line that the next export split in
// two.
TEST(WorkFileLines, ALineFeedGlyphIsNoLineFeedInALineAsTheFuzzerFoundIt) {
  ScopedCharset utf8(nullptr);
  std::ifstream in(
      std::string(VANTARO_TEST_DATA) + "/fuzz-regressions/work_file_line_feed_glyph.bin",
      std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // As work_file_fuzz reads it: an even first byte for UTF-8, then the work file.
  ASSERT_EQ(input.substr(0, 1), std::string(1, '\0'));
  int replaced = -1;
  const Lines lines = WorkFileLines(std::string_view(input).substr(1), &replaced);
  EXPECT_EQ(lines, Lines{"?"});
  EXPECT_EQ(replaced, 1);
  // Byte 10 in a line would be written as a line end and come back as two lines; a question mark
  // survives the round trip.
  EXPECT_EQ(WorkFileLines(WorkFileText(lines)), lines);
}

TEST(WorkFileLines, InCodePage866TheBytesComeBackExactly) {
  ScopedCharset cp866("cp866");
  // Bytes 1 to 255 without 10 and 13 make 253, which fits the 255-byte line limit, so nothing is
  // cut.
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n' && b != '\r') all += static_cast<char>(b);
  }
  EXPECT_EQ(WorkFileText({all, std::string("Я"_cp)}), all + "\r\n" + std::string("Я"_cp) + "\r\n");
  int replaced = -1;
  EXPECT_EQ(WorkFileLines(WorkFileText({all}), &replaced), Lines{all});
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(WorkFileLines("\xEF\xBB\xBFx"), Lines{"\xEF\xBB\xBFx"}) << "no byte order mark in 866";
}

TEST(WorkFileText, WritesUtf8WithCrLfAndReadsBackTheSameBytes) {
  ScopedCharset utf8(nullptr);
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n' && b != '\r') all += static_cast<char>(b);
  }
  EXPECT_EQ(WorkFileText({std::string("Ая"_cp), " "}), "Ая\r\n \r\n");
  int replaced = -1;
  // The 253 characters take more than 255 bytes in UTF-8, so this also shows that the line limit
  // applies after conversion.
  EXPECT_EQ(WorkFileLines(WorkFileText({all}), &replaced), Lines{all});
  EXPECT_EQ(replaced, 0);
}

// Store and Stored reach the saved text directly while Export and Import go through the work file,
// so each direction can be checked without the other.
class WorkFileTest : public testing::StoreDatabaseTest {
 protected:
  void SetUp() override {
    StoreDatabaseTest::SetUp();
    // A fatal assertion in the base only leaves that function, so without this check the cursor
    // could be opened on a station that is not ready.
    if (HasFatalFailure()) return;
    texts_ = station_.OpenCursor("texts");
    store_ = dir_.File("texts.res");
    work_ = dir_.File("~1.tmp");
  }
  void Store(const Lines& lines, ArticleNo article = 1) {
    ASSERT_TRUE(SaveText(lines, article, texts_.get(), store_, "title", reporter_).ok());
  }
  Lines Stored(ArticleNo article = 1) {
    // A load that gives no text becomes a visible marker, so the comparison fails with a readable
    // value.
    return LoadText(article, texts_.get(), store_, reporter_).value_or(Lines{"<locked>"});
  }
  std::int16_t Export(ArticleNo article = 1) {
    return ExportText(article, texts_.get(), store_, work_, reporter_);
  }
  std::int16_t Import(ArticleNo article = 1) {
    return ImportText(article, texts_.get(), store_, "title", work_, reporter_);
  }

  // Unsets the charset variable for each test, so work files are UTF-8 whatever the environment
  // holds. A test that needs code page 866 adds its own ScopedCharset, which is destroyed first.
  ScopedCharset charset_{nullptr};
  std::unique_ptr<tables::Cursor> texts_;
  std::string store_;
  std::string work_;
};

TEST_F(WorkFileTest, ExportWritesTheStoredLinesWithCrLfIntoAPrivateFile) {
  Store({std::string("Первая"_cp), "{link|ART2} x"});
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(ReadFileBytes(work_), "Первая\r\n{link|ART2} x\r\n");
  struct stat info;
  ASSERT_EQ(stat(work_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(WorkFileTest, ExportOfAnArticleWithoutAStoredTextWritesOneSpace) {
  ASSERT_EQ(Export(7), 0);
  EXPECT_EQ(ReadFileBytes(work_), " \r\n");
}

TEST_F(WorkFileTest, ExportEmptiesAnOldWorkFileAndMakesItPrivate) {
  WriteFileBytes(work_, std::string(1000, 'o'));
  ASSERT_EQ(chmod(work_.c_str(), 0666), 0);
  Store({"new"});
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(ReadFileBytes(work_), "new\r\n");
  struct stat info;
  ASSERT_EQ(stat(work_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(WorkFileTest, ExportReplacesASymbolicLinkInItsPlaceAndLeavesTheTargetAlone) {
  const std::string target = dir_.File("someone-elses-file");
  WriteFileBytes(target, "keep me");
  // Writing through the link would change the target, so export has to put a new file in the
  // link's place.
  std::filesystem::create_symlink(target, work_);
  Store({"text"});
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(ReadFileBytes(target), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(work_));
  EXPECT_EQ(ReadFileBytes(work_), "text\r\n");
}

TEST_F(WorkFileTest, AWorkFileThatCannotBeMadeIsReportedAsBeingEdited) {
  Store({"text"});
  // The first path lacks its parent directory and the second is itself a directory. Export returns
  // 0 for both, so the notice is what tells the failure from a success.
  const std::string cases[] = {dir_.File("no-such-dir/~1.tmp"), dir_.path()};
  for (const std::string& path : cases) {
    boxes_.clear();
    work_ = path;
    EXPECT_EQ(Export(), 0) << path;
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{std::string(messages::kBeingEdited)});
  }
}

TEST_F(WorkFileTest, AWriteErrorOnExportSaysTheDiskIsFullAndGivesOne) {
  Store({std::string(200, 'a'), std::string(200, 'b')});
  // Going past the file size limit raises SIGXFSZ, which ends the process by default; with the
  // signal ignored, the write fails with an error that ExportText can report.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
  // limit again.
  rlimit limited = saved;
  limited.rlim_cur = 202;  // the first line and its end
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::int16_t result = Export();
  // Restored before the checks, since the limit holds for the whole process and would break later
  // writes to larger files.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{std::string(messages::kNoRoomOnDisk)});
  EXPECT_EQ(ReadFileBytes(work_), std::string(200, 'a') + "\r\n") << "what was written stays";
}

TEST_F(WorkFileTest, ImportStoresTheLinesInFileOrderAsAStringCollectionAndEmptyLinesAsASpace) {
  WriteFileBytes(work_, "zeta\r\n\r\nalpha\nЯ\r\n");
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(Stored(), (Lines{"zeta", " ", "alpha", std::string("Я"_cp)}));
  // Type 51, count 4, limit grown by 5 from 5, delta 5, the pstrings, duplicates 0.
  const std::string expected = std::string("\x33\x00\x04\x00\x05\x00\x05\x00", 8) +
                               "\x04zeta\x01 \x05"
                               "alpha\x01" +
                               std::string("Я"_cp) + std::string(1, '\0');
  // Compares just the front of the store file. The empty line appears there as length 1 and a
  // space.
  EXPECT_EQ(ReadFileBytes(store_).substr(0, expected.size()), expected);
  EXPECT_TRUE(boxes_.empty());

  // A re-export shows the empty line as one space.
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(ReadFileBytes(work_), "zeta\r\n \r\nalpha\r\nЯ\r\n");
}

TEST_F(WorkFileTest, ImportingAnEmptyFileStoresNoLinesAndTheNextLoadGivesOneSpace) {
  Store({"old"});
  WriteFileBytes(work_, "");
  ASSERT_EQ(Import(), 0);
  // A collection without entries: type, count, limit and delta at two bytes each plus the
  // duplicates byte, 4 * 2 + 1 = 9. The space seen on load is therefore not stored.
  EXPECT_EQ(tables::testing::SqlValue(DatabaseFile(), "SELECT Size FROM texts"), "9");
  EXPECT_EQ(Stored(), Lines{" "});
}

TEST_F(WorkFileTest, AWorkFileThatCannotBeReadStoresNothingAndGivesMinusOne) {
  Store({"old"});
  const std::string target = dir_.File("elsewhere");
  WriteFileBytes(target, "not this\r\n");
  struct Case {
    const char* what;
    std::string path;
  };
  // If import followed the link, the target's line would replace the old text.
  std::filesystem::create_symlink(target, dir_.File("link.tmp"));
  const Case cases[] = {
      {"missing", dir_.File("missing.tmp")},
      {"a directory", dir_.path()},
      {"a symbolic link", dir_.File("link.tmp")},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    work_ = c.path;
    EXPECT_EQ(Import(), -1) << c.what;
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{std::string(messages::kCannotOpen)})
        << c.what;
  }
  EXPECT_EQ(Stored(), Lines{"old"});
}

TEST_F(WorkFileTest, ImportTellsHowManyCharactersBecameQuestionMarks) {
  WriteFileBytes(work_, "1 € 2 €\r\n✓\r\n");
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(Stored(), (Lines{"1 ? 2 ?", "?"}));
  // Two euro signs and a check mark on different lines give one notice with the total, 2 + 1 = 3.
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{ReplacedCharactersMessage(3)});
}

TEST_F(WorkFileTest, ImportTellsHowManyLinesWereCut) {
  // The last line is one byte over the limit and has no line end; it counts as cut like the first,
  // so two are reported.
  WriteFileBytes(work_, std::string(100000, 'a') + "\r\nshort\r\n" + std::string(256, 'b'));
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(Stored(), (Lines{std::string(255, 'a'), "short", std::string(255, 'b')}));
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{CutLinesMessage(2)});
}

TEST_F(WorkFileTest, ATextOfMoreLinesThanAStoredTextHoldsIsRefusedAndTheOldOneKept) {
  Store({"old"});
  std::string many;
  // Counting up to and including the maximum makes one line too many, the smallest text that must
  // be refused.
  for (int i = 0; i <= streams::kMaxCollectionSize; ++i) many += "l\r\n";
  WriteFileBytes(work_, many);
  EXPECT_EQ(Import(), -1);
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{std::string(messages::kTooManyLines)});
  EXPECT_EQ(Stored(), Lines{"old"});
}

TEST_F(WorkFileTest, ACodePage866WorkFileRoundTripsEveryByte) {
  ScopedCharset cp866("cp866");
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n' && b != '\r') all += static_cast<char>(b);
  }
  Store({all, std::string("Ж"_cp)});
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(ReadFileBytes(work_), all + "\r\n" + std::string("Ж"_cp) + "\r\n");
  ASSERT_EQ(Import(), 0);
  EXPECT_EQ(Stored(), (Lines{all, std::string("Ж"_cp)}));
  EXPECT_TRUE(boxes_.empty());
}

// Works from boris_ so that another station, anna_, can hold a lock on the row. SetUp calls the
// base of WorkFileTest directly, because WorkFileTest::SetUp would open the cursor on station_.
class WorkFileNetworkTest : public WorkFileTest {
 protected:
  void SetUp() override {
    testing::StoreDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenNetworkStations());
    texts_ = boris_.OpenCursor("texts");
    store_ = dir_.File("texts.res");
    work_ = dir_.File("~1.tmp");
  }
};

TEST_F(WorkFileNetworkTest, ExportOfATextAnotherUserEditsLeavesTheWorkFileAlone) {
  Store({"text"});
  std::unique_ptr<tables::Cursor> anna_texts = anna_.OpenCursor("texts");
  // The record buffer carries the search key: it is cleared, gets article 1, and Search finds the
  // row that LockRecord then locks. The lock is still held when Export runs.
  anna_texts->record().Clear();
  ASSERT_EQ(anna_texts->record().PutInt32(1, 1), tables::code::kOk);
  ASSERT_EQ(anna_texts->Search(0, 1), tables::code::kOk);
  std::uint16_t handle = 0;
  ASSERT_EQ(anna_texts->LockRecord(&handle), tables::code::kOk);
  WriteFileBytes(work_, "untouched");
  // The result is 0 as after a success, so the unchanged file and the notice naming the holder
  // show that nothing was exported.
  EXPECT_EQ(Export(), 0);
  EXPECT_EQ(ReadFileBytes(work_), "untouched");
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{"anna"});
}

}  // namespace
}  // namespace model
