/*
 * Compiles help sources and checks the topics, the stored bytes and the error messages. Most
 * layout and reference tests go through CompileAndRead, which builds a help file in memory and
 * reads it back, so compiler, writer and reader have to agree. Error cases call the compiler
 * directly and look at the line and part of the message. The command tests run the same work
 * through RunVantres with real files, and check exit codes and what happens to an output file that
 * is already there.
 */
#include "tools/vantres/help_compiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "tests/tools/vantres/test_files.h"
#include "tools/vantres/vantres.h"

namespace vantres {
namespace {

using namespace streams::literals;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;
using ui::HelpCrossRef;
using ui::HelpParagraph;
using ui::HelpTopic;

std::string HelpFixture(std::string_view name) {
  return ReadFile(std::string(VANTARO_TEST_DATA) + "/help/" + std::string(name));
}

// The topics a source compiles to, read back through the help file reader; empty (after a
// failed expectation) when it does not compile.
std::map<std::uint16_t, HelpTopic> CompileAndRead(std::string_view source) {
  ui::HelpFileWriter writer;
  const ScriptStatus status = CompileHelp(source, &writer);
  EXPECT_TRUE(status.ok()) << status.ToString("source");
  std::string bytes;
  EXPECT_TRUE(writer.Build(&bytes).ok());
  std::unique_ptr<ui::HelpFile> file;
  EXPECT_TRUE(ui::HelpFile::Open(std::make_unique<streams::MemoryStream>(bytes), &file).ok());
  std::map<std::uint16_t, HelpTopic> topics;
  // Without this return a file that did not open would crash the loop below; the failed
  // expectation above has already been recorded.
  if (file == nullptr) return topics;
  // The index runs from 0 to the highest topic number, so the sample with topics 10, 11 and 101
  // has 102 places. Numbers without a topic fail to read and are passed over.
  for (std::size_t c = 0; c < file->index_size(); ++c) {
    const auto context = static_cast<std::uint16_t>(c);
    HelpTopic topic;
    if (file->ReadTopic(context, &topic).ok()) topics[context] = topic;
  }
  // What the reader returns must equal what the compiler gave the writer, so nothing gets lost in
  // the file format.
  EXPECT_EQ(topics, writer.topics());
  return topics;
}

TEST(HelpCompiler, CompilesTheSampleSourceIntoTopicsTheReaderReadsBack) {
  const std::map<std::uint16_t, HelpTopic> topics = CompileAndRead(HelpFixture("sample.hsrc"));
  ASSERT_EQ(topics.size(), 3u);
  const HelpTopic& start = topics.at(10);
  const std::string first =
      "The help window shows one topic at a time. Press Tab to reach a reference such as Keys "
      "or the Russian topic, and Enter to follow it.\n\n";
  EXPECT_EQ(start.paragraphs,
            (std::vector<HelpParagraph>{{first, true},
                                        {" Esc      close the window\n F1       help\n", false}}));
  // Offsets of cross references count from the start of the topic's joined text, not from the
  // paragraph they stand in.
  const std::string text = start.Text();
  ASSERT_EQ(start.cross_refs.size(), 2u);
  EXPECT_EQ(start.cross_refs[0].topic, 11);  // ".topic Keys" follows 10
  EXPECT_EQ(text.substr(start.cross_refs[0].offset, start.cross_refs[0].length), "Keys");
  EXPECT_EQ(start.cross_refs[1].topic, 101);
  EXPECT_EQ(text.substr(start.cross_refs[1].offset, start.cross_refs[1].length),
            "the Russian topic");

  const HelpTopic& keys = topics.at(11);
  EXPECT_EQ(keys.cross_refs,
            (std::vector<HelpCrossRef>{
                {10, static_cast<std::uint16_t>(keys.Text().find("start.\n")), 5}}));
  const HelpTopic& russian = topics.at(101);
  EXPECT_EQ(russian.paragraphs[0].text, std::string("Окно подсказки. Вернуться к началу.\n"_cp));
  ASSERT_EQ(russian.cross_refs.size(), 1u);
  // Offset and length count stored bytes. In code page 866 a Cyrillic letter is one byte, so
  // substr on the stored text cuts out exactly the word.
  EXPECT_EQ(russian.Text().substr(russian.cross_refs[0].offset, russian.cross_refs[0].length),
            std::string("началу"_cp));
  EXPECT_EQ(russian.cross_refs[0].topic, 10);
}

// sample.hlp is the sample as first compiled; a change of the bytes written is a change of the
// format that every help file already built depends on.
TEST(HelpCompiler, TheSampleCompilesToTheStoredBytes) {
  ui::HelpFileWriter writer;
  ASSERT_TRUE(CompileHelp(HelpFixture("sample.hsrc"), &writer).ok());
  std::string bytes;
  ASSERT_TRUE(writer.Build(&bytes).ok());
  EXPECT_EQ(bytes, HelpFixture("sample.hlp"));
}

TEST(HelpCompiler, LaysOutParagraphsBlankLinesAndEscapesAsWritten) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<HelpParagraph> expected;
  };
  // The flag of a paragraph is true for text that may be wrapped and false for lines kept as
  // written. Blank lines belong to the paragraph before them: "one" with two blank lines after it
  // ends in three line breaks. In the tab case x lands in column 8, and 7 blanks then lead to
  // column 16. A comment line does not end a paragraph, so "one" and "two" around it still join.
  const std::vector<Case> cases = {
      {"lines of a paragraph join with one space",
       ".topic A\none\ntwo  \nthree\n",
       {{"one two three\n", true}}},
      {"blank lines stay, those before and after the text go",
       ".topic A\n\n\none\n\n\ntwo\n\n\n.topic B = 5\nx\n",
       {{"one\n\n\n", true}, {"two\n", true}}},
      {"lines starting with a blank are kept one by one",
       ".topic A\nwrapped\n  kept\n  too\nmore\n",
       {{"wrapped\n", true}, {"  kept\n  too\n", false}, {"more\n", true}}},
      {"tabs go to stops of eight columns",
       ".topic A\n\tx\tyz\n",
       {{"        x       yz\n", false}}},
      {"double braces, a lone closing brace and a leading dot",
       ".topic A\n{{a} b\n..dot\n",
       {{"{a} b .dot\n", true}}},
      {"comments, CR LF, a byte order mark and no final line break",
       "\xEF\xBB\xBF.# note\r\n.topic A\r\none\r\n.# another\r\ntwo",
       {{"one two\n", true}}},
      {"a heart stands for byte 3, which centres", ".topic A\n♥Title\n", {{"\x03Title\n", true}}},
      {"Russian text in code page 866", ".topic A\nОкно\n", {{std::string("Окно\n"_cp), true}}},
  };
  for (const Case& c : cases) {
    const auto topics = CompileAndRead(c.source);
    // An assertion, not an expectation, because begin() of an empty map must not be dereferenced.
    ASSERT_FALSE(topics.empty()) << c.name;
    EXPECT_EQ(topics.begin()->second.paragraphs, c.expected) << c.name;
  }
}

