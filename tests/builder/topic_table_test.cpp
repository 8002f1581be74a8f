// The topic files as the builder reads, edits and writes them.
#include "builder/topic_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/topic_files.h"
#include "platform/streams/cp866.h"
#include "platform/streams/string_collection.h"
#include "tests/tables/test_support.h"

namespace builder {
namespace {

using namespace streams::literals;
using tables::testing::ReadFileBytes;

// Keeps the topic files in a temporary directory and builds them byte by byte, so that reading can
// be tested apart from the table's own writing.
class TopicTableTest : public ::testing::Test {
 protected:
  // Reading finds the class of a stored object by its type number, so the string collection must
  // be registered before the first Read.
  TopicTableTest() {
    (void)registry_.Register<streams::StringCollection>(streams::StringCollection::kTypeId,
                                                        "string collection");
  }
  // The ASSERT ends only this helper, not the test that called it.
  void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(ReplaceFile(dir_.File(name), bytes).ok());
  }
  TopicTable Read() {
    TopicTable table;
    const streams::Status status = TopicTable::Read(dir_.path(), registry_, &table);
    EXPECT_TRUE(status.ok()) << status.ToString();
    return table;
  }
  // A string collection file: limit = count, delta 8.
  static std::string Collection(const std::vector<std::string>& entries) {
    // Four 16-bit numbers, low byte first: type, count, limit and delta. Each entry follows as a
    // length byte and its characters, and one zero byte closes the file. {"a"} gives 33 00 01 00
    // 01 00 08 00 01 61 00. Count and lengths are written as single bytes, so the helper suits
    // short lists and texts only.
    std::string bytes = {0x33,
                         0x00,
                         static_cast<char>(entries.size()),
                         0x00,
                         static_cast<char>(entries.size()),
                         0x00,
                         0x08,
                         0x00};
    for (const std::string& entry : entries) bytes += static_cast<char>(entry.size()) + entry;
    return bytes + '\0';
  }

  tables::testing::TempDir dir_;
  streams::TypeRegistry registry_;
};

TEST_F(TopicTableTest, MissingEmptyAndNoObjectFilesAreNoTopicsButDamagedOnesAreNotEdited) {
  EXPECT_EQ(Read().size(), 0);
  Write("NameCol.col", "");
  // The length is given because the string constructor would otherwise stop at the first zero
  // byte. A type number of 0 means that no object is stored, which reads as no topics.
  Write("FileCol.col", std::string("\0\0", 2));
  EXPECT_EQ(Read().size(), 0);

  // The first case keeps 12 bytes: 8 of the header and 4 for "one" with its length. The count
  // still promises a second entry. The last case announces 9 characters where 2 follow.
  struct Case {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"cut short", Collection({"one", "two"}).substr(0, 12)},
      {"another type", std::string("\x34\x00\x00\x00", 4)},
      {"a length past the end", std::string("\x33\x00\x01\x00\x01\x00\x08\x00\x09"
                                            "ab",
                                            11)},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.what);
    Write("NameCol.col", c.bytes);
    TopicTable table;
    // A damaged file must be an error and not an empty table, since writing an empty table back
    // would wipe out the topics.
    EXPECT_FALSE(TopicTable::Read(dir_.path(), registry_, &table).ok());
  }
}

