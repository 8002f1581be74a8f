/*
 * Exercises saving and loading article texts in a store file whose index table holds an offset,
 * size and room for each article. A save writes the record into bytes that no row covers and only
 * then moves the row, so a failure at either step must leave the previous text readable. A load
 * follows the row and checks the record, giving one blank line and a message when the two do not
 * agree. The fixtures supply the index cursor and the store file, and many tests run both on a
 * database file and on a server. Expected offsets follow from LinesRecord() and Spare(), which
 * spell out the stored bytes independently of the store.
 */
#include "model/text_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "model/lines_collection.h"
#include "platform/streams/cp866.h"
#include "platform/streams/string_collection.h"
#include "tests/model/memory_stored_file.h"
#include "tests/model/store_database.h"

namespace model {
namespace {

using namespace streams::literals;
using tables::testing::ReadFileBytes;
using tables::testing::WriteFileBytes;
namespace messages = text_store_messages;

using Lines = std::vector<std::string>;

// A line that Insert refuses, such as one of 256 bytes, fails the test but is left out of the
// result. EXPECT is used because a function that returns a value cannot hold an ASSERT.
std::unique_ptr<LinesCollection> Collection(const Lines& lines) {
  auto collection = std::make_unique<LinesCollection>();
  for (const std::string& line : lines) EXPECT_TRUE(collection->Insert(line).ok()) << line;
  return collection;
}

// What a save appends after a record placed at the end of the store: 64 bytes, so a 13-byte record
// gets a room of 77.
std::string Spare() { return std::string(kSpareRoom, kSpareByte); }

// The record of a LinesCollection of `lines` (each under 128 bytes), as stored: type 10000,
// count, limit (grown by 8 from 0), delta 8, then each line as a length byte and its bytes.
std::string LinesRecord(const Lines& lines) {
  // The limit is rounded up to a multiple of 8: 0 lines give 0, 1 line gives 8, 9 lines give 16.
  // The header is 8 bytes, so a single line of n bytes makes a record of 9 + n. The high byte of
  // the count is fixed at zero, which restricts the helper to short lists.
  const int count = static_cast<int>(lines.size());
  const int limit = (count + 7) / 8 * 8;
  std::string bytes = {
      '\x10', '\x27', static_cast<char>(count), '\0', static_cast<char>(limit), '\0', '\x08', '\0'};
  for (const std::string& line : lines) bytes += static_cast<char>(line.size()) + line;
  return bytes;
}

// Holds the index cursor and the store path that the helpers pass to the code under test. Save()
// and Load() go through SaveText and LoadText, which report to boxes_, while RowOf() and
// IndexRow() reach the table by SQL, past the store.
class TextStoreTest : public testing::StoreDatabaseTest {
 protected:
  void SetUp() override {
    StoreDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function. Without this
    // check the cursor would be opened on a station that never opened.
    if (HasFatalFailure() || IsSkipped()) return;
    texts_ = station_.OpenCursor("texts");
    file_ = dir_.File("texts.res");
  }

  // Offset, Size and Room of an article's row, "" when there is none.
  std::string RowOf(ArticleNo article) {
    // Gives the three values joined by commas, such as "0,13,77" for a 13-byte record at the start
    // with 64 spare bytes.
    return SqlValue(
        "SELECT \"offset\" || ',' || Size || ',' || Room FROM texts WHERE ArticleNo = " +
        std::to_string(article));
  }
  // Writes a row without touching the store file, so a test can make the index disagree with the
  // bytes.
  void IndexRow(ArticleNo article, std::int64_t offset, std::int64_t size, std::int64_t room) {
    Sql("INSERT INTO texts VALUES (" + std::to_string(article) + ", " + std::to_string(offset) +
        ", " + std::to_string(size) + ", " + std::to_string(room) + ", 'title')");
  }

  // The ASSERT leaves only this helper. A caller goes on after a failed save, with the failure
  // recorded.
  void Save(const Lines& lines, ArticleNo article, std::string_view title = "title") {
    const streams::Status status =
        SaveText(*Collection(lines), article, texts_.get(), file_, title, reporter_);
    ASSERT_TRUE(status.ok()) << status.ToString();
  }
  // No value means that the row is locked by another user; a missing or damaged text comes back as
  // one blank line instead.
  std::optional<Lines> Load(ArticleNo article) {
    return LoadText(article, texts_.get(), file_, reporter_);
  }

  // Every row's ArticleNo, Offset and Size, read through the index.
  std::string AllRows() {
    std::vector<StoredRow> rows;
    EXPECT_EQ(ReadStoredRows(*texts_, &rows), tables::code::kOk);
    std::string all;
    for (const StoredRow& row : rows) {
      all += std::to_string(row.article) + ":" + std::to_string(row.offset) + "," +
             std::to_string(row.size) + " ";
    }
    return all;
  }

