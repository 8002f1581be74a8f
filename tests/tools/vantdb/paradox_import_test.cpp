// `vantdb import-paradox` on Paradox tables that pxlib's own writer makes as the tests run: every
// row comes over unchanged in meaning, fields are found by name, and every table the layouts
// cannot take (a missing table or field, a wrong type, a value that does not fit, a damaged or
// truncated file) gives a message that names it and leaves the target directory as it was.
#include "tools/vantdb/paradox_import.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "platform/streams/cp866.h"
#include "tables/lock_file.h"
#include "tests/tools/vantdb/paradox_fixture.h"
#include "tests/tools/vantdb/tool_support.h"
#include "tools/vantdb/px_document.h"

namespace vantdb {
namespace {

using namespace streams::literals;
using testing::Outcome;
using testing::PxCell;
using testing::PxColumn;
using testing::PxDate;
using testing::PxTable;
using testing::RunTool;
using testing::Sql;
using testing::SqlRows;
using testing::TempDir;

// A default-made variant holds its first alternative, the blank one.
const PxCell kBlank{};
// These helpers fix which alternative a cell holds. I(2) and N(2.0) are different cells, and the
// fixture refuses the first in a Number column and the second in a Long one.
PxCell I(std::int64_t n) { return PxCell{n}; }
PxCell N(double n) { return PxCell{n}; }
PxCell T(std::string_view bytes) { return PxCell{std::string(bytes)}; }
PxCell D(int year, int month, int day) { return PxCell{PxDate{year, month, day}}; }

// Spelled as the layouts are looked up; SourceFile makes the upper-case file names from them.
constexpr const char* kTableNames[] = {"carts", "texts", "infto", "filename", "numfile"};

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// tool is run on them.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Source tables of a small database, written as CARTS.DB ... into src_, imported into dst_.
class ParadoxImport : public ::testing::Test {
 protected:
  // Among the cards, a mark holding the byte 0xFF: the program's old way of storing a blank one.
  void SetUp() override {
    // Assigning fresh tables undoes whatever a case did to columns, key or code page, which lets
    // tests call SetUp again between cases.
    for (const char* name : kTableNames) tables_[name] = testing::StandardTable(name);
    // The rows are not in key order, one ArticleNo is negative and one date is a leap day. Tests
    // refer to these rows by index, so inserting one in the middle shifts their cases.
    tables_["carts"].rows = {
        {I(1), I(2), T("Алгебра"_cp), T("Учебник"_cp), kBlank, T("A"), kBlank, D(1999, 11, 15)},
        {I(1), I(-3), T("Отозванная карточка"_cp), kBlank, kBlank, kBlank, kBlank, kBlank},
        {I(2), I(7), T("Geometry"), kBlank, T("x"), T("\xFF"), T("Z"), D(2024, 2, 29)},
    };
    // The last row has nothing but its key, to show that the other fields may be blank.
    tables_["texts"].rows = {
        {I(2), I(0), I(120), I(184), T("Алгебра"_cp)},
        {I(7), I(184), I(50), I(114), T("Geometry")},
        {I(3), kBlank, kBlank, kBlank, kBlank},
    };
    tables_["infto"].rows = {{I(7), I(2), T("Алгебра"_cp)}};
    tables_["filename"].rows = {{T("algebra"), I(2)}, {T("geometry"), I(7)}};
    tables_["numfile"].rows = {{I(2), T("ALGEBRA.TXT")}, {I(7), kBlank}};
  }

  std::string SourceFile(const std::string& table) const {
    return src_.path() + "/" + Upper(table) + ".DB";
  }
  // Returns void because ASSERT_TRUE needs it. A failure ends only this helper; the calling test
  // goes on.
  void WriteTable(const std::string& table, const std::string& path) {
    std::string error;
    ASSERT_TRUE(testing::WriteParadoxTable(path, tables_[table], &error)) << error;
  }
  // Writes tables_ as it stands, so changes must come before the call. Files under other names in
  // src_ stay where they are.
  void WriteAll() {
    for (const char* name : kTableNames) WriteTable(name, SourceFile(name));
  }
  // Options go after the two directories. The outcome is returned unchecked, since many tests
  // expect a failure.
  Outcome Import(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"import-paradox", src_.path(), dst_.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTool(args);
  }
  // Reads the imported database; columns are parted by '|', rows end in a newline and a NULL
  // prints as NULL.
  std::string Rows(const char* sql) const { return SqlRows(dst_.Db(), sql); }
  // How messages about a table begin.
  std::string Where(const std::string& table) const {
    return table + " (" + SourceFile(table) + "): ";
  }
  // The tables as SetUp makes them, and an empty target, for the next case of a table.
  void Reset() {
    SetUp();
    EmptyTarget();
  }
  // An import refuses a directory that already has a database, so a case after a successful one
  // needs this. The directory is made again under the same path, which dst_ still owns.
  void EmptyTarget() {
    std::filesystem::remove_all(dst_.path());
    std::filesystem::create_directory(dst_.path());
  }
  // Nothing was left in the target directory: no database, no temporary files.
  bool TargetUntouched() const { return std::filesystem::is_empty(dst_.path()); }