TEST(HelpCompiler, ResolvesReferencesByNameOrByTheirTextWhateverTheCase) {
  const auto topics = CompileAndRead(
      ".topic Index = 3\n"
      "See {keys} and\n"
      "{the end:END}.\n"
      " {Меню} here\n"
      ".topic Keys = 7\n"
      "x\n"
      ".topic End\n"  // 8
      "y\n"
      ".topic меню = 200\n"
      "z\n");
  const HelpTopic& index = topics.at(3);
  EXPECT_EQ(index.Text(), std::string("See keys and the end.\n Меню here\n"_cp));
  // Each entry is topic, offset, length. "See keys and " is 13 bytes, so "the end" starts at 13
  // with length 7; its name END finds topic 8, the number after 7. The first line takes 22 bytes
  // with its break and a blank follows, which puts the Russian reference at 23. It matches a topic
  // name written in lower case, so case is ignored for Cyrillic too.
  EXPECT_EQ(index.cross_refs, (std::vector<HelpCrossRef>{{7, 4, 4}, {8, 13, 7}, {200, 23, 4}}));
  EXPECT_TRUE(topics.contains(8));
}

TEST(HelpCompiler, ErrorsNameTheLine) {
  struct Case {
    std::string source;
    int line;
    std::string message;  // a part of it
  };
  const std::vector<Case> cases = {
      {"", 0, "no \".topic\""},
      {"\n.# only a comment\n", 0, "no \".topic\""},
      {"text first\n.topic A\n", 1, "before the first \".topic\""},
      {".topic\n", 1, "needs a name"},
      {".topic A B\n", 1, "has blanks"},
      {".topic A{x}\n", 1, "has blanks or one of"},
      {".topic A = x\n", 1, "is not a number"},
      {".topic A = 65535\n", 1, "above 65534"},
      {".topic A = 65534\nx\n.topic B\n", 3, "above 65534"},
      {".topic A = 4\nx\n.topic a = 5\n", 3, "topic name \"a\" is given twice (first on line 1)"},
      {".topic A = 4\nx\n.topic B = 4\n", 3, "topic number 4 is given twice (first on line 1)"},
      {".topic A\n.include x\n", 2, "unknown directive \".include\""},
      {".topic A\nsee {B\n", 2, "not closed"},
      {".topic A\nsee {}\n", 2, "without text"},
      {".topic A\nsee {x:}\n", 2, "without a name"},
      {".topic A\nsee {a{b}\n", 2, "inside a cross reference"},
      {".topic A\nsee {" + std::string(256, 'r') + "}\n", 2, "at most 255"},
      {".topic A\n\nx\n\n see {Nowhere}\n", 5, "no topic named \"Nowhere\""},
      {".topic A\nsee {x:Two Words}\n", 2, "no topic named \"Two Words\""},
      {".topic A\nprice 5 €\n", 2, "\"€\" (U+20AC) is not in code page 866"},
      {".topic A\nbad \xC3(\n", 2, "malformed UTF-8"},
      {".topic A\nbell \x07\n", 2, "control character U+0007"},
      {".topic A\n" + std::string(65535, 'w') + "\n", 2, "passes 65535 bytes"},
      {".topic A\n" + std::string(40000, 'w') + "\n\n " + std::string(30000, 'u') + "\nsee {A}\n",
       5, "past byte 65535"},
  };
  for (const Case& c : cases) {
    ui::HelpFileWriter writer;
    const ScriptStatus status = CompileHelp(c.source, &writer);
    // Some sources are tens of thousands of characters long, so a failure shows just their
    // beginning.
    const std::string shown = c.source.substr(0, 40);
    ASSERT_FALSE(status.ok()) << shown;
    EXPECT_EQ(status.line(), c.line) << shown << ": " << status.message();
    EXPECT_NE(status.message().find(c.message), std::string::npos)
        << shown << ": " << status.message();
  }
}

