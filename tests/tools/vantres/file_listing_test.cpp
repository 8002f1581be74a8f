/*
 * Runs the listing and the string printing on real files and compares the printed text and the
 * status. Inputs are stored fixtures or images assembled byte by byte and written to a scratch
 * directory. Two kinds of file are covered: resource files, whose records are found by key, and
 * collection files, which hold a single object and have no keys. Tests on damaged input also
 * demand empty output, so a failure must be noticed before the first line is printed.
 */
#include "tools/vantres/file_listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/streams/cp866.h"
#include "tests/tools/vantres/test_files.h"

namespace vantres {
namespace {

using namespace streams::literals;
using testing::ClassicImage;
using testing::ClassicResource;
using testing::Fixture;
using testing::FixturePath;
using testing::PString;
using testing::ScratchDir;
using testing::U16;

struct Output {
  std::string text;
  streams::Status status;
};

// The call has a statement of its own because a braced list is evaluated from left to right:
// placed inside the return, it would run after out.str() had already been read, and the text would
// be empty.
Output List(const std::string& path) {
  std::ostringstream out;
  streams::Status status = ListFile(path, out);
  return {out.str(), status};
}

Output Strings(const std::string& path, const std::string* key = nullptr) {
  std::ostringstream out;
  streams::Status status = PrintStrings(path, key, out);
  return {out.str(), status};
}

// A string list record of numbered texts in one index record per run, as the classic maker
// stores it.
std::string StringListRecord(const std::vector<std::pair<int, std::string>>& texts) {
  std::string block, index;
  // Starting at -2 makes the first text open a record whatever its number, as even number 0 does
  // not equal -2 + 1.
  int records = 0, previous = -2, in_record = 0;
  std::size_t count_at = 0;
  for (const auto& [number, text] : texts) {
    // A gap in the numbers or a full record of 16 starts a new one. For 101 "a", 102 "bc", 300 "d"
    // the records are (101, 2 texts, offset 0) and (300, 1 text, offset 5), as "a" and "bc" take 2
    // + 3 bytes with their length bytes.
    if (number != previous + 1 || in_record == 16) {
      index += U16(number) + U16(0) + U16(static_cast<unsigned>(block.size()));
      // An index record is three 16-bit numbers, so its count begins 4 bytes before the end. It is
      // written as 0 first and overwritten as each text joins the record.
      count_at = index.size() - 4;
      ++records;
      in_record = 0;
    }
    ++in_record;
    index.replace(count_at, 2, U16(in_record));
    block += PString(text);
    previous = number;
  }
  return U16(52) + U16(static_cast<unsigned>(block.size())) + block + U16(records) + index;
}

TEST(Inspect, ListsEveryKeyOfAClassicFileWithTypeAndSize) {
  // The image stands after another "FB" block and holds a replaced record (see classic.txt).
  const Output list = List(FixturePath("classic.stl"));
  ASSERT_TRUE(list.status.ok()) << list.status.ToString();
  // The columns are key, type id and record size. The 134 bytes are 6 for id, block size and
  // record count, 110 for seven texts with their length bytes, and 18 for three index records. The
  // 21 bytes are an 8-byte header, texts of 3, 6 and 0 bytes with a length byte each, and the
  // duplicates flag.
  EXPECT_EQ(list.text, "Menu\t40\t41\nStrings\t52\t134\nПути\t51\t21\n");
}

TEST(Inspect, PrintsTheStringListWithNumbersAndExactTexts) {
  const Output strings = Strings(FixturePath("classic.stl"));
  ASSERT_TRUE(strings.status.ok()) << strings.status.ToString();
  EXPECT_EQ(strings.text,
            "101\tПодождите...\n"
            "102\t\x03Справочник\n"
            "103\tПуть \"C:\\\" не найден\n"
            "206\tНет статей с таким контекстом.\n"
            "215\tКопировать?\n"
            "216\tПереместить?\n"
            "217\tDelete?\n");
}

TEST(Inspect, PrintsStringCollectionsByIndexFromZero) {
  const std::string key("Пути"_cp);
  Output strings = Strings(FixturePath("classic.stl"), &key);
  ASSERT_TRUE(strings.status.ok()) << strings.status.ToString();
  EXPECT_EQ(strings.text, "0\ta:\\\n1\tДиск C\n2\t\n");

  strings = Strings(FixturePath("strcol.col"));
  ASSERT_TRUE(strings.status.ok()) << strings.status.ToString();
  EXPECT_EQ(strings.text, "0\t\n1\ta:\\\n2\tb:\\work\\\n3\tc:\\dos\\\n");
}

TEST(Inspect, ReadsAStringListStoredAsACollectionFile) {
  const Output list = List(FixturePath("str-list-maker20.obj"));
  // A collection file has no key to show, so its line is the type id alone.
  EXPECT_EQ(list.text, "52\n");
  const Output strings = Strings(FixturePath("str-list-maker20.obj"));
  ASSERT_TRUE(strings.status.ok()) << strings.status.ToString();
  std::string expected;
  for (int n = 1; n <= 20; ++n) expected += std::to_string(n) + "\tk" + std::to_string(n) + "\n";
  EXPECT_EQ(strings.text, expected);
}

TEST(Inspect, PrintsANumberTwoRecordsCoverOnceWithTheTextALookupFinds) {
  ScratchDir dir;
  // Numbers out of order as a careless writer may put them: 5, 1, 2, then 2 again.
  const std::string record = U16(52) + U16(8) + PString("e") + PString("a") + PString("b") +
                             PString("z") + U16(3) + U16(5) + U16(1) + U16(0) + U16(1) + U16(2) +
                             U16(2) + U16(2) + U16(1) + U16(6);
  testing::WriteFile(dir / "r.stl", ClassicImage({{"Strings", record}}));
  const Output strings = Strings((dir / "r.stl").string());
  ASSERT_TRUE(strings.status.ok()) << strings.status.ToString();
  // The block holds e, a, b, z at offsets 0, 2, 4 and 6. Number 2 is covered by the record (1, 2
  // texts, offset 2), which gives "b", and by (2, 1 text, offset 6), which gives "z". The earlier
  // record wins, and the lines come out by number, not in stored order.
  EXPECT_EQ(strings.text, "1\ta\n2\tb\n5\te\n");
}

TEST(Inspect, TellsCollectionFilesWithoutAnObjectOrOfAnotherType) {
  ScratchDir dir;
  struct Case {
    std::string_view what;
    std::string bytes;
    bool list_ok;
    std::string_view list;
    bool strings_ok;
  };
  // Listing depends on the 2-byte type id alone, so a menu bar of zeros and a truncated collection
  // still list. Printing strings has to load the object and fails on both. Id 0 means there is no
  // object, which counts as success with nothing to print.
  const Case cases[] = {
      {"type id 0: no object", std::string("\x00\x00", 2), true, "0\n", true},
      {"an empty file", "", false, "", false},
      {"one byte", std::string("\x33", 1), false, "", false},
      {"a menu bar", U16(40) + std::string(30, '\0'), true, "40\n", false},
      {"a string collection cut short", Fixture("strcol.col").substr(0, 20), true, "51\n", false},
  };
  for (const Case& c : cases) {
    const std::string path = (dir / "t.col").string();
    testing::WriteFile(path, c.bytes);
    const Output list = List(path);
    EXPECT_EQ(list.status.ok(), c.list_ok) << c.what << ": " << list.status.ToString();
    EXPECT_EQ(list.text, c.list) << c.what;
    const Output strings = Strings(path);
    EXPECT_EQ(strings.status.ok(), c.strings_ok) << c.what << ": " << strings.status.ToString();
    EXPECT_EQ(strings.text, "") << c.what;
  }
}

TEST(Inspect, NamesAMissingKeyAndRefusesAKeyForACollectionFile) {
  const std::string key("Меню"_cp);
  const Output missing = Strings(FixturePath("classic.stl"), &key);
  EXPECT_EQ(missing.status.code(), streams::StatusCode::kNotFound);
  // The key is passed in code page 866, but the message shows it in UTF-8.
  EXPECT_EQ(missing.status.message(), "no resource \"Меню\" in the file");

  const std::string menu = "Menu";
  const Output wrong = Strings(FixturePath("classic.stl"), &menu);
  EXPECT_EQ(wrong.status.code(), streams::StatusCode::kWrongType);

  const Output keyed = Strings(FixturePath("strcol.col"), &menu);
  EXPECT_EQ(keyed.status.code(), streams::StatusCode::kInvalidArgument);
}

TEST(Inspect, FailsOnEveryDamagedResourceImageWithoutPrinting) {
  const std::string good =
      ClassicImage({{"Strings", StringListRecord({{101, "a"}, {102, "bc"}, {300, "d"}})},
                    {"Names", Fixture("strcol.col")}});
  ScratchDir dir;
  const std::string path = (dir / "d.stl").string();
  testing::WriteFile(path, good);
  ASSERT_TRUE(List(path).status.ok());
  ASSERT_EQ(Strings(path).text, "101\ta\n102\tbc\n300\td\n");

  struct Damage {
    std::string what;
    std::string bytes;
  };
  std::vector<Damage> damages;
  // Lengths 0 and 1 are left out here; the collection file cases above include them.
  for (std::size_t size = 2; size < good.size(); ++size) {
    damages.push_back({"cut to " + std::to_string(size), good.substr(0, size)});
  }
  auto patched = [&](std::size_t at, std::string_view bytes) {
    std::string copy = good;
    copy.replace(at, bytes.size(), bytes);
    return copy;
  };
  // Counts back from the end: an 8-byte trailer, then the index with 6 bytes of count, limit and
  // delta, two entries of position and size (8 bytes each), the keys "Strings" and "Names" with
  // length bytes (8 and 6), and 1 flag byte. The first entry therefore has its position at index +
  // 6, its size at + 10 and its key length at + 14.
  const std::size_t index = good.size() - 8 - (6 + 2 * 8 + 8 + 6 + 1);
  damages.push_back({"signature", patched(2, "XX")});
  damages.push_back({"trailer offset beyond the file", patched(4, testing::U32(5000))});
  damages.push_back({"index offset beyond the trailer", patched(8, testing::U32(4000))});
  damages.push_back({"trailer signature", patched(good.size() - 8, "FBXX")});
  damages.push_back({"index count above its entries", patched(index, U16(9))});
  damages.push_back({"entry position beyond the file", patched(index + 6, testing::U32(9999))});
  damages.push_back({"entry size beyond the file", patched(index + 10, testing::U32(9999))});
  damages.push_back({"key length beyond the index", patched(index + 14, "\xF0")});
  for (const Damage& d : damages) {
    testing::WriteFile(path, d.bytes);
    const Output list = List(path);
    EXPECT_FALSE(list.status.ok()) << d.what;
    EXPECT_EQ(list.text, "") << d.what;
    const Output strings = Strings(path);
    EXPECT_FALSE(strings.status.ok()) << d.what;
    EXPECT_EQ(strings.text, "") << d.what;
  }
}

TEST(Inspect, RefusesAStringListWhoseRecordsPointOutsideItsBlock) {
  ScratchDir dir;
  const std::string path = (dir / "s.stl").string();
  // One record of two strings at offset 2 in a block of 4 bytes: the second runs past it.
  const std::string record =
      U16(52) + U16(4) + PString("ab") + PString("") + U16(1) + U16(1) + U16(2) + U16(2);
  testing::WriteFile(path, ClassicImage({{"Strings", record}}));
  EXPECT_TRUE(List(path).status.ok());
  // Offset 2 falls on the letter b, whose value 98, taken as a length byte, reaches far beyond the
  // 4-byte block. Listing succeeds on the same file because it does not follow the index records.
  const Output strings = Strings(path);
  EXPECT_FALSE(strings.status.ok());
  EXPECT_EQ(strings.text, "");
}

}  // namespace
}  // namespace vantres