  // What the next write puts on disk, by lower-case table name. Changing it does not touch files
  // already written.
  std::map<std::string, PxTable> tables_;
  TempDir src_, dst_;
};

TEST_F(ParadoxImport, BringsEveryRowOverWithCyrillicBlanksDatesAndWithdrawnCards) {
  WriteAll();
  const Outcome o = Import();
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // One unbroken string, so it also checks the order of the tables and the singular "1 record".
  EXPECT_NE(o.out.find("carts: 3 records read, 3 written\n"
                       "texts: 3 records read, 3 written\n"
                       "infto: 1 record read, 1 written\n"
                       "filename: 2 records read, 2 written\n"
                       "numfile: 2 records read, 2 written\n"),
            std::string::npos)
      << o.out;
  // The expected rows are sorted, so -3 comes before 2. The mark stored as 0xFF in card 7 must
  // read as NULL, like the true blanks beside it.
  EXPECT_EQ(Rows("SELECT * FROM carts ORDER BY Topic, ArticleNo"),
            "1|-3|Отозванная карточка|NULL|NULL|NULL|NULL|NULL\n"
            "1|2|Алгебра|Учебник|NULL|A|NULL|1999-11-15\n"
            "2|7|Geometry|NULL|x|NULL|Z|2024-02-29\n");
  EXPECT_EQ(Rows("SELECT * FROM texts ORDER BY ArticleNo"),
            "2|0|120|184|Алгебра\n3|NULL|NULL|NULL|NULL\n7|184|50|114|Geometry\n");
  EXPECT_EQ(Rows("SELECT * FROM infto"), "7|2|Алгебра\n");
  EXPECT_EQ(Rows("SELECT * FROM filename ORDER BY FileName"), "algebra|2\ngeometry|7\n");
  EXPECT_EQ(Rows("SELECT * FROM numfile ORDER BY ArticleNo"), "2|ALGEBRA.TXT\n7|NULL\n");
  // Stored as the engine stores them: integers as integers, dates as text.
  EXPECT_EQ(Rows("SELECT DISTINCT typeof(Topic), typeof(ArticleNo) FROM carts"),
            "integer|integer\n");
  // The tool's own schema check must accept what the import made.
  const Outcome checked = RunTool({"check", dst_.path()});
  EXPECT_EQ(checked.code, 0) << checked.err;
  EXPECT_EQ(checked.out, dst_.Db() + ": ok\n");
  // Only the database is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dst_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ParadoxImport, FindsFilesAndFieldsWithoutRegardToCaseOrOrder) {
  // Reversing the columns and each row alike keeps every value under its own field name.
  PxTable& carts = tables_["carts"];
  // Fields in reverse order under other spellings, rows to match.
  std::reverse(carts.columns.begin(), carts.columns.end());
  for (PxColumn& column : carts.columns) column.name = Upper(column.name);
  // After the reversal Date is column 0. It goes in lower case while the rest are in upper case,
  // so neither spelling matches the layout's.
  carts.columns[0].name = "date";
  for (auto& row : carts.rows) std::reverse(row.begin(), row.end());
  // Paradox keys are the leading fields, and after the reversal those are no longer Topic and
  // ArticleNo. The table is therefore written without a key.
  carts.key_fields = 0;
  WriteTable("carts", src_.path() + "/Carts.Db");
  WriteTable("texts", src_.path() + "/texts.db");
  for (const char* name : {"infto", "filename", "numfile"}) WriteTable(name, SourceFile(name));
  const Outcome o = Import();
  ASSERT_EQ(o.code, 0) << o.err;
  // The target keeps the layout's column order, so the row reads the same as from an unreversed
  // table.
  EXPECT_EQ(Rows("SELECT * FROM carts WHERE ArticleNo = 2"),
            "1|2|Алгебра|Учебник|NULL|A|NULL|1999-11-15\n");
  EXPECT_EQ(Rows("SELECT count(*) FROM texts"), "3\n");
}

TEST_F(ParadoxImport, NotesFieldsOfEveryTypeItDoesNotUseAndLeavesThemOut) {
  struct Extra {
    const char* name;
    int type;
    PxCell value;
  };
  // One field for each type UsualLength knows. The memo, binary, graphic, OLE and BCD ones are
  // blank because PutCell cannot write values of those types.
  const Extra extras[] = {
      {"Colour", pxfAlpha, T("красный"_cp)},
      {"Seen", pxfDate, D(2001, 1, 1)},
      {"Small", pxfShort, I(-4)},
      {"Large", pxfLong, I(100000)},
      {"Price", pxfCurrency, N(9.5)},
      {"Weight", pxfNumber, N(0.25)},
      {"Checked", pxfLogical, I(1)},
      {"Notes", pxfMemoBLOb, kBlank},
      {"Data", pxfBLOb, kBlank},
      {"Styled", pxfFmtMemoBLOb, kBlank},
      {"Object", pxfOLE, kBlank},
      {"Picture", pxfGraphic, kBlank},
      {"At", pxfTime, I(3600000)},
      {"Stamp", pxfTimestamp, N(6.3e10)},
      {"Counter", pxfAutoInc, I(17)},
      {"Exact", pxfBCD, kBlank},
      {"Raw", pxfBytes, T("\x01\x02\x03")},
  };
  PxTable& carts = tables_["carts"];
  for (const Extra& extra : extras) {
    // No length is given, so each field takes its usual size. Together they add 138 bytes to the
    // 132 of a standard card, giving records of 270.
    carts.columns.push_back({extra.name, extra.type});
    for (auto& row : carts.rows) row.push_back(extra.value);
  }
  WriteAll();
  const Outcome o = Import();
  ASSERT_EQ(o.code, 0) << o.err;
  // Built from the start of the note, so that the field must be reported under the right table and
  // with its type's name.
  const std::string prefix = "note: " + Where("carts") + "field ";
  for (const char* expected :
       {"Colour (Alpha)", "Seen (Date)", "Small (Short)", "Large (Long)", "Price (Currency)",
        "Weight (Number)", "Checked (Logical)", "Notes (Memo)", "Data (Binary)",
        "Styled (Formatted memo)", "Object (OLE)", "Picture (Graphic)", "At (Time)",
        "Stamp (Timestamp)", "Counter (Autoincrement)", "Exact (BCD)", "Raw (Bytes)"}) {
    EXPECT_NE(o.out.find(prefix + expected + " is not used and was left out\n"), std::string::npos)
        << expected << "\n"
        << o.out;
  }
  // The fields that are used must come out unharmed by the longer record.
  EXPECT_EQ(Rows("SELECT * FROM carts WHERE ArticleNo = 7"),
            "2|7|Geometry|NULL|x|NULL|Z|2024-02-29\n");
}

TEST_F(ParadoxImport, TakesEveryTypeThatHoldsTheValueAndRefusesTheOthers) {
  struct Case {
    const char* table;
    int field;  // 0-based, in the standard layout
    int type;
    int length;
    PxCell value;        // for the first row
    // Decides which branch the case takes: with text here the import must succeed, with nullptr it
    // must fail with `message`.
    const char* stored;  // the first row's column afterwards, or nullptr when refused
    const char* message;
  };
  // A type is taken or refused as such, whatever the value. A Long may feed the 16-bit Topic when
  // its number fits, while Currency is refused for Offset even though its 0 is whole.
  const Case cases[] = {
      {"carts", 1, pxfShort, 0, I(2), "2", nullptr},
      {"carts", 1, pxfAutoInc, 0, I(2), "2", nullptr},
      {"carts", 1, pxfNumber, 0, N(2.0), "2", nullptr},
      {"carts", 0, pxfLong, 0, I(1), "1", nullptr},
      {"carts", 0, pxfNumber, 0, N(1.0), "1", nullptr},
      {"carts", 2, pxfAlpha, 20, T("Алгебра"_cp), "Алгебра", nullptr},
      {"carts", 1, pxfAlpha, 10, T("2"), nullptr,
       "field ArticleNo is of the Paradox type Alpha, which cannot hold a 32-bit integer"},
      {"carts", 0, pxfLogical, 0, I(1), nullptr,
       "field Topic is of the Paradox type Logical, which cannot hold a 16-bit integer"},
      {"carts", 7, pxfAlpha, 10, T("1999-11-15"), nullptr,
       "field Date is of the Paradox type Alpha, which cannot hold a date"},
      {"carts", 7, pxfTimestamp, 0, N(6.3e10), nullptr,
       "field Date is of the Paradox type Timestamp, which cannot hold a date"},
      {"carts", 2, pxfNumber, 0, N(5), nullptr,
       "field Title is of the Paradox type Number, which cannot hold a text"},
      {"carts", 3, pxfMemoBLOb, 0, kBlank, nullptr,
       "field Info1 is of the Paradox type Memo, which cannot hold a text"},
      {"texts", 1, pxfCurrency, 0, N(0), nullptr,
       "field Offset is of the Paradox type Currency, which cannot hold a 32-bit integer"},
      {"numfile", 0, pxfDate, 0, D(2000, 1, 1), nullptr,
       "field ArticleNo is of the Paradox type Date, which cannot hold a 32-bit integer"},
  };
  for (const Case& c : cases) {
    // A case that succeeds leaves a database behind, which would make the next import fail for
    // another reason.
    Reset();
    PxTable& table = tables_[c.table];
    PxColumn& column = table.columns[static_cast<std::size_t>(c.field)];
    column.type = c.type;
    // For most cases this puts 0 in place of the standard width; otherwise a Number in Title would
    // take up the text's 60 bytes instead of 8.
    column.length = c.length;
    // The other rows still hold cells of the old type, which PutCell would refuse. A single row
    // also makes the SELECT below return one value.
    table.rows.resize(1);
    table.rows[0][static_cast<std::size_t>(c.field)] = c.value;
    WriteAll();
    const Outcome o = Import();
    const std::string what = std::string(c.table) + "." + column.name + " as type " +
                             std::to_string(c.type) + "\n" + o.err;
    if (c.stored != nullptr) {
      ASSERT_EQ(o.code, 0) << what;
      const std::string sql = "SELECT " + column.name + " FROM " + c.table;
      EXPECT_EQ(Rows(sql.c_str()), std::string(c.stored) + "\n") << what;
    } else {
      EXPECT_EQ(o.code, 1) << what;
      // A refusal must name the table and its file before the reason.
      EXPECT_NE(o.err.find(Where(c.table) + c.message), std::string::npos) << what;
      EXPECT_NE(o.err.find("nothing was imported"), std::string::npos) << what;
      EXPECT_TRUE(TargetUntouched()) << what;
    }
  }
}

TEST_F(ParadoxImport, AValueThatDoesNotFitStopsWithTableRecordAndField) {
  struct Case {
    const char* name;
    const char* table;
    // Messages count records from 1, so row 1 here is "record 2" in the expected text.
    int row;  // 0-based
    int field;
    int type;  // 0 keeps the standard type
    PxCell value;
    const char* message;
  };
  // The limits are passed on purpose: 70000 is above 32767, and 4294967296 is 2 to the 32nd. The
  // bad dates are raw day counts, as no calendar date gives them; day 3652059 is the last of year
  // 9999, so 4000000 lies beyond it.
  const Case cases[] = {
      {"Topic beyond 16 bits", "carts", 1, 0, pxfLong, I(70000),
       "record 2, field Topic: 70000 does not fit a 16-bit integer"},
      {"a fraction in a whole-number field", "texts", 0, 2, pxfNumber, N(2.5),
       "record 1, field Size: 2.5 is not a whole number"},
      {"ArticleNo beyond 32 bits", "texts", 2, 0, pxfNumber, N(4294967296.0),
       "record 3, field ArticleNo: 4294967296 does not fit a 32-bit integer"},
      {"a date before the year 1", "carts", 0, 7, 0, I(-5),
       "record 1, field Date: the stored value is no date between the years 1 and 9999"},
      {"a date after the year 9999", "carts", 2, 7, 0, I(4000000),
       "record 3, field Date: the stored value is no date between the years 1 and 9999"},
      {"a blank key field", "carts", 1, 1, 0, kBlank,
       "record 2, field ArticleNo: blank, but it is part of the key"},
      {"a blank name", "filename", 1, 0, 0, kBlank,
       "record 2, field FileName: blank, but it is part of the key"},
      {"a key given twice", "carts", 2, 0, 0, I(1),
       "record 3: the key Topic 1, ArticleNo 2 is given twice"},
  };
  for (const Case& c : cases) {
    // SetUp is enough here, without emptying the target, because each case must fail and leave it
    // empty.
    SetUp();
    PxTable& table = tables_[c.table];
    // A case sets one cell, but a repeated key takes two. ArticleNo becomes 2 here and Topic
    // becomes 1 below, so the third card matches the first. The std::string makes this a
    // comparison of text, not of pointers.
    if (c.name == std::string("a key given twice")) table.rows[2][1] = I(2);
    if (c.type != 0) table.columns[static_cast<std::size_t>(c.field)].type = c.type;
    if (c.type == pxfNumber) {
      // Every row of the column in the column's type.
      for (auto& row : table.rows) {
        // PutCell takes only doubles for a Number column, so the integers are converted. Blank
        // cells are skipped and stay blank.
        if (const auto* n = std::get_if<std::int64_t>(&row[static_cast<std::size_t>(c.field)]))
          row[static_cast<std::size_t>(c.field)] = N(static_cast<double>(*n));
      }
    }
    // Set after the conversion, so the case's own value goes in as given.
    table.rows[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.field)] = c.value;
    WriteAll();
    const Outcome o = Import();
    EXPECT_EQ(o.code, 1) << c.name;
    EXPECT_NE(o.err.find(Where(c.table) + c.message), std::string::npos) << c.name << "\n" << o.err;
    EXPECT_TRUE(TargetUntouched()) << c.name;
  }
}

TEST_F(ParadoxImport, MissingTablesAndFieldsAreNamedAndNothingIsWritten) {
  WriteAll();
  // Two tables are removed to show that one run names both, instead of stopping at the first.
  std::filesystem::remove(SourceFile("infto"));
  std::filesystem::remove(SourceFile("numfile"));
  Outcome o = Import();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("table infto is missing: " + src_.path() + " has no file infto.db"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("table numfile is missing"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("nothing was imported"), std::string::npos) << o.err;
  EXPECT_TRUE(TargetUntouched());

  WriteAll();
  // WriteAll has brought INFTO.DB back, so two files now differ only in case. This needs a file
  // system that tells them apart.
  WriteTable("infto", src_.path() + "/infto.db");
  o = Import();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("table infto is there twice"), std::string::npos) << o.err;

  std::filesystem::remove(src_.path() + "/infto.db");
  PxTable& carts = tables_["carts"];
  // The column and its cell in each row go together; otherwise the later cells would land in the
  // wrong fields.
  carts.columns.erase(carts.columns.begin() + 4);  // Info2
  for (auto& row : carts.rows) row.erase(row.begin() + 4);
  WriteTable("carts", SourceFile("carts"));
  o = Import();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find(Where("carts") + "no field Info2"), std::string::npos) << o.err;
  EXPECT_TRUE(TargetUntouched());