// Entry n of both files describes topic n, so a missing entry at the end of the shorter file
// counts as an empty string.
TEST_F(TopicTableTest, FilesOfUnequalLengthsReadAsTheLongerWithEmptyEntries) {
  Write("NameCol.col", Collection({"~A~lpha", "~B~eta", "~G~amma"}));
  Write("FileCol.col", Collection({"a"}));
  const TopicTable table = Read();
  EXPECT_EQ(table.size(), 3);
  EXPECT_EQ(table.Numbers(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(table.FileString(2), "");
  EXPECT_EQ(table.Name(1), "Beta");
  // The search ignores letter case, the blanks around the name and the tildes in the stored text;
  // an unknown name gives -1.
  EXPECT_EQ(table.FindByName("beta"), 1);
  EXPECT_EQ(table.FindByName(" GAMMA "), 2);
  EXPECT_EQ(table.FindByName("Delta"), -1);
}

// Starts with topics 0 and 2 around an empty entry 1, which counts as free.
TEST_F(TopicTableTest, AddingTakesAFreeNumberAndANameNoOtherTopicHas) {
  Write("NameCol.col", Collection({"~A~lpha", "", std::string("~Т~ема"_cp)}));
  Write("FileCol.col", Collection({"a", "", "t"}));
  TopicTable table = Read();
  EXPECT_EQ(table.FreeNumber(), 1);
  struct Case {
    int n;
    std::string name;
    const char* refused;  // part of the message, UTF-8; empty when added
  } cases[] = {
      {0, "Other", "уже занят темой"},
      {-1, "Other", "от 0 до 10000"},
      {10001, "Other", "от 0 до 10000"},
      {1, "  ", "Введите название"},
      {1, "~~", "Введите название"},
      {1, std::string(61, 'x'), "длиннее 60"},
      {1, std::string("ТЕМА"_cp), "уже есть: номер 2"},
      {1, " Beta ", ""},
      {5, "Far ~o~ff", ""},
  };
  // All the cases work on the same table, and the last two change it. A refused case must leave
  // the table alone, or the later numbers and names would no longer be free.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::string message = table.Add(c.n, c.name, "f");
    // An empty expected text is found in any message, so this check says nothing about the
    // accepted cases; the one below decides them.
    EXPECT_NE(streams::Cp866ToUtf8(message).find(c.refused), std::string::npos)
        << streams::Cp866ToUtf8(message);
    EXPECT_EQ(message.empty(), std::string(c.refused).empty());
  }
  // The blanks around the typed name are gone and a hot key has been added.
  EXPECT_EQ(table.MenuText(1), "~B~eta");
  EXPECT_EQ(table.MenuText(5), "Far ~o~ff");  // its own hot key stays
  // The size is the highest number plus one, not the count of topics: 5 is the last, while 3 and 4
  // are gaps.
  EXPECT_EQ(table.size(), 6);
  EXPECT_FALSE(table.Exists(4));
  EXPECT_EQ(table.FreeNumber(), 3);

  ASSERT_TRUE(table.Write(dir_.path()).ok());
  // What the program reads: entry n of both files, the gap empty.
  EXPECT_EQ(model::TopicEntry(5, dir_.path(), registry_)->name, "Far off");
  EXPECT_EQ(model::TopicEntry(5, dir_.path(), registry_)->file, "f");
  EXPECT_EQ(model::TopicEntry(4, dir_.path(), registry_)->name, "");
  // Number 6 lies past the end and has no entry at all, whereas the gap at 4 has an entry with an
  // empty name.
  EXPECT_FALSE(model::TopicEntry(6, dir_.path(), registry_).has_value());
  // The new contents are first written beside the file; a successful write leaves no such file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("NameCol.col.new")));
}

TEST_F(TopicTableTest, RemovingEmptiesTheEntriesAndDropsAnEmptyTail) {
  Write("NameCol.col", Collection({"~A~", "~B~", "", "~D~"}));
  Write("FileCol.col", Collection({"a", "b", "", "d"}));
  TopicTable table = Read();
  EXPECT_EQ(table.Remove(1), "");
  // Topic 3 still follows, so entry 1 stays as an empty place and the later numbers do not shift.
  EXPECT_EQ(table.size(), 4);
  EXPECT_EQ(table.Remove(3), "");
  EXPECT_EQ(table.size(), 1);  // 3, then the empty 2 and 1 before it
  // Removing a number that is no longer there gives a message instead of passing silently.
  EXPECT_NE(table.Remove(3), "");
  EXPECT_EQ(table.Rename(0, "Renamed"), "");
  ASSERT_TRUE(table.Write(dir_.path()).ok());
  // The count is now 1, but the limit keeps the 4 read from the old file. The text "~R~enamed" has
  // 9 characters, so the file takes 8 + 1 + 9 + 1 = 19 bytes.
  EXPECT_EQ(ReadFileBytes(dir_.File("NameCol.col")),
            std::string("\x33\x00\x01\x00\x04\x00\x08\x00\x09~R~enamed\x00", 19));
  // The literal is split after the length byte because "a" is a hexadecimal digit and would be
  // taken into the escape before it.
  EXPECT_EQ(ReadFileBytes(dir_.File("FileCol.col")),
            std::string("\x33\x00\x01\x00\x04\x00\x08\x00\x01"
                        "a\x00",
                        11));
}

TEST_F(TopicTableTest, AFileThatCannotBeReplacedStaysAsItWas) {
  Write("NameCol.col", Collection({"~A~"}));
  // The bytes are saved before the attempt, so that the comparison at the end does not depend on
  // how a collection is laid out.
  const std::string before = ReadFileBytes(dir_.File("NameCol.col"));
  // Something else stands where the new file would be written.
  std::filesystem::create_directory(dir_.File("NameCol.col.new"));
  TopicTable table = Read();
  // The table must differ from the file, or an overwritten file could not be told from an
  // untouched one.
  ASSERT_EQ(table.Add(1, "B", "b"), "");
  EXPECT_FALSE(table.Write(dir_.path()).ok());
  EXPECT_EQ(ReadFileBytes(dir_.File("NameCol.col")), before);
}

}  // namespace
}  // namespace builder
