// `vantdb cards export` and `vantdb cards import`: the file format both ways, the round trip
// through the engine, and imports that must write nothing.
#include "tools/vantdb/card_exchange.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/streams/cp866.h"
#include "tests/tools/vantdb/tool_support.h"

namespace vantdb {
namespace {

using namespace streams::literals;
using testing::Outcome;
using testing::RunTool;
using testing::Sql;
using testing::SqlRows;
using testing::TempDir;

// The constant carries no line end, so it is added once here for imports and expected exports
// alike.
const std::string kHeader = std::string(kCardFileHeader) + "\n";

// googletest builds a new fixture object for each test, so every test starts from a newly created
// database and can compare exact row counts and whole exports.
class CardExchange : public ::testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body, so no test runs against a database
  // that was not created.
  void SetUp() override { ASSERT_EQ(RunTool({"create", dir_.path()}).code, 0); }

  // Writes `text` as the card file and imports it.
  Outcome Import(const std::string& text, bool cut = false) {
    // The fixed name is what the tests look for in messages such as "cards.tsv:3:". A second
    // import in the same test replaces the file.
    const std::string file = dir_.path() + "/cards.tsv";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool reads it. Binary mode keeps CR LF and NUL bytes as given.
    std::ofstream(file, std::ios::binary) << text;
    if (cut) return RunTool({"cards", "import", "--cut", file, dir_.path()});
    return RunTool({"cards", "import", file, dir_.path()});
  }
  Outcome Export() { return RunTool({"cards", "export", dir_.path()}); }
  std::string Rows(const char* sql) const { return SqlRows(dir_.Db(), sql); }
  // The result keeps the line end of the row, so an empty table compares equal to "0\n".
  std::string CardCount() const { return Rows("SELECT count(*) FROM carts"); }

  TempDir dir_;
};

TEST_F(CardExchange, AnEmptyTableExportsTheHeaderAlone) {
  const Outcome exported = Export();
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.out, kHeader);
}

TEST_F(CardExchange, ImportedCardsExportInKeyOrderAsTheyWereWritten) {
  // The lines are out of order on purpose. Export sorts by topic and then by article number as
  // signed numbers, which puts 3/-2 before 3/1. The last card's first mark is a single space,
  // which must come back as a space and not turn into a blank field.
  const std::string cards =
      "3\t-2\tСнятая карточка\t\t\t\t\t\n"  // a withdrawn card keeps its number
      "1\t7\tZebra crossing\tИнфо один\tinfo two\tZ\t\t2001-03-02\n"
      "1\t2\tАлгебра\t\t\tA\tB\t1999-11-15\n"
      "3\t1\tTab○inside ♥\t\t\t \t\t1990-01-01\n";  // control bytes as their glyphs
  const Outcome imported = Import(kHeader + cards);
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_NE(imported.out.find("imported 4 cards"), std::string::npos) << imported.out;

  const Outcome exported = Export();
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(exported.out, kHeader +
                              "1\t2\tАлгебра\t\t\tA\tB\t1999-11-15\n"
                              "1\t7\tZebra crossing\tИнфо один\tinfo two\tZ\t\t2001-03-02\n"
                              "3\t-2\tСнятая карточка\t\t\t\t\t\n"
                              "3\t1\tTab○inside ♥\t\t\t \t\t1990-01-01\n");

  // Other programs see the engine's own form: UTF-8 texts, NULL blanks, ISO dates, the control
  // bytes as the bytes they stand for.
  EXPECT_EQ(Rows("SELECT Title, Info1, MarkFirst, MarkSecond, Date FROM carts "
                 "WHERE Topic = 1 AND ArticleNo = 7"),
            "Zebra crossing|Инфо один|Z|NULL|2001-03-02\n");
  // hex() shows the stored bytes: "Tab", then 09 for the ○, "inside ", then 03 for the ♥. The
  // glyphs exist only in the card file.
  EXPECT_EQ(Rows("SELECT hex(Title) FROM carts WHERE Topic = 3 AND ArticleNo = 1"),
            "546162"
            "09"
            "696E7369646520"
            "03\n");
}