  // TITLE clashes with Title because names are matched without regard to case. Info2 is put back
  // as well, so the double field is the one thing wrong.
  carts.columns.push_back({"TITLE", pxfAlpha, 60});
  for (auto& row : carts.rows) row.push_back(kBlank);
  carts.columns.push_back({"Info2", pxfAlpha, 30});
  for (auto& row : carts.rows) row.push_back(kBlank);
  WriteTable("carts", SourceFile("carts"));
  o = Import();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("the field Title is there twice"), std::string::npos) << o.err;
  EXPECT_TRUE(TargetUntouched());
}

TEST_F(ParadoxImport, ADamagedOrTruncatedTableGivesAMessageAndWritesNothing) {
  // Enough cards for three data blocks of 3 KiB (23 cards of 132 bytes each).
  PxTable& carts = tables_["carts"];
  carts.rows.clear();
  for (int i = 1; i <= 60; ++i) {
    // The day runs from 1 to 28, so each date is a real day in January.
    carts.rows.push_back({I(1), I(i), T("Card " + std::to_string(i)), kBlank, kBlank, kBlank,
                          kBlank, D(2000, 1, i % 28 + 1)});
  }
  WriteAll();
  const std::string path = SourceFile("carts");
  const std::string whole = ReadBytes(path);
  // The header's size is a 16-bit number, low byte first, at offset 2. The casts keep a byte above
  // 127 from turning negative before the two are joined.
  const auto header = static_cast<std::size_t>(static_cast<unsigned char>(whole[2]) |
                                               static_cast<unsigned char>(whole[3]) << 8);
  const std::size_t block = 3 * 1024;
  // The offsets below rely on this layout. A block has 6 bytes of its own before the records, so
  // (3072 - 6) / 132 allows 23 cards, and 60 cards fill blocks of 23, 23 and 14.
  ASSERT_EQ(whole.size(), header + 3 * block);
  // Overwrites bytes in a copy without changing its length. Callers pass explicit lengths because
  // their bytes include zeros, at which a plain literal would end.
  const auto patched = [&](std::size_t at, std::string bytes) {
    std::string copy = whole;
    copy.replace(at, bytes.size(), bytes);
    return copy;
  };
  // Its header size and field count are plausible, so that pxlib gets to say what it is not.
  std::string junk(3000, 'x');
  // Bytes 0 and 8 give a header size of 8 * 256 = 2048, which fits in the 3000 bytes; the field
  // count below is 1.
  junk[2] = 0;
  junk[3] = 8;
  junk[0x21] = 1;
  junk[0x22] = 0;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // Offset header + block is the start of block 2: its first two bytes name the next block, and
  // those at 4 tell how full it is. In the file header the record size is at 0 (0x85 is 133) and
  // the record count at 6 (0x3d is 61, 0x3b is 59). The cut in the last block keeps 13 of its 14
  // cards and 100 of the last one's 132 bytes.
  const Case cases[] = {
      {"an empty file", "", "cut short, or no Paradox table: the file has 0 bytes"},
      {"no table at all", junk, "not a Paradox table pxlib can read: "},
      {"cut inside the header", whole.substr(0, 100),
       "cut short, or no Paradox table: its header would take 2048 bytes, the file has 100"},
      {"cut after the header", whole.substr(0, header), "cut short"},
      {"cut inside the first block", whole.substr(0, header + 1000), "cut short"},
      {"cut inside the last block", whole.substr(0, header + 2 * block + 6 + 13 * 132 + 100),
       "cut short, or damaged: the header counts 3 data blocks of 3072 bytes"},
      {"a header too short for its own size", whole.substr(0, 80),
       "cut short, or no Paradox table: the file has 80 bytes, less than any Paradox header"},
      {"a block chain that leaves the file", patched(header + block, std::string("\x07\0", 2)),
       "damaged: its chain of data blocks leads to block 7 of 3"},
      {"a block chain that comes back", patched(header + block, std::string("\x01\0", 2)),
       "damaged: its chain of data blocks comes back to block 1"},
      {"a header that counts more fields than Paradox allows",
       patched(0x21, std::string("\xff\x7f", 2)), "damaged header: it counts 32767 fields"},
      {"an encrypted table", patched(0x5C, std::string("\x01\x02\x03\x04", 4)),
       "encrypted (it has a password)"},
      {"a header that counts one record more", patched(6, std::string("\x3d\0\0\0", 4)),
       "damaged: the header counts 61 records, its data blocks hold 60"},
      {"a header that counts one record less", patched(6, std::string("\x3b\0\0\0", 4)),
       "damaged: the header counts 59 records, its data blocks hold 60"},
      {"a record size the fields do not take", patched(0, std::string("\x85\0", 2)),
       "damaged header: its fields take 132 bytes, its records 133"},
      {"a data block that claims too many records",
       patched(header + block + 4, std::string("\xff\x7f", 2)), "damaged: data block 2 claims"},
  };
  // Only the carts file changes between cases; the other four tables stay good, so the message
  // must be about carts.
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    const Outcome o = Import();
    EXPECT_EQ(o.code, 1) << c.name;
    EXPECT_NE(o.err.find("carts (" + path + "): " + c.message), std::string::npos) << c.name << "\n"
                                                                                   << o.err;
    EXPECT_NE(o.err.find("nothing was imported"), std::string::npos) << c.name;
    EXPECT_TRUE(TargetUntouched()) << c.name;
  }
  // The whole table still comes over.
  WriteBytes(path, whole);
  // Shows that the failures came from the changed bytes and not from the table itself.
  const Outcome o = Import();
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(Rows("SELECT count(*), min(ArticleNo), max(ArticleNo) FROM carts"), "60|1|60\n");
}

