/*
 * Runs the command line in process: Vantres passes an argument list to RunVantres with two string
 * streams and returns the exit code and both texts. Tests write their inputs into a ScratchDir or
 * take fixtures, and several feed the file one command wrote to the next command, so the steps
 * inside them depend on their order. Bad usage, failed work and success are told apart by exit
 * code. Messages are counted in lines as well as searched, since a failure should print one line.
 */
#include "tools/vantres/vantres.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/tools/vantres/test_files.h"

namespace vantres {
namespace {

using testing::FixturePath;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// Both streams are kept apart so that a test can require one of them to stay empty.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// The list starts with the command; the program's own name is not part of it.
Outcome Vantres(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunVantres(args, out, err);
  return {code, out.str(), err.str()};
}

// Counts line ends, not pieces of text: a message without its final newline counts as 0, so a
// check for one line also demands the newline.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(VantresCommandLine, BadUsageIsOneLineAndExitsWithTwo) {
  // None of the named files is created, so kExitUsage instead of kExitFailure shows that the
  // arguments are judged before a file is opened. The empty first list is a call without
  // arguments, and an empty name after -o is refused just like a missing one.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", "x"},
      {"list"},
      {"list", "a", "b"},
      {"strings"},
      {"dump", "f", "k", "extra"},
      {"compile", "s.vrs"},
      {"compile", "-o", "out.stl"},
      {"compile", "s.vrs", "-o"},
      {"compile", "s.vrs", "-o", "a", "-o", "b"},
      {"compile", "s.vrs", "t.vrs", "-o", "a"},
      {"compile", "s.vrs", "--force", "-o", "a"},
      {"list", "f", "-o", "x"},
      {"decompile"},
      {"decompile", "f", "k", "extra"},
      {"compile", "s.vrs", "-o", "a", "--readable"},
      {"compile", "s.vrs", "-o", ""},
  };
  for (const auto& args : cases) {
    const Outcome run = Vantres(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run.code, kExitUsage) << shown;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(run.err.rfind("vantres: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("; see vantres --help\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << shown;
  }
}

TEST(VantresCommandLine, HelpGoesToStandardOutputAndListsTheExitCodes) {
  const Outcome run = Vantres({"--help"});
  EXPECT_EQ(run.code, kExitOk);
  EXPECT_NE(run.out.find("vantres compile SCRIPT -o FILE"), std::string::npos);
  EXPECT_NE(run.out.find("Exit codes:"), std::string::npos);
  EXPECT_EQ(run.err, "");
  // Asked for help after a command, it still helps.
  EXPECT_EQ(Vantres({"compile", "--help"}).out, run.out);
}

TEST(VantresCommandLine, CompiledScriptReadsBackWithEveryKeyAndString) {
  ScratchDir dir;
  const std::string script = (dir / "m.vrs").string();
  const std::string stl = (dir / "Morvalen.stl").string();
  WriteFile(script,
            "resource \"Strings\" stringlist {\n"
            "  101 \"Подождите...\"\n"
            "  102 \"\\cЦентр\"\n"
            "}\n"
            "resource \"Окно\" stringcollection { \"один\" \"два\" }\n");
  Outcome run = Vantres({"compile", script, "-o", stl});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(run.out + run.err, "");

  run = Vantres({"list", stl});
  EXPECT_EQ(run.code, kExitOk) << run.err;
  // The columns are key, type and record size. The 18 bytes of the second record are type id 2,
  // count, limit and delta 6, the two texts with their length bytes 5 + 4, and the duplicates byte
  // 1; a Cyrillic letter takes one byte in code page 866.
  EXPECT_EQ(run.out, "Strings\t52\t32\nОкно\t51\t18\n");
  run = Vantres({"strings", stl});
  // Without a key the command prints the list "Strings" and leaves the other resource out. The \c
  // of the script comes out as the raw byte 3, not as an escape.
  EXPECT_EQ(run.out, "101\tПодождите...\n102\t\x03Центр\n");
  run = Vantres({"strings", stl, "Окно"});
  // A string collection has no numbers of its own, so the positions 0 and 1 stand where a string
  // list shows its keys.
  EXPECT_EQ(run.out, "0\tодин\n1\tдва\n");
  run = Vantres({"dump", stl, "Окно"});
  EXPECT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(run.out,
            "resource \"Окно\" (18 bytes): string collection (type 51)\n"
            "  count 2, limit 2, delta 8\n"
            "  [0] \"один\"\n"
            "  [1] \"два\"\n"
            "  duplicates: 0\n");
  // -o may come first.
  const std::string col = (dir / "FileCol.col").string();
  // Four backslashes here are two in the script and one in the stored string.
  WriteFile(script, "collection stringcollection { \"a:\\\\\" }\n");
  ASSERT_EQ(Vantres({"compile", "-o", col, script}).code, kExitOk);
  run = Vantres({"list", col});
  // A collection file has no keys, so the listing is the type alone.
  EXPECT_EQ(run.out, "51\n");
}

TEST(VantresCommandLine, AScriptErrorIsOneLineAndKeepsTheOldFile) {
  ScratchDir dir;
  const std::string script = (dir / "bad.vrs").string();
  const std::string stl = (dir / "Morvalen.stl").string();
  // The output file exists before the failing run, so even opening it for writing would show, as
  // truncation would lose these bytes.
  WriteFile(stl, "old bytes");
  WriteFile(script, "resource \"Strings\" stringlist {\n  101 \"ok\"\n  102 \"5 €\"\n}\n");
  const Outcome run = Vantres({"compile", script, "-o", stl});
  EXPECT_EQ(run.code, kExitFailure);
  EXPECT_EQ(run.err, script + ":3: character \"€\" (U+20AC) is not in code page 866\n");
  EXPECT_EQ(ReadFile(stl), "old bytes");
}

TEST(VantresCommandLine, FailuresAreOneLineNamingTheFileWithExitOne) {
  ScratchDir dir;
  const std::string damaged = FixturePath("damaged.stl");
  const std::string missing = (dir / "nothing.stl").string();
  struct Case {
    std::vector<std::string> args;
    std::string err_part;
  };
  // The two bad keys fail at different points: "Nope" converts to code page 866 and is then not
  // found, while the euro sign already stops the conversion.
  const Case cases[] = {
      {{"list", damaged}, "damaged.stl: Corrupt: "},
      {{"strings", damaged}, "damaged.stl: Corrupt: "},
      {{"list", missing}, "cannot open " + missing},
      {{"strings", FixturePath("classic.stl"), "Nope"}, "no resource \"Nope\" in the file"},
      {{"strings", FixturePath("classic.stl"), "Ключ€"}, "code page 866 lacks"},
      {{"strings", FixturePath("coll.col")}, "type 50, not a string list"},
      {{"compile", missing, "-o", (dir / "x").string()}, "cannot open " + missing},
  };
  for (const Case& c : cases) {
    const Outcome run = Vantres(c.args);
    EXPECT_EQ(run.code, kExitFailure) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    // These commands print nothing on failure, not even a part of the list; dump differs and shows
    // what it read.
    EXPECT_EQ(run.out, "") << c.args[0] << " " << c.args[1];
  }
}

TEST(VantresCommandLine, DecompileWritesTheScriptThatCompilesBackAndNotesTheRest) {
  ScratchDir dir;
  const std::string stl = (dir / "sample.stl").string();
  ASSERT_EQ(Vantres({"compile", FixturePath("sample.vrs"), "-o", stl}).code, kExitOk);
  const Outcome shown = Vantres({"decompile", stl});
  EXPECT_EQ(shown.code, kExitOk) << shown.err;
  // No notes means that the whole file can be expressed as a script, which the byte comparison
  // below relies on.
  EXPECT_EQ(shown.err, "");
  const std::string script = (dir / "again.vrs").string();
  const Outcome written = Vantres({"decompile", "-o", script, stl});
  EXPECT_EQ(written.code, kExitOk) << written.err;
  EXPECT_EQ(written.out, "");
  // With -o the script goes to the file alone, and it is the same text that standard output gets
  // without it.
  EXPECT_EQ(ReadFile(script), shown.out);
  const std::string again = (dir / "again.stl").string();
  ASSERT_EQ(Vantres({"compile", script, "-o", again}).code, kExitOk);
  // Compares the compiled bytes, not the scripts, so a lost limit, order or flag would show even
  // if both scripts looked alike.
  EXPECT_EQ(ReadFile(again), ReadFile(stl));

  // What cannot come back byte for byte is noted on standard error, one line each.
  const Outcome classic = Vantres({"decompile", FixturePath("classic.stl")});
  // A note is no failure: the part kept as bytes still reaches the script, so the exit code stays
  // kExitOk.
  EXPECT_EQ(classic.code, kExitOk);
  EXPECT_EQ(Lines(classic.err), 2) << classic.err;
  EXPECT_NE(classic.err.find("vantres: note: "), std::string::npos);
  EXPECT_NE(classic.err.find("resource \"Menu\": menu bar (type 40) kept as bytes"),
            std::string::npos)
      << classic.err;

  // A damaged file is one line and exit code 1; an old script stays as it was.
  WriteFile(script, "old");
  const Outcome damaged = Vantres({"decompile", FixturePath("damaged.stl"), "-o", script});
  EXPECT_EQ(damaged.code, kExitFailure);
  EXPECT_EQ(Lines(damaged.err), 1) << damaged.err;
  EXPECT_EQ(ReadFile(script), "old");
}

TEST(VantresCommandLine, DumpShowsWhatItCouldReadBeforeTheDamage) {
  ScratchDir dir;
  const std::string col = (dir / "cut.col").string();
  const std::string whole = testing::Fixture("strcol.col");
  // The head takes 8 bytes (type id, count, limit, delta), the empty item 1 and "a:\" 4, which
  // makes 13. The 3 bytes left are too few for the third item.
  WriteFile(col, whole.substr(0, 16));  // the head, the empty item and "a:\", then half of one
  const Outcome run = Vantres({"dump", col});
  EXPECT_EQ(run.code, kExitFailure);
  // The count still reads 4, as the head states it, although two items follow. The item is shown
  // in quoted form, so its one backslash appears as two.
  EXPECT_EQ(run.out,
            "collection file (16 bytes): string collection (type 51)\n"
            "  count 4, limit 10, delta 6\n"
            "  [0] \"\"\n"
            "  [1] \"a:\\\\\"\n");
  EXPECT_NE(run.err.find("cut.col: Truncated: "), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vantres
