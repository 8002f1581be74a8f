/*
 * Checks how string lists are read from files in a topic directory, and how two of them,
 * FileCol.col and NameCol.col, are joined by index into one topic entry. Tests put bytes into a
 * scratch directory, read them through a registry that the fixture fills first, and compare the
 * resulting list. A file that is missing, damaged or of another type must give a new empty list
 * rather than an error.
 */
#include "model/topic_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/card_record.h"
#include "platform/streams/collection_types.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "tests/common/scratch_dir.h"

namespace model {
namespace {

using namespace streams::literals;
using test_support::ReadFileBytes;
using test_support::ScratchDir;
using test_support::WriteFileBytes;

// Type 51, count, limit and delta take two bytes each, then come a length byte, three characters
// and the duplicates byte: 8 + 1 + 3 + 1 = 13. Tests below patch bytes by these offsets.
const std::string kOneEntry = ReadFileBytes(VANTARO_TEST_DATA "/cards/filecol-one-entry.col");

std::string StringListFile(std::initializer_list<std::string_view> entries) {
  streams::StringCollection list(static_cast<int>(entries.size()), 8);
  for (std::string_view entry : entries) list.AppendLoaded(std::string(entry));
  streams::MemoryStream out;
  out.WriteObject(list);
  return std::string(out.data());
}

class TopicFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_TRUE(streams::RegisterCollectionTypes(registry_).ok());
    // Lets a stored card be recognised, so the wrong-type case below differs from the unregistered
    // one.
    ASSERT_TRUE(RegisterCardRecord(registry_).ok());
  }

  std::unique_ptr<streams::StringCollection> Read(std::string_view name) {
    return ReadCollectionFile(name, dir_.path(), registry_);
  }

  // The sample file has delta 8 as well, so size and limit 0 instead of 1 are what tell a new list
  // from a loaded one.
  void ExpectEmptyNewList(const streams::StringCollection& list) {
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.limit(), 0);
    EXPECT_EQ(list.delta(), 8);
  }

  ScratchDir dir_;
  streams::TypeRegistry registry_;
};

TEST_F(TopicFilesTest, ReadsTheThirteenByteExample) {
  ASSERT_EQ(kOneEntry.size(), 13u);
  WriteFileBytes(dir_ / "FileCol.col", kOneEntry);
  const auto list = Read("FileCol.col");
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->At(0), "a:\\");
  EXPECT_EQ(list->limit(), 1);
  EXPECT_EQ(list->delta(), 8);
  EXPECT_FALSE(list->duplicates());
}

TEST_F(TopicFilesTest, KeepsStoredOrderAndReadsAbsentEntriesAsEmpty) {
  WriteFileBytes(dir_ / "NameCol.col", ReadFileBytes(VANTARO_TEST_DATA "/cards/strcol.col"));
  const auto list = Read("NameCol.col");
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ(list->At(0), "");
  EXPECT_EQ(list->At(1), "a:\\");
  EXPECT_EQ(list->At(2), "b:\\work\\");
  EXPECT_EQ(list->At(3), "c:\\dos\\");
}

TEST_F(TopicFilesTest, MissingFileIsCreatedEmpty) {
  const auto list = Read("FileCol.col");
  ExpectEmptyNewList(*list);
  ASSERT_TRUE(std::filesystem::exists(dir_ / "FileCol.col"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "FileCol.col"), 0u);
  // Read again: an empty file holds no object.
  ExpectEmptyNewList(*Read("FileCol.col"));
}

TEST_F(TopicFilesTest, FindsTheFileUnderAnotherLetterCase) {
  WriteFileBytes(dir_ / "FILECOL.COL", kOneEntry);
  EXPECT_EQ(Read("FileCol.col")->size(), 1u);
  // No second, empty file may appear under the requested spelling. This needs a file system that
  // tells letter case apart.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "FileCol.col"));
}

TEST_F(TopicFilesTest, FilesWithoutAStringListGiveAnEmptyList) {
  streams::MemoryStream card;
  card.WriteObject(*CardRecord::Create(1, 1));
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The explicit length 2 keeps the zero bytes, which would otherwise end the literal at once. Ids
  // are little-endian: 39 30 is 12345.
  const Case cases[] = {
      {"type id 0", std::string("\x00\x00", 2)},
      {"type id 0 with bytes after it", std::string("\x00\x00", 2) + kOneEntry},
      {"an unregistered type", "\x39\x30" + kOneEntry.substr(2)},
      {"a registered type that is no string list", std::string(card.data())},
      {"one byte", "\x33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_ / "FileCol.col", c.bytes);
    ExpectEmptyNewList(*Read("FileCol.col"));
  }
}

TEST_F(TopicFilesTest, DamagedFilesGiveAnEmptyList) {
  // Cuts the file at each length from the bare type id up to 12, where just the duplicates byte is
  // missing.
  for (std::size_t length = 2; length < kOneEntry.size(); ++length) {
    SCOPED_TRACE(length);
    WriteFileBytes(dir_ / "FileCol.col", kOneEntry.substr(0, length));
    ExpectEmptyNewList(*Read("FileCol.col"));
  }
  std::string bad_count = kOneEntry;
  bad_count[2] = '\x7F';  // 127 entries in 5 bytes
  WriteFileBytes(dir_ / "FileCol.col", bad_count);
  ExpectEmptyNewList(*Read("FileCol.col"));
  std::string bad_length = kOneEntry;
  // Offset 8 is the length byte: it now claims 240 characters where four bytes remain.
  bad_length[8] = '\xF0';  // an entry longer than the file
  WriteFileBytes(dir_ / "FileCol.col", bad_length);
  ExpectEmptyNewList(*Read("FileCol.col"));
}

TEST_F(TopicFilesTest, LongNamesAreCutTo79Characters) {
  const std::string name(90, 'n');
  // If the name were not cut, the read would miss this file and return a new list of size 0.
  WriteFileBytes(dir_ / name.substr(0, 79), kOneEntry);
  EXPECT_EQ(Read(name)->size(), 1u);
}

TEST_F(TopicFilesTest, TopicEntryTakesBothFilesAndStripsTheTildes) {
  WriteFileBytes(dir_ / "FileCol.col", StringListFile({"a:\\", "b:\\"}));
  WriteFileBytes(dir_ / "NameCol.col", StringListFile({"~Ф~изика"_cp, "Хи~м~ия"_cp}));
  struct Case {
    int n;
    bool found;
    std::string file;
    std::string name;
  };
  const Case cases[] = {
      {0, true, "a:\\", std::string("Физика"_cp)},
      {1, true, "b:\\", std::string("Химия"_cp)},
      {2, false, "", ""},
      {-1, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const auto entry = TopicEntry(c.n, dir_.path(), registry_);
    ASSERT_EQ(entry.has_value(), c.found);
    if (!entry) continue;
    EXPECT_EQ(entry->file, c.file);
    EXPECT_EQ(entry->name, c.name);
  }
}

TEST_F(TopicFilesTest, TopicEntryWithoutNameFileFindsNothingAndLeavesItEmpty) {
  WriteFileBytes(dir_ / "FileCol.col", kOneEntry);
  // Index 0 exists in the file list but not in the name list, and an entry needs both.
  EXPECT_FALSE(TopicEntry(0, dir_.path(), registry_));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "NameCol.col"), 0u);
}

TEST(StripTildes, RemovesEveryTilde) {
  EXPECT_EQ(StripTildes("~F~ile"), "File");
  EXPECT_EQ(StripTildes("~~"), "");
  EXPECT_EQ(StripTildes("plain"), "plain");
}

}  // namespace
}  // namespace model