TEST_F(ParadoxImport, AnExistingDatabaseIsReplacedOnlyWithReplaceAndOnlyAfterSuccess) {
  ASSERT_EQ(RunTool({"create", dst_.path()}).code, 0);
  // A row the source tables do not have, so its presence tells the old database from a new one.
  ASSERT_EQ(Sql(dst_.Db(), "INSERT INTO texts (ArticleNo, Title) VALUES (999, 'old')"), SQLITE_OK);
  const std::string old = "999|old\n";
  // Queries the database on each call, so it can be asked again after every refused import.
  const auto kept = [&] { return Rows("SELECT ArticleNo, Title FROM texts") == old; };
  WriteAll();

  Outcome o = Import();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find(dst_.Db() + " already exists; it was not touched"), std::string::npos)
      << o.err;
  EXPECT_TRUE(kept());

  // A table that fails leaves the old database in place.
  std::filesystem::remove(SourceFile("texts"));
  // With --replace given, the missing table is what stops the import.
  o = Import({"--replace"});
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(kept());
  // Puts the source right again, so the refusals that follow have causes of their own.
  WriteTable("texts", SourceFile("texts"));

  {
    // Another program holds the database.
    std::unique_ptr<tables::LockFile> lock;
    std::string holder;
    ASSERT_EQ(
        tables::LockFile::Open(dst_.path() + "/morvalen.lck", false, "station7", &lock, &holder),
        tables::code::kOk);
    o = Import({"--replace"});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find(dst_.Db() + " is in use by station7"), std::string::npos) << o.err;
    EXPECT_TRUE(kept());
  }
  // A journal of an unfinished write would be played back into the new file.
  WriteBytes(dst_.Db() + "-journal", "journal");
  o = Import({"--replace"});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find(dst_.Db() + "-journal lies beside it"), std::string::npos) << o.err;
  EXPECT_TRUE(kept());
  // The replacement below has to succeed, so the planted journal goes first.
  std::filesystem::remove(dst_.Db() + "-journal");

  // The new database keeps the old one's permissions.
  std::filesystem::permissions(dst_.Db(), std::filesystem::perms(0640));
  o = Import({"--replace"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(std::filesystem::status(dst_.Db()).permissions(), std::filesystem::perms(0640));
  // The rows are the source's alone: 999 is gone, so the old content was replaced and not added
  // to.
  EXPECT_EQ(Rows("SELECT ArticleNo, Title FROM texts ORDER BY ArticleNo"),
            "2|Алгебра\n3|NULL\n7|Geometry\n");
  EXPECT_EQ(RunTool({"check", dst_.path()}).code, 0);
}

TEST_F(ParadoxImport, TextsComeFromTheCodePageOfTheTableOrOfTheCommandLine) {
  struct Case {
    const char* name;
    int header;  // code page in the header, 0 for none
    std::string bytes;
    std::vector<std::string> options;
    const char* stored;  // the title afterwards
    const char* note;    // expected on the output, or nullptr
  };
  // The header's code page is used unless --codepage overrides it, and a header without one is
  // read as 866. The literal with \xAB is split because the letters c, a and f after it are hex
  // digits and would become part of the escape. Its three characters outside 866 are the two
  // quotation marks and the é.
  const Case cases[] = {
      {"code page 866", 866, std::string("Алгебра"_cp), {}, "Алгебра", nullptr},
      {"no code page in the header", 0, std::string("Алгебра"_cp), {}, "Алгебра", nullptr},
      {"code page 1251", 1251, "\xC0\xEB\xE3\xE5\xE1\xF0\xE0", {}, "Алгебра", nullptr},
      {"a header that lies, put right",
       1252,
       std::string("Алгебра"_cp),
       {"--codepage", "866"},
       "Алгебра",
       nullptr},
      {"characters code page 866 lacks",
       1252,
       "\xAB"
       "caf\xE9\xBB",
       {},
       "«café»",
       "3 characters that code page 866 lacks were kept"},
      {"a byte the code page leaves undefined",
       1251,
       "a\x98z",
       {},
       "a\xEF\xBF\xBDz",
       "1 byte that code page 1251 leaves undefined became U+FFFD"},
  };
  for (const Case& c : cases) {
    Reset();
    PxTable& texts = tables_["texts"];
    // Only texts changes its code page; the other tables stay at 866, so the page is taken table
    // by table.
    texts.code_page = c.header;
    texts.rows = {{I(2), I(0), I(10), I(74), T(c.bytes)}};
    WriteAll();
    const Outcome o = Import(c.options);
    ASSERT_EQ(o.code, 0) << c.name << "\n" << o.err;
    EXPECT_EQ(Rows("SELECT Title FROM texts"), std::string(c.stored) + "\n") << c.name;
    if (c.note != nullptr) {
      // The note must name the table as well as the count.
      EXPECT_NE(o.out.find("note: " + Where("texts") + c.note), std::string::npos) << c.name << "\n"
                                                                                   << o.out;
    }
  }
  // The header can hold this number, but it names no code page, so the import must fail and not
  // fall back to another one.
  tables_["texts"].code_page = 4242;
  WriteAll();
  EmptyTarget();
  const Outcome o = Import();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find(Where("texts") + "code page 4242 cannot be converted on this system"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(TargetUntouched());
}

// Found by the fuzz target: in a code page with shift codes (933 here), a field of shift codes
// alone holds no character, and must not become an empty text.
TEST_F(ParadoxImport, ATextItsCodePageMakesNothingOfIsBlank) {
  tables_["texts"].code_page = 933;
  // Bytes 0E and 0F switch between character sets and print nothing. The field is not blank in the
  // file but has no text once converted.
  tables_["texts"].rows = {{I(2), I(0), I(10), I(74), T("\x0e\x0f")}};
  WriteAll();
  Outcome o = Import();
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(Rows("SELECT ArticleNo, Title FROM texts"), "2|NULL\n");

  // The first import succeeded, so its database must go before the next one can run.
  std::filesystem::remove(dst_.Db());
  tables_["filename"].code_page = 933;
  // The same bytes in a key field cannot become NULL, so here the import is refused.
  tables_["filename"].rows = {{T("\x0e\x0f"), I(2)}};
  WriteAll();
  o = Import();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(
      o.err.find(Where("filename") + "record 1, field FileName: blank, but it is part of the key"),
      std::string::npos)
      << o.err;
  EXPECT_TRUE(TargetUntouched());
}

TEST_F(ParadoxImport, ATextLongerThanItsFieldStopsTheImportUnlessCutIsGiven) {
  PxTable& carts = tables_["carts"];
  // Wider than the 60 of the layout. At the standard width the fixture would cut the text itself
  // and the import would never see 70 characters.
  carts.columns[2].length = 80;
  std::string title;
  // One byte per letter in code page 866, so the title is 70 bytes long and fits the field of 80.
  for (int i = 0; i < 70; ++i) title += "Я"_cp;
  carts.rows[2][2] = T(title);
  WriteAll();
  Outcome o = Import();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find(Where("carts") +
                       "record 3, field Title: the text has 70 characters, more than the 60 it "
                       "holds (--cut cuts such texts)"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(TargetUntouched());

  // The target needs no emptying, since the refused import wrote nothing.
  o = Import({"--cut"});
  ASSERT_EQ(o.code, 0) << o.err;
  std::string expected;
  // In UTF-8 the letter takes two bytes, so the result is 120 bytes long: the limit counts
  // characters, not bytes.
  for (int i = 0; i < 60; ++i) expected += "Я";
  EXPECT_EQ(Rows("SELECT Title FROM carts WHERE ArticleNo = 7"), expected + "\n");
  EXPECT_NE(o.out.find("note: " + Where("carts") +
                       "field Title: 1 text longer than 60 characters was cut to that length"),
            std::string::npos)
      << o.out;
}

TEST_F(ParadoxImport, ABadCommandLineIsRefused) {
  WriteAll();
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int code;  // 2 for bad usage, 1 for a refused import
  };
  // The first five fail on the arguments alone; the last two are well formed but name directories
  // that are not there.
  const Case cases[] = {
      {{"import-paradox"}, "import-paradox takes SOURCE [DIR]", 2},
      {{"import-paradox", "a", "b", "c"}, "import-paradox takes SOURCE [DIR]", 2},
      {{"import-paradox", src_.path(), "--force"}, "unknown option --force", 2},
      {{"import-paradox", src_.path(), "--codepage"}, "--codepage needs a value", 2},
      {{"import-paradox", src_.path(), "--codepage", "cp866"}, "not 'cp866'", 2},
      {{"import-paradox", src_.path() + "/none", dst_.path()}, "none is not a directory", 1},
      {{"import-paradox", src_.path(), dst_.path() + "/none"}, "does not exist", 1},
  };
  for (const Case& c : cases) {
    const Outcome o = RunTool(c.args);
    EXPECT_EQ(o.code, c.code) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  // Checked once for the whole list, as no case may write anything.
  EXPECT_TRUE(TargetUntouched());
  EXPECT_NE(RunTool({"--help"}).out.find("import-paradox SOURCE [DIR] [--replace]"),
            std::string::npos);
}

// A database as the tools make it goes out as Paradox tables and comes back the same, and its
// texts.res still answers every row of "texts".
TEST(ParadoxRoundTrip, ADatabaseWrittenAsParadoxTablesImportsAsItWas) {
  TempDir original, paradox, imported;
  ASSERT_EQ(RunTool({"create", original.path()}).code, 0);
  const std::string cards = original.path() + "/cards.tsv";
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when the import reads it.
  std::ofstream(cards) << "Topic\tArticleNo\tTitle\tInfo1\tInfo2\tMarkFirst\tMarkSecond\tDate\n"
                       << "1\t1\tОглавление\tСправка\t\tA\t\t1999-11-15\n"
                       << "1\t-2\tОтозванная\t\t\t\t\t\n"
                       << "2\t2\tLinks and references\t\tnotes\t\tZ\t2024-02-29\n";
  ASSERT_EQ(RunTool({"cards", "import", cards, original.path()}).code, 0);
  const std::string text = original.path() + "/one.txt";
  std::ofstream(text) << "Смотрите {вторую статью|second}.\n";
  ASSERT_EQ(
      RunTool({"texts", "put", "1", text, original.path(), "--title", "Первая", "--name", "first"})
          .code,
      0);
  // Opening the file again empties it, so the second article holds only this line.
  std::ofstream(text) << "Back to the {first|first}.\n";
  ASSERT_EQ(
      RunTool({"texts", "put", "2", text, original.path(), "--title", "Вторая", "--name", "second"})
          .code,
      0);
  // Run after both texts are in, so that their links to each other can be resolved. The comparison
  // below needs rows in infto.
  ASSERT_EQ(RunTool({"links", "rebuild", original.path()}).code, 0);

  std::string error;
  ASSERT_TRUE(testing::WriteDatabaseAsParadox(original.path(), paradox.path(), &error)) << error;
  // Run through the shell and not through RunTool, because DIR is left out: the import must then
  // go into the current directory. The quotes guard paths with spaces.
  const std::string in_dir = "cd '" + imported.path() + "' && " + VANTDB_BINARY +
                             " import-paradox '" + paradox.path() + "' >/dev/null";
  // system returns a wait status, from which the exit code has to be extracted.
  ASSERT_EQ(WEXITSTATUS(std::system(in_dir.c_str())), 0);
  // Each query has an ORDER BY, since the two databases may store the same rows in a different
  // order.
  for (const char* sql :
       {"SELECT * FROM carts ORDER BY Topic, ArticleNo", "SELECT * FROM texts ORDER BY ArticleNo",
        "SELECT * FROM infto ORDER BY TargetNo, ArticleNo",
        "SELECT * FROM filename ORDER BY FileName", "SELECT * FROM numfile ORDER BY ArticleNo"}) {
    const std::string rows = SqlRows(original.Db(), sql);
    // Two empty tables would also be equal, so each one must have rows for the comparison to mean
    // anything.
    EXPECT_NE(rows, "") << sql;
    EXPECT_EQ(SqlRows(imported.Db(), sql), rows) << sql;
  }
  // The import makes only the database. The texts themselves lie in this file, which the imported
  // rows of "texts" must still fit.
  std::filesystem::copy_file(original.path() + "/texts.res", imported.path() + "/texts.res");
  const Outcome checked = RunTool({"texts", "check", imported.path()});
  EXPECT_EQ(checked.code, 0) << checked.err;
  // Reads the article through the imported rows, Cyrillic and link included.
  EXPECT_EQ(RunTool({"texts", "get", "1", imported.path()}).out,
            "Смотрите {вторую статью|second}.\n");
}

}  // namespace
}  // namespace vantdb