TEST_F(CardExchange, ATextLongerThanItsFieldIsRefusedWithItsLineUnlessCutIsGiven) {
  // The second card breaks four limits at once: Title and Info1 are too long, and both marks have
  // two characters where one fits. That gives the "cut 4 texts" expected below.
  const std::string title(100000, 'T');
  const std::string info(40, 'i');
  const std::string cards = kHeader + "5\t1\tShort\t\t\t\t\t\n" + "5\t2\t" + title + "\t" + info +
                            "\t\tAB\tЖЖ\t2020-02-29\n";
  const Outcome refused = Import(cards);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("cards.tsv:3: Title has 100000 characters, more than the 60 it holds"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(CardCount(), "0\n");

  const Outcome imported = Import(cards, /*cut=*/true);
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_NE(imported.out.find("imported 2 cards"), std::string::npos) << imported.out;
  EXPECT_NE(imported.out.find("cut 4 texts to their field's width"), std::string::npos)
      << imported.out;
  // Widths count characters, not bytes. Ж takes two bytes in UTF-8 and still fits a mark, and
  // SQLite's length() counts characters of a text too.
  EXPECT_EQ(Rows("SELECT length(Title), length(Info1), MarkFirst, MarkSecond FROM carts WHERE "
                 "ArticleNo = 2"),
            "60|30|A|Ж\n");
}

TEST_F(CardExchange, AMalformedLineIsReportedWithItsNumberAndNothingIsWritten) {
  struct Case {
    // A std::string and not a C string, because one case holds a NUL byte that would end the text
    // early. That case passes its length, 15, for the same reason.
    std::string line;
    const char* message;
  };
  // Eight fields mean seven tabs. The number cases cover a value past the 16-bit limit of 32767,
  // an empty field, a fraction and a leading space; the date cases cover a day that February lacks
  // even in a leap year, another notation, and a sign inside an otherwise ten-character date.
  const Case cases[] = {
      {"1\t3\tToo few\t\t\t\t", "7 fields, not 8"},
      {"1\t3\tToo many\t\t\t\t\t\t", "9 fields, not 8"},
      {"x\t3\tTitle\t\t\t\t\t", "Topic \"x\" is no 16-bit number"},
      {"40000\t3\tTitle\t\t\t\t\t", "Topic \"40000\""},
      {"1\t\tTitle\t\t\t\t\t", "ArticleNo \"\" is no 32-bit number"},
      {"1\t1.5\tTitle\t\t\t\t\t", "ArticleNo \"1.5\""},
      {"1\t 3\tTitle\t\t\t\t\t", "ArticleNo \" 3\""},
      {"1\t3\tTitle\t\t\t\t\t2020-02-30", "Date \"2020-02-30\" is no date"},
      {"1\t3\tTitle\t\t\t\t\t15.11.1999", "Date \"15.11.1999\""},
      {"1\t3\tTitle\t\t\t\t\t+020-01-01", "Date \"+020-01-01\""},
      {"1\t3\tPrice in €\t\t\t\t\t", "Title has the character \"€\" (U+20AC)"},
      {"1\t3\tBad \xFF byte\t\t\t\t\t", "Title is not valid UTF-8"},
      {std::string("1\t3\tTitle\t\0\t\t\t\t", 15), "Info1 has the character U+0000"},
      {"1\t3\tTitle\t\t\t\t中\t", "MarkSecond has the character"},
      {"1\t2\tSame key\t\t\t\t\t", "card 1/2 is given twice (first on line 2)"},
  };
  for (const Case& c : cases) {
    const Outcome imported = Import(kHeader + "1\t2\tGood\t\t\t\t\t\n\n" + c.line + "\n" +
                                    "1\t9\tAlso good\t\t\t\t\t\n");
    EXPECT_EQ(imported.code, 1) << c.line;
    EXPECT_NE(imported.err.find("cards.tsv:4: "), std::string::npos) << imported.err;
    EXPECT_NE(imported.err.find(c.message), std::string::npos) << imported.err;
    EXPECT_EQ(CardCount(), "0\n") << c.line;
  }
}

// Byte 0 exports as a space, so a card holding it would not read back from its own export.
TEST_F(CardExchange, ATextWithANulCharacterIsRefusedAsTheFuzzerFoundIt) {
  std::ifstream in(std::string(VANTARO_TEST_DATA) + "/fuzz-regressions/card_line_nul_in_text.tsv",
                   std::ios::binary);
  // The inner parentheses keep this from being read as a function declaration.
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Guards the test data: if the file lost its NUL byte, the refusal below would no longer test
  // what it is meant to.
  ASSERT_NE(line.find('\0'), std::string::npos);
  vantdb::CardLine card;
  std::string error;
  EXPECT_FALSE(vantdb::ParseCardLine(line, &card, &error));
  EXPECT_EQ(error, "Info1 has the character U+0000, which a card text cannot hold");
}

TEST_F(CardExchange, ACardStoredAlreadyStopsTheWholeImport) {
  ASSERT_EQ(Import(kHeader + "4\t10\tFirst\t\t\t\t\t\n").code, 0);
  // The new card comes before the clash, so an import that stored line by line would leave 4/11
  // behind. The query at the end shows only the first card, with its old title.
  const Outcome again = Import(kHeader + "4\t11\tNew\t\t\t\t\t\n" + "4\t10\tClash\t\t\t\t\t\n");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("cards.tsv:3: card 4/10 is stored already"), std::string::npos)
      << again.err;
  EXPECT_EQ(Rows("SELECT ArticleNo, Title FROM carts"), "10|First\n");
}