  // A store on the fixture's index and file.
  std::unique_ptr<TextStore> Store() {
    std::unique_ptr<StoreFile> file;
    EXPECT_TRUE(StoreFile::Open(*texts_, file_, StoreFile::Mode::kReadWrite,
                                StoreFile::Missing::kCreate, &file)
                    .ok());
    return std::make_unique<TextStore>(*texts_, std::move(file), reporter_);
  }

  std::unique_ptr<tables::Cursor> texts_;
  std::string file_;
};

// The tests that hold on either engine: a database file with texts.res beside it, and a database
// on a server that keeps texts.res itself.
class StoreOnEachEngine : public testing::OnEachEngine<TextStoreTest> {};
VANTARO_ON_EACH_ENGINE(StoreOnEachEngine);

// The size includes the 8 header bytes with the type id: "ab" and "c" add 3 + 2, giving 13. A
// string collection also ends in a duplicates byte, so "one" gives 8 + 4 + 1. Measuring must leave
// no sizefile.txt in the working directory.
TEST_F(TextStoreTest, SizeOfIsTheLengthOfTheStreamRecord) {
  struct Case {
    const char* what;
    std::unique_ptr<streams::Streamable> object;
    std::int32_t size;
  };
  auto strings = std::make_unique<streams::StringCollection>(5, 5);
  strings->AppendLoaded("one");
  Case cases[] = {
      {"empty lines", std::make_unique<LinesCollection>(), 8},
      {"two lines", Collection({"ab", "c"}), 8 + 3 + 2},
      {"string collection", std::move(strings), 8 + 4 + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(TextStore::SizeOf(*c.object), c.size) << c.what;
  EXPECT_FALSE(std::filesystem::exists("sizefile.txt"));
}

TEST_P(StoreOnEachEngine, ANewArticleGoesToTheEndWithSixtyFourSpacesAndRoomSizePlusSixtyFour) {
  Save({"ab", std::string("Я"_cp)}, 5, "Статья"_cp);
  const std::string first = LinesRecord({"ab", std::string("Я"_cp)});
  ASSERT_EQ(first.size(), 13u);
  EXPECT_EQ(StoreBytes("texts.res"), first + Spare());
  EXPECT_EQ(RowOf(5), "0,13,77");
  EXPECT_EQ(SqlValue("SELECT Title FROM texts WHERE ArticleNo = 5"), "Статья");

  Save({"x"}, 2);
  const std::string second = LinesRecord({"x"});
  EXPECT_EQ(StoreBytes("texts.res"), first + Spare() + second + Spare());
  // The second block begins where the first one's room ends, at 13 + 64 = 77, not at the end of
  // the first record.
  EXPECT_EQ(RowOf(2), "77,10,74");
  EXPECT_EQ(Load(5), (Lines{"ab", std::string("Я"_cp)}));
  EXPECT_EQ(Load(2), (Lines{"x"}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_P(StoreOnEachEngine, ATextThatFitsItsSpareRoomGoesThereAndTheOldRecordStaysUntilTheRowMoves) {
  Save({"one"}, 1, "first title");  // 12 bytes at 0, room 76
  Save({"two"}, 2);
  const std::string before = StoreBytes("texts.res");
  const std::string grown = LinesRecord({"one", std::string(40, 'g')});
  ASSERT_EQ(grown.size(), 53u);
  Save({"one", std::string(40, 'g')}, 1, "another title");
  // Block 1 runs from 0 to 76 and its old record takes 12 bytes, so 64 are spare and the 53-byte
  // record fits at 12. The room is what remains up to the next block, 76 - 12 = 64, not the usual
  // 53 + 64.
  EXPECT_EQ(RowOf(1), "12,53,64") << "the spare bytes after the old record, up to the next block";
  EXPECT_EQ(SqlValue("SELECT Title FROM texts WHERE ArticleNo = 1"), "another title");
  const std::string after = StoreBytes("texts.res");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 12), before.substr(0, 12)) << "the old record is never written over";
  // Spare bytes fill the rest of the room after the new record: 64 - 53 = 11.
  EXPECT_EQ(after.substr(12, 64), grown + std::string(11, kSpareByte));
  EXPECT_EQ(after.substr(76), before.substr(76));
  EXPECT_EQ(Load(1), (Lines{"one", std::string(40, 'g')}));
  EXPECT_EQ(Load(2), (Lines{"two"}));
}

TEST_P(StoreOnEachEngine, ATextLargerThanAnyFreeRoomGoesAfterTheLastBlockAndTheOldBytesStay) {
  Save({"one"}, 1);
  Save({"two"}, 2);
  const std::string before = StoreBytes("texts.res");
  const Lines big = {std::string(100, 'b')};
  Save(big, 1, "moved");
  EXPECT_EQ(StoreBytes("texts.res"), before + LinesRecord(big) + Spare());
  // Two blocks of 76 bytes end at 152. The record there has 8 + 1 + 100 = 109 bytes and a room of
  // 109 + 64 = 173.
  EXPECT_EQ(RowOf(1), std::to_string(before.size()) + ",109,173");
  EXPECT_EQ(SqlValue("SELECT Title FROM texts WHERE ArticleNo = 1"), "moved");
  EXPECT_EQ(Load(1), big);
  EXPECT_EQ(Load(2), (Lines{"two"}));
  // Its old block is free room now: a small new text takes it.
  Save({"c"}, 3);
  // The freed piece has 76 bytes, but a 10-byte record claims only 10 + 64 = 74, so the last two
  // stay free.
  EXPECT_EQ(RowOf(3), "0,10,74");
  EXPECT_EQ(Load(2), (Lines{"two"}));
  EXPECT_EQ(Load(1), big);
}

// Free room is every byte that no row's block covers; a text takes the smallest piece that
// holds it, else goes after the last block.
TEST_P(StoreOnEachEngine, ATextTakesTheSmallestFreeRoomThatHoldsItAndNothingARowCovers) {
  const std::string ten = LinesRecord({"a"});  // a record of 10 bytes
  ASSERT_EQ(ten.size(), 10u);
  struct Case {
    const char* what;
    const char* rows;  // ArticleNo, Offset, Size, Room
    std::size_t file_size;
    std::int64_t new_size;  // the record stored as article 9 (a new row)
    const char* row;        // where it went
  };
  // A row covers the larger of its size and its room, starting at its offset; a negative offset or
  // a size of zero covers nothing. In the third case the gaps are 74 to 274 (200 bytes) and 348 to
  // 448 (100 bytes). The 90-byte record takes the smaller gap, and its room is cut from 154 to
  // 100. Rows past the end of the file still count, so a new record may have to go behind them.
  const Case cases[] = {
      {"after the last block", "(1, 0, 10, 74)", 74, 10, "74,10,74"},
      {"a killed save's bytes after the last block", "(1, 0, 10, 74)", 500, 10, "74,10,74"},
      {"the smallest gap that holds it", "(1, 0, 10, 74), (2, 274, 10, 74), (3, 448, 10, 74)", 522,
       90, "348,90,100"},
      {"a gap too small for it", "(1, 0, 10, 74), (2, 100, 10, 74)", 174, 109, "174,109,173"},
      {"spare room of another row", "(1, 0, 10, 200)", 200, 10, "200,10,74"},
      {"a room below the size", "(1, 0, 100, 10)", 100, 10, "100,10,74"},
      {"a row beyond the end of the file", "(1, 0, 10, 74), (2, 1000, 10, 74)", 74, 109,
       "74,109,173"},
      {"past a row beyond the end of the file", "(1, 0, 10, 74), (2, 100, 10, 74)", 74, 200,
       "174,200,264"},
      {"a row pointing nowhere", "(1, -50, 10, 74), (2, 0, 0, 0)", 0, 10, "0,10,74"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sql(std::string(
            "DELETE FROM texts; INSERT INTO texts (ArticleNo, \"offset\", Size, Room) VALUES ") +
        c.rows);
    // The filler differs from the spare byte and from the letters stored, so a stray write shows
    // up in the comparison below.
    std::string bytes(c.file_size, '\x7F');
    PutStoreBytes("texts.res", bytes);
    // The header and the length byte take 9 bytes, so a record of new_size bytes needs a line of
    // new_size - 9.
    const Lines lines = {std::string(c.new_size - 9, 'n')};
    Save(lines, 9);
    EXPECT_EQ(RowOf(9), c.row);
    EXPECT_EQ(Load(9), lines);
    // Not a byte that a row covers was written.
    const std::string after = StoreBytes("texts.res");
    const std::int64_t at = std::stoll(RowOf(9));
    for (std::size_t i = 0; i < std::min(bytes.size(), after.size()); ++i) {
      if (static_cast<std::int64_t>(i) >= at && static_cast<std::int64_t>(i) < at + c.new_size + 64)
        continue;
      ASSERT_EQ(after[i], bytes[i]) << "byte " << i;
    }
  }
}

TEST_P(StoreOnEachEngine, DeleteDropsTheRowAndItsBlockBecomesFreeRoom) {
  std::unique_ptr<TextStore> store = Store();
  ASSERT_TRUE(store->Save(*Collection({"a"}), 1, "t").ok());                    // 0, room 74
  ASSERT_TRUE(store->Save(*Collection({std::string(100, 'b')}), 2, "t").ok());  // 74, room 173
  ASSERT_TRUE(store->Save(*Collection({"c"}), 3, "t").ok());                    // 247, room 74
  // The first delete finds the row and the second does not, which is reported by the return value
  // alone, without a message box. TextStore::Load likewise answers kNotFound here, where LoadText
  // would give one blank line.
  EXPECT_TRUE(store->Delete(2));
  EXPECT_EQ(RowOf(2), "");
  EXPECT_FALSE(store->Delete(2));
  EXPECT_EQ(store->Load(2).outcome, TextStore::LoadOutcome::kNotFound);
  ASSERT_TRUE(store->Save(*Collection({std::string(90, 'a')}), 4, "t").ok());
  // Deleting article 2 freed 173 bytes at 74. The new record has 99 bytes and takes 99 + 64 = 163
  // of them, which leaves 10 free before article 3.
  EXPECT_EQ(RowOf(4), "74,99,163");
  EXPECT_EQ(LinesOf(*store->Load(3).object), Lines{"c"});
  EXPECT_TRUE(boxes_.empty());
}

// Once two records share bytes, the store cannot tell which row owns them. Saving either article
// is therefore refused before a byte or a row changes, and the message names the article being
// saved first.
TEST_P(StoreOnEachEngine, RowsWhoseRecordsShareBytesAreNamedAndSavingEitherChangesNothing) {
  Save({"sixteen"}, 16);
  Save({"seventeen"}, 17);
  Save({"eighteen"}, 18);
  // Another program points row 17 into the record of article 16.
  Sql("UPDATE texts SET \"offset\" = (SELECT \"offset\" + 2 FROM texts WHERE ArticleNo = 16) "
      "WHERE ArticleNo = 17");
  // Article 16 has 16 bytes at 0. Row 17 now claims 18 bytes from 2, so the two records share
  // bytes 2 to 16.
  const std::string before = StoreBytes("texts.res");
  const std::string rows = AllRows();
  for (const auto& [article, other] : {std::pair{16, 17}, std::pair{17, 16}}) {
    SCOPED_TRACE(article);
    boxes_.clear();
    EXPECT_FALSE(SaveText(*Collection({"new"}), article, texts_.get(), file_, "t", reporter_).ok());
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{SharedBytesMessage(article, other)});
    EXPECT_EQ(StoreBytes("texts.res"), before);
    EXPECT_EQ(AllRows(), rows);
  }
  Save({"new"}, 18);  // a row that shares nothing is saved as ever
  EXPECT_EQ(Load(16), Lines{"sixteen"});
  EXPECT_EQ(Load(18), Lines{"new"});
  EXPECT_NE(SharedBytesMessage(17, 16).find("17"), std::string::npos);
}

TEST(FindOverlapsTest, NamesEveryPairOfRowsThatShareBytes) {
  struct Case {
    const char* what;
    std::vector<StoredRow> rows;
    std::vector<std::string> overlaps;  // "first second records|room from to"
  };
  // Ranges include `from` and exclude `to`, so blocks that only touch at 74 do not overlap. The
  // kind is "records" when the records themselves meet, and "room" when only the spare space
  // reaches the other block, as with 74 to 100 in the fourth case. Article 16 is named before 17
  // although its row is listed second. A row with a negative offset or no size takes part in no
  // overlap.
  const std::vector<Case> cases = {
      {"apart", {{1, 0, 10, 74}, {2, 74, 10, 74}}, {}},
      {"same record", {{17, 0, 10, 74}, {16, 0, 10, 74}}, {"16 17 records 0 10"}},
      {"inside a record", {{1, 0, 10, 74}, {2, 5, 10, 74}}, {"1 2 records 5 10"}},
      {"a room over a record", {{1, 0, 10, 100}, {2, 74, 10, 74}}, {"1 2 room 74 100"}},
      {"three at once",
       {{1, 0, 50, 50}, {2, 10, 10, 10}, {3, 15, 10, 10}},
       {"1 2 records 10 20", "1 3 records 15 25", "2 3 records 15 20"}},
      {"pointing nowhere", {{1, -5, 10, 74}, {2, 0, 0, 74}, {3, 0, 10, 74}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const RowOverlap& o : FindOverlaps(c.rows)) {
      found.push_back(std::to_string(o.first) + " " + std::to_string(o.second) +
                      (o.records ? " records " : " room ") + std::to_string(o.from) + " " +
                      std::to_string(o.to));
    }
    EXPECT_EQ(found, c.overlaps) << c.what;
  }
}

// Even a load that finds no row creates the missing store file. Having no row is a normal state
// and raises no box, unlike a row that points at damaged bytes.
TEST_P(StoreOnEachEngine, AnArticleWithoutARowLoadsAsOneSpaceAndAMissingStoreFileIsCreatedEmpty) {
  ASSERT_FALSE(StoreExists("texts.res"));
  EXPECT_EQ(Load(9), Lines{" "});
  EXPECT_TRUE(StoreExists("texts.res"));
  EXPECT_EQ(StoreBytes("texts.res"), "");
  Save({}, 9);
  EXPECT_EQ(Load(9), Lines{" "}) << "a stored text without lines gets one blank line";
  EXPECT_TRUE(boxes_.empty());
}

TEST_P(StoreOnEachEngine, BothCollectionKindsLoadAsLinesInTheirStoredOrder) {
  // A classic string collection, and one written in file order by an import ("b" before "a").
  const std::string classic = ReadFileBytes(VANTARO_TEST_DATA "/streams/string-collection.obj");
  ASSERT_EQ(classic.size(), 13u);
  // Type id 51, count 3, limit 5 and delta 5, then the strings "b", "a" and "zz", and the
  // duplicates byte. The literals are split because \x01 followed directly by "b" would be read as
  // one longer hex escape.
  const std::string imported = std::string("\x33\x00\x03\x00\x05\x00\x05\x00", 8) +
                               "\x01"
                               "b"
                               "\x01"
                               "a"
                               "\x02"
                               "zz" +
                               std::string(1, '\0');
  PutStoreBytes("texts.res", classic + Spare() + imported + Spare());
  IndexRow(1, 0, 13, 77);
  IndexRow(2, 77, static_cast<std::int64_t>(imported.size()), imported.size() + 64);
  EXPECT_EQ(Load(1), (Lines{"a", "b"}));
  // The order must be the stored one: putting the strings through a sorted insert would move "a"
  // in front of "b" and rearrange the text.
  EXPECT_EQ(Load(2), (Lines{"b", "a", "zz"}));
  EXPECT_TRUE(boxes_.empty());
}

// A record loads only when its row gives an offset inside the file, and when reading it uses up
// exactly the size the row states. Sizes of 10 and 14 for the 13-byte record are therefore both
// damaged, although its bytes are whole.
TEST_P(StoreOnEachEngine, ADamagedRowOrRecordLoadsAsOneSpaceWithAMessageAndIsNeverOverwritten) {
  const std::string good = LinesRecord({"good"});  // 13 bytes
  const std::string file_bytes = good + Spare();   // 77 bytes
  struct Case {
    const char* what;
    std::int64_t offset, size, room;
    std::string bytes;  // the store file
  };
  std::string garbage = file_bytes;
  garbage[0] = '\x7F';  // no stored kind has this type id
  std::string bad_count = file_bytes;
  bad_count[2] = '\x50';  // 80 lines cannot fit in 13 bytes
  // In "offset inside the record" the read starts at the count, so the bytes 01 00 stand where the
  // type id should be.
  const Case cases[] = {
      {"offset beyond the file", 500, 13, 77, file_bytes},
      {"negative offset", -13, 13, 77, file_bytes},
      {"size beyond the file", 0, 5000, 5064, file_bytes},
      {"size zero", 0, 0, 77, file_bytes},
      {"negative size", 0, -1, 77, file_bytes},
      {"size shorter than the record", 0, 10, 77, file_bytes},
      {"size longer than the record", 0, 14, 77, file_bytes},
      {"offset inside the record", 2, 11, 75, file_bytes},
      {"garbage type id", 0, 13, 77, garbage},
      {"damaged count", 0, 13, 77, bad_count},
      {"empty store file", 0, 13, 77, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    Sql("DELETE FROM texts");
    PutStoreBytes("texts.res", c.bytes);
    IndexRow(1, c.offset, c.size, c.room);
    EXPECT_EQ(Load(1), Lines{" "});
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{DamagedTextMessage(1)});

    // Saving puts the text at the end; whatever the row pointed at in the file stays as it was.
    // A row that points at no byte of the file leaves all of them free room.
    Save({"new"}, 1);
    const std::string after = StoreBytes("texts.res");
    const std::string stored = LinesRecord({"new"}) + Spare();
    // An offset within the file protects the old bytes even if the size is zero, negative or too
    // large, since a readable text may still lie there.
    if (c.offset < 0 || c.offset >= static_cast<std::int64_t>(c.bytes.size())) {
      // The new record and its spare bytes take 12 + 64 = 76 bytes from offset 0, so only the last
      // of the 77 old bytes remains. For the empty file, std::min keeps substr within its range.
      EXPECT_EQ(after, stored + c.bytes.substr(std::min(stored.size(), c.bytes.size())));
    } else {
      EXPECT_EQ(after, c.bytes + stored);
    }
    EXPECT_EQ(Load(1), Lines{"new"});
  }
}

TEST_P(StoreOnEachEngine, AStoreFileCutShortAnywhereGivesEachArticleItsTextOrTheDamagedMessage) {
  const Lines texts[] = {
      {"first", std::string("Вторая строка"_cp)}, {std::string(100, 'x')}, {"", "z"}};
  for (int i = 0; i < 3; ++i) Save(texts[i], i + 1);
  const std::string whole = StoreBytes("texts.res");
  // The three blocks start at 0, 92 and 265. After a cut at 100 bytes, for example, article 1
  // still has its whole 28-byte record, while article 2 has 8 of its 109 bytes and article 3 has
  // none.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    PutStoreBytes("texts.res", whole.substr(0, length));
    for (int i = 0; i < 3; ++i) {
      boxes_.clear();
      const std::optional<Lines> loaded = Load(i + 1);
      ASSERT_TRUE(loaded.has_value());
      if (*loaded != texts[i]) {
        EXPECT_EQ(*loaded, Lines{" "}) << "article " << i + 1 << " in " << length << " bytes";
        EXPECT_EQ(boxes_.notices, std::vector<std::string>{DamagedTextMessage(i + 1)});
      }
    }
  }
}

TEST_F(TextStoreTest, AFailedWriteLeavesTheIndexRowAndTheStoreFileAsTheyWere) {
  Save({"old text"}, 1);
  const std::string before = ReadFileBytes(file_);
  const std::string row = RowOf(1);

  // The file may not grow: a new article and a text that must move both need the end.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  // The file holds 17 + 64 = 81 bytes and may grow to 101. Neither the 209-byte record nor the new
  // article's 12 bytes with their spare room fit, so each write stops partway.
  limited.rlim_cur = before.size() + 20;  // room for part of a record only
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const streams::Status grown =
      SaveText(*Collection({std::string(200, 'n')}), 1, texts_.get(), file_, "t", reporter_);
  const streams::Status fresh =
      SaveText(*Collection({"new"}), 2, texts_.get(), file_, "t", reporter_);
  // The limit applies to the whole process, so it is lifted before the results are checked; a
  // failed check must not leave later tests unable to write.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

  EXPECT_FALSE(grown.ok());
  EXPECT_FALSE(fresh.ok());
  EXPECT_EQ(boxes_.notices, std::vector<std::string>(2, std::string(messages::kNotSavedNoRoom)));
  EXPECT_EQ(RowOf(1), row);
  EXPECT_EQ(RowOf(2), "");
  EXPECT_EQ(ReadFileBytes(file_), before) << "the part written is cut off again";
  EXPECT_EQ(Load(1), Lines{"old text"});
}

// The record is written before the row, so when the row cannot be written those bytes must be
// taken back. The spare bytes that were written over are restored, and a file that grew is cut to
// its former length.
TEST_F(TextStoreTest, WhenTheIndexCannotBeWrittenTheBytesWrittenForTheTextAreUndone) {
  // The engine waits for the other program's lock only this long before the write fails.
  station_.engine->set_busy_limit(std::chrono::milliseconds(100));
  Save({"old text"}, 1);
  struct Case {
    const char* what;
    ArticleNo article;
    Lines lines;
  };
  // Article 1 has a 17-byte record with 64 spare bytes. The first case puts its new 17-byte record
  // into those spare bytes, and the other two make the file longer.
  const Case cases[] = {
      {"rewrite in place", 1, {"new text"}},
      {"a new article at the end", 2, {"other"}},
      {"a moved text at the end", 1, {std::string(200, 'm')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    const std::string before = ReadFileBytes(file_);
    const std::string row = RowOf(c.article);
    // Another program holds the write lock of the database: reads go on, the engine's write fails.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DatabaseFile().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. The store can
    // still read its row and write the record, and fails only when it updates the index.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(
        SaveText(*Collection(c.lines), c.article, texts_.get(), file_, "t", reporter_).ok());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The failure comes from the engine, so it appears among the error boxes and not among the
    // store's notices.
    ASSERT_EQ(boxes_.errors.size(), 1u);
    EXPECT_EQ(ReadFileBytes(file_), before);
    EXPECT_EQ(RowOf(c.article), row);
  }
  EXPECT_EQ(Load(1), Lines{"old text"});
}

// Opening fails for both calls, but with different messages: a load still returns one blank line,
// while a save reports failure and adds no row.
TEST_F(TextStoreTest, AStoreFileThatCannotBeOpenedIsReportedAndLeftAlone) {
  std::filesystem::create_directory(file_);  // a directory where the store file should be
  EXPECT_EQ(Load(1), Lines{" "});
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{std::string(messages::kStoreFileUnreadable)});
  boxes_.clear();
  EXPECT_FALSE(SaveText(*Collection({"x"}), 1, texts_.get(), file_, "t", reporter_).ok());
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{std::string(messages::kNotSaved)});
  EXPECT_EQ(RowOf(1), "");
  EXPECT_TRUE(std::filesystem::is_directory(file_));
}

TEST_F(TextStoreTest, TheStoreFileIsFoundUnderAnotherLetterCase) {
  Save({"one"}, 1);
  std::filesystem::rename(file_, dir_.File("TEXTS.RES"));
  EXPECT_EQ(Load(1), Lines{"one"});
  Save({"two"}, 2);
  // On a file system that tells letter case apart, a second file under the lower-case name would
  // split the texts between two stores.
  EXPECT_FALSE(std::filesystem::exists(file_));
  EXPECT_EQ(Load(2), Lines{"two"});
}

// A length byte cannot hold 256, so the whole text is refused, including the line that would fit.
// A line of 255 bytes is the longest that goes through.
TEST_P(StoreOnEachEngine, LinesTooLongToStoreAreRefusedAndNothingIsWritten) {
  const streams::Status status =
      SaveText(Lines{"fine", std::string(256, 'x')}, 1, texts_.get(), file_, "t", reporter_);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{std::string(messages::kNotSaved)});
  EXPECT_EQ(RowOf(1), "");
  EXPECT_TRUE(
      SaveText(Lines{"fine", std::string(255, 'x')}, 1, texts_.get(), file_, "t", reporter_).ok());
  EXPECT_EQ(Load(1), (Lines{"fine", std::string(255, 'x')}));
}

// Both stores use article number 1; only the cursor and the path passed in decide which text is
// meant.
TEST_P(StoreOnEachEngine, PrivateAdditionsUseTheirOwnIndexAndStoreFile) {
  std::unique_ptr<tables::Cursor> privtexts = station_.OpenCursor("privtexts");
  const std::string private_file = dir_.File("private.res");
  ASSERT_TRUE(
      SaveText(*Collection({"my note"}), 1, privtexts.get(), private_file, "t", reporter_).ok());
  EXPECT_EQ(LoadText(1, privtexts.get(), private_file, reporter_), Lines{"my note"});
  EXPECT_EQ(Load(1), Lines{" "}) << "texts.res knows nothing of it";
  EXPECT_EQ(SqlValue("SELECT count(*) FROM privtexts"), "1");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TextStoreTest, WithoutItsIndexTableAPrivateAdditionIsOneBlankLineAndCannotBeStored) {
  const std::string private_file = dir_.File("private.res");
  EXPECT_EQ(LoadText(1, nullptr, private_file, reporter_), Lines{" "});
  EXPECT_FALSE(SaveText(*Collection({"note"}), 1, nullptr, private_file, "t", reporter_).ok());
  EXPECT_EQ(boxes_.notices, std::vector<std::string>(2, std::string(messages::kNoIndex)));
  // A load normally creates a missing store file, so its absence shows that the null cursor is
  // dealt with before the file is opened.
  EXPECT_FALSE(std::filesystem::exists(private_file));
}

// A store file that the database keeps: "privtexts" indexes one in memory while "texts" indexes
// the directory's file, and the same saves must leave the same bytes and rows in both.
TEST_F(TextStoreTest, AStoreFileTheDatabaseKeepsGetsTheSameBytesAndRowsAsAFile) {
  std::unique_ptr<tables::Cursor> privtexts = station_.OpenCursor("privtexts");
  auto memory = std::make_shared<testing::MemoryBytes>();
  // Each call builds a new TextStore over the same shared bytes, so nothing can be carried from
  // one save to the next except through the bytes and the rows.
  const auto in_memory = [&] {
    return std::make_unique<TextStore>(
        *privtexts,
        StoreFile::Over(std::make_unique<testing::MemoryStoredFile>("private.res", memory),
                        StoreFile::Mode::kReadWrite),
        reporter_);
  };
  // The four saves cover each kind of placement: articles 1 and 2 go to the end, article 1
  // outgrows its 64 spare bytes and moves to 162, and article 3 then takes the freed 78 bytes at
  // 0.
  const std::pair<ArticleNo, Lines> saves[] = {
      {1, {"first"}}, {2, {"second", "text"}}, {1, {std::string(100, 'g')}}, {3, {"x"}}};
  for (const auto& [article, lines] : saves) {
    Save(lines, article);
    ASSERT_TRUE(in_memory()->Save(*Collection(lines), article, "title").ok());
  }
  EXPECT_EQ(memory->bytes, ReadFileBytes(file_));
  EXPECT_EQ(SqlValue("SELECT group_concat(ArticleNo || ':' || Offset || ',' || Size || ',' || Room)"
                     " FROM privtexts"),
            SqlValue("SELECT group_concat(ArticleNo || ':' || Offset || ',' || Size || ',' || Room)"
                     " FROM texts"));
  EXPECT_GE(memory->syncs, 4) << "each record is made durable before its row moves";
  TextStore::Loaded loaded = in_memory()->Load(1);
  ASSERT_EQ(loaded.outcome, TextStore::LoadOutcome::kLoaded);
  EXPECT_EQ(LinesOf(*loaded.object), Lines{std::string(100, 'g')});
  EXPECT_TRUE(boxes_.empty());

  // A write the database refuses leaves the row and the bytes as they were.
  const std::string before = memory->bytes;
  const std::string rows = SqlValue("SELECT group_concat(Offset || ',' || Size) FROM privtexts");
  // From here on each WriteAt fails with kIoError, so both the moved text and the new article stop
  // before their rows are touched.
  memory->writes_left = 0;
  EXPECT_FALSE(in_memory()->Save(*Collection({std::string(200, 'n')}), 2, "title").ok());
  EXPECT_FALSE(in_memory()->Save(*Collection({"new"}), 4, "title").ok());
  EXPECT_EQ(boxes_.notices, std::vector<std::string>(2, std::string(messages::kNotSaved)));
  EXPECT_EQ(memory->bytes, before);
  EXPECT_EQ(SqlValue("SELECT group_concat(Offset || ',' || Size) FROM privtexts"), rows);

  // Opened for reading, it takes no write, and a row past its end is a damaged text.
  memory->writes_left = -1;
  boxes_.clear();
  TextStore reading(*privtexts,
                    StoreFile::Over(std::make_unique<testing::MemoryStoredFile>("p", memory),
                                    StoreFile::Mode::kRead),
                    reporter_);
  EXPECT_FALSE(reading.Save(*Collection({"no"}), 5, "title").ok());
  EXPECT_EQ(memory->bytes, before);
  // The store holds 335 bytes, so the 10-byte record of article 3 would now run from 331 to 341,
  // past the end.
  Sql("UPDATE privtexts SET Offset = " + std::to_string(before.size() - 4) +
      " WHERE ArticleNo = 3");
  EXPECT_EQ(reading.Load(3).outcome, TextStore::LoadOutcome::kDamaged);
  // Only the last notice is checked, because the refused save above may have left one of its own.
  EXPECT_EQ(boxes_.notices.back(), DamagedTextMessage(3));
}

class TextStoreNetworkTest : public TextStoreTest {
 protected:
  void SetUp() override {
    // Calls the outermost SetUp directly and passes over TextStoreTest's, because
    // OpenNetworkStations closes station_, on which that one would open its cursor. The inherited
    // texts_ becomes the cursor of "boris", so Save() and Load() act as him while "anna" holds the
    // locks.
    testing::StoreDatabaseTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenNetworkStations());
    anna_texts_ = anna_.OpenCursor("texts");
    texts_ = boris_.OpenCursor("texts");
    file_ = dir_.File("texts.res");
  }
  std::unique_ptr<tables::Cursor> anna_texts_;
};
class StationsOnEachEngine : public testing::OnEachEngine<TextStoreNetworkTest> {};
VANTARO_ON_EACH_ENGINE(StationsOnEachEngine);

TEST_P(StationsOnEachEngine, ARowLockedByAnotherUserIsRefusedAndNamesThatUser) {
  Save({"text"}, 1);
  // The article number goes into the record buffer as the key, and Search puts the cursor on that
  // row, which is the one LockRecord then locks.
  anna_texts_->record().Clear();
  ASSERT_EQ(anna_texts_->record().PutInt32(1, 1), tables::code::kOk);
  ASSERT_EQ(anna_texts_->Search(0, 1), tables::code::kOk);
  std::uint16_t handle = 0;
  ASSERT_EQ(anna_texts_->LockRecord(&handle), tables::code::kOk);

  // No value, not a blank line: a caller that took a locked article for an empty one could save
  // over its text.
  EXPECT_EQ(Load(1), std::nullopt);
  EXPECT_EQ(boxes_.notices, std::vector<std::string>{"anna"});
  ASSERT_EQ(anna_texts_->UnlockRecord(handle), tables::code::kOk);
  EXPECT_EQ(Load(1), Lines{"text"});
}

TEST_P(StationsOnEachEngine, SavingWhileAnotherStationLocksTheIndexStoresNothing) {
  Save({"text"}, 1);
  const std::string before = StoreBytes("texts.res");
  ASSERT_EQ(anna_texts_->LockTable(1), tables::code::kOk);
  EXPECT_FALSE(SaveText(*Collection({"other"}), 1, texts_.get(), file_, "t", reporter_).ok());
  // The table lock is reported as a warning, whereas the locked row above gave a notice with the
  // user's name.
  EXPECT_EQ(boxes_.warnings, std::vector<std::string>{"\x03Locked by other user"});
  EXPECT_EQ(StoreBytes("texts.res"), before);
  ASSERT_EQ(anna_texts_->UnlockTable(1), tables::code::kOk);
  Save({"other"}, 1);
  // Read through the other station's cursor, so the new row has to be visible beyond the station
  // that wrote it.
  EXPECT_EQ(LoadText(1, anna_texts_.get(), file_, reporter_), Lines{"other"});
}

}  // namespace
}  // namespace model