TEST(HelpCompiler, AParagraphOfExactly65535BytesFitsWithItsLineBreak) {
  // 65534 letters and the line break make 65535, the largest size accepted; one letter more is an
  // error case above.
  const auto topics = CompileAndRead(".topic A\n" + std::string(65534, 'w') + "\n");
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics.begin()->second.paragraphs[0].text.size(), 65535u);
}

// --- The command ------------------------------------------------------------------------------

struct Outcome {
  int code;
  std::string err;
};

Outcome Help(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunVantres(args, out, err);
  // Neither success nor failure may write to standard output; messages go to the error stream.
  EXPECT_EQ(out.str(), "");
  return {code, err.str()};
}

TEST(HelpCommand, WritesAHelpFileThatOpensAtEveryTopic) {
  ScratchDir dir;
  const std::string output = (dir / "Morvalen.hlp").string();
  const Outcome run =
      Help({"help", std::string(VANTARO_TEST_DATA) + "/help/sample.hsrc", "-o", output});
  EXPECT_EQ(run.code, kExitOk) << run.err;
  std::unique_ptr<ui::HelpFile> file;
  ASSERT_TRUE(ui::HelpFile::OpenFile(output, &file).ok());
  EXPECT_TRUE(file->HasTopic(10));
  EXPECT_TRUE(file->HasTopic(11));
  EXPECT_TRUE(file->HasTopic(101));
  EXPECT_EQ(file->index_size(), 102u);
}

TEST(HelpCommand, ASourceErrorNamesFileAndLineAndLeavesTheOldFile) {
  ScratchDir dir;
  const std::string source = (dir / "bad.hsrc").string();
  const std::string output = (dir / "Morvalen.hlp").string();
  WriteFile(source, ".topic A\nsee {B}\n");
  WriteFile(output, "old");
  const Outcome run = Help({"help", source, "-o", output});
  EXPECT_EQ(run.code, kExitFailure);
  // The output path already holds a file at this point. The compile error must be found before
  // that file is touched, which the check for "old" confirms.
  EXPECT_EQ(run.err, source +
                         ":2: no topic named \"B\" (a reference {text:Name} names another "
                         "topic)\n");
  EXPECT_EQ(ReadFile(output), "old");

  const Outcome missing = Help({"help", (dir / "none.hsrc").string(), "-o", output});
  EXPECT_EQ(missing.code, kExitFailure);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;

  // The source is made valid first, so the failure that follows can come from the output path
  // alone.
  WriteFile(source, ".topic A\nfine\n");
  const Outcome unwritable = Help({"help", source, "-o", (dir / "no/such/dir.hlp").string()});
  EXPECT_EQ(unwritable.code, kExitFailure);
  EXPECT_NE(unwritable.err.find("dir.hlp"), std::string::npos) << unwritable.err;
}

TEST(HelpCommand, BadUsageExitsWithTwo) {
  // The cases lack an input or an output, give one of them twice, or use an unknown option. None
  // of the named files is created by the test, yet the result is the usage code and not the
  // failure code of an unreadable source: arguments are judged before any file is opened.
  const std::vector<std::vector<std::string>> cases = {
      {"help"},
      {"help", "a.hsrc"},
      {"help", "-o", "a.hlp"},
      {"help", "a.hsrc", "-o"},
      {"help", "a.hsrc", "b.hsrc", "-o", "a.hlp"},
      {"help", "a.hsrc", "-o", "a.hlp", "-o", "b.hlp"},
      {"help", "a.hsrc", "-x", "-o", "a.hlp"},
  };
  for (const auto& args : cases) {
    const Outcome run = Help(args);
    EXPECT_EQ(run.code, kExitUsage) << args.size();
    EXPECT_NE(run.err.find("; see vantres --help\n"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace vantres