TEST_F(CardExchange, TheHeaderIsRequiredAndAnExportReadsBack) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "the header line is missing"},
      {"1\t2\tNo header\t\t\t\t\t\n", "cards.tsv:1: the header line must be"},
      {"Topic,ArticleNo,Title\n", "cards.tsv:1: the header line must be"},
  };
  for (const Case& c : cases) {
    const Outcome imported = Import(c.text);
    EXPECT_EQ(imported.code, 1) << c.text;
    EXPECT_NE(imported.err.find(c.message), std::string::npos) << imported.err;
  }
  // A header alone imports nothing; CR LF line ends and a byte order mark are read too.
  EXPECT_EQ(Import(kHeader).code, 0);
  // The byte order mark stands before the header and must not stop it from being recognised. The
  // CR follows the date and must not become part of it. Export writes neither of them back.
  const std::string crlf = "\xEF\xBB\xBF" + std::string(kCardFileHeader) + "\r\n" +
                           "2\t5\tWindows line\t\t\t\t\t2000-01-31\r\n";
  ASSERT_EQ(Import(crlf).code, 0);
  EXPECT_EQ(Export().out, kHeader + "2\t5\tWindows line\t\t\t\t\t2000-01-31\n");
}

TEST_F(CardExchange, ParseAndFormatAgreeOnEveryField) {
  CardLine card;
  // The lowest 16-bit and the highest 32-bit number, so both ends of the ranges survive the trip.
  card.topic = -32768;
  card.article_no = 2147483647;
  card.title = std::string("Ёлка и ♣"_cp);
  card.info2 = std::string("\x01\x1F\x7F");
  card.mark_first = std::string("\xFF");  // a mark that is the byte 0xFF, not a blank one
  card.date = tables::Date{29, 2, 2000};
  const std::string line = FormatCardLine(card);
  // Unset fields are written as nothing between two tabs, and reading turns them back into
  // nullopt. Byte FF is written as the no-break space U+00A0, which keeps it apart from an
  // ordinary space and from a blank mark.
  EXPECT_EQ(line, "-32768\t2147483647\tЁлка и ♣\t\t☺▼⌂\t\u00A0\t\t2000-02-29");
  CardLine back;
  std::string error;
  ASSERT_TRUE(ParseCardLine(line, &back, &error)) << error;
  // Comparing the formatted lines also covers the topic, the article number and the first mark,
  // which are not compared one by one below.
  EXPECT_EQ(FormatCardLine(back), line);
  EXPECT_EQ(back.title, card.title);
  EXPECT_EQ(back.info1, std::nullopt);
  EXPECT_EQ(back.info2, card.info2);
  EXPECT_EQ(back.mark_second, std::nullopt);
  EXPECT_EQ(back.date, card.date);
}

TEST_F(CardExchange, BadUseAndAMissingDatabaseFailWithAMessage) {
  // A directory in which no database was created, beside the fixture's own that has one.
  TempDir empty;
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int code;  // 2 for a bad command line
  };
  const Case cases[] = {
      {{"cards"}, "cards takes", 2},
      {{"cards", "export", "a", "b"}, "cards takes", 2},
      {{"cards", "import"}, "cards takes", 2},
      {{"cards", "delete", "x"}, "cards takes", 2},
      {{"cards", "import", empty.path() + "/none.tsv", dir_.path()},
       "none.tsv: cannot be opened",
       1},
      {{"cards", "export", empty.path()}, "vantdb: ", 1},
  };
  for (const Case& c : cases) {
    const Outcome o = RunTool(c.args);
    EXPECT_EQ(o.code, c.code) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  // Importing into a directory without a database reads the file first, then fails.
  std::ofstream(empty.path() + "/cards.tsv") << kHeader << "1\t1\tT\t\t\t\t\t\n";
  const Outcome o = RunTool({"cards", "import", empty.path() + "/cards.tsv", empty.path()});
  EXPECT_EQ(o.code, 1);
  // The failed import must not create a database as a side effect.
  EXPECT_FALSE(std::filesystem::exists(empty.Db()));
}

TEST_F(CardExchange, TheBinaryExportsWhatItImported) {
  std::ofstream(dir_.path() + "/in.tsv") << kHeader << "8\t1\tЧерез программу\t\t\tQ\t\t\n";
  // The commands run through a shell in the database's directory and name no directory, so this
  // also tests that the tool works on the current one. The quotes keep the path a single word.
  const std::string in_dir = "cd '" + dir_.path() + "' && " + VANTDB_BINARY;
  int status = std::system((in_dir + " cards import in.tsv >/dev/null").c_str());
  // std::system returns a wait status, from which the exit code has to be extracted.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  status = std::system((in_dir + " cards export > out.tsv").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream out(dir_.path() + "/out.tsv");
  std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, kHeader + "8\t1\tЧерез программу\t\t\tQ\t\t\n");
}

}  // namespace
}  // namespace vantdb
