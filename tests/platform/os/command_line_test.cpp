/*
 * Checks how argument lists are turned into options and operands, and what is answered when they
 * cannot be. The first four tests send lists through ReadArgs, which collects the result code, the
 * parsed line and the text of both output streams. An empty code means the program may go on with
 * the parsed line, 0 that help or the version was printed, and kExitUsage that one line went to
 * the error stream. The last two tests call the variant without operands and the error writer
 * directly. Most cases stand in tables, and a failure prints the arguments concerned.
 */
#include "platform/os/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace os {
namespace {

// Each entry has the long name, the short letter or 0 for none, and whether a value is required.
// Help and version are not listed, yet the reader answers them.
constexpr OptionSpec kOptions[] = {
    {"output", 'o', true},
    {"title", 0, true},
    {"quiet", 'q', false},
};
constexpr ProgramInfo kProgram = {"prog", "usage: prog [-q] [-o FILE] ARG...\n"};

struct Read {
  std::optional<int> code;
  CommandLine line;
  std::string out;
  std::string err;
};

// Fresh streams and a fresh line for each call, so nothing from one case can show up in the next.
Read ReadArgs(const std::vector<std::string>& args) {
  Read read;
  std::ostringstream out, err;
  read.code = ReadCommandLine(kProgram, kOptions, args, out, err, &read.line);
  read.out = out.str();
  read.err = err.str();
  return read;
}

// The brackets keep the boundaries visible: "a" and "b" give "[a][b]", while a single "ab" gives
// "[ab]". An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += "[" + item + "]";
  return text;
}

TEST(CommandLine, ReadsOptionsAndOperandsInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string operands;
    std::string output;  // the value of --output, "-" when absent
    bool quiet;
  };
  // Points to keep: "-of" is -o with the value "f"; "--output=" gives an empty value, which is not
  // the same as an absent one; and after "--" even --help is an operand.
  const Case cases[] = {
      {{}, "", "-", false},
      {{"a", "b"}, "[a][b]", "-", false},
      {{"a", "-o", "f", "b"}, "[a][b]", "f", false},
      {{"-of", "a"}, "[a]", "f", false},
      {{"--output=f", "a"}, "[a]", "f", false},
      {{"--output", "f", "-q", "a"}, "[a]", "f", true},
      {{"--output="}, "", "", false},
      {{"-q", "--", "-o", "--help"}, "[-o][--help]", "-", true},
      // A lone dash and negative numbers are operands.
      {{"-", "-3", "-12x"}, "[-][-3][-12x]", "-", false},
      // A value may itself begin with a dash.
      {{"-o", "-q"}, "", "-q", false},
  };
  for (const Case& c : cases) {
    const Read read = ReadArgs(c.args);
    EXPECT_FALSE(read.code.has_value()) << Joined(c.args) << read.err;
    EXPECT_EQ(Joined(read.line.operands()), c.operands) << Joined(c.args);
    const std::string* output = read.line.Value("output");
    EXPECT_EQ(output != nullptr ? *output : "-", c.output) << Joined(c.args);
    EXPECT_EQ(read.line.Has("quiet"), c.quiet) << Joined(c.args);
    // A successful read must print nothing on either stream.
    EXPECT_EQ(read.out + read.err, "") << Joined(c.args);
  }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWhereverTheyStand) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Help wins over an unknown option and over --version, even when those come first, so an error
  // must not be reported before the whole list has been searched for it.
  const Case cases[] = {
      {{"--help"}, std::string(kProgram.help)},
      {{"-h"}, std::string(kProgram.help)},
      {{"a", "--bogus", "--help"}, std::string(kProgram.help)},
      {{"--version", "--help"}, std::string(kProgram.help)},
      {{"--version"}, "prog " + std::string(ProgramVersion()) + "\n"},
      {{"x", "-o", "f", "--version"}, "prog " + std::string(ProgramVersion()) + "\n"},
  };
  for (const Case& c : cases) {
    const Read read = ReadArgs(c.args);
    EXPECT_EQ(read.code, 0) << Joined(c.args);
    EXPECT_EQ(read.out, c.out) << Joined(c.args);
    EXPECT_EQ(read.err, "") << Joined(c.args);
  }
  // With an empty version the cases above would still match, since they build their expected text
  // from the same function.
  EXPECT_FALSE(ProgramVersion().empty());
}

TEST(CommandLine, AUsageErrorIsOneLineNamingTheProblemAndExitsWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  // A missing value is reported with the spelling that was typed, but a repeat across -o and
  // --output uses the long name. "--bogus=1" loses its value in the message, and "-qq" counts as
  // -q with the value "q", not as -q twice.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"a", "-o"}, "-o needs a value"},
      {{"--title"}, "--title needs a value"},
      {{"-o", "a", "--output", "b"}, "--output is given twice"},
      {{"--quiet=yes"}, "--quiet takes no value (\"--quiet=yes\" gives one)"},
      {{"-qq"}, "-q takes no value (\"-qq\" gives one)"},
  };
  for (const Case& c : cases) {
    const Read read = ReadArgs(c.args);
    EXPECT_EQ(read.code, kExitUsage) << Joined(c.args);
    EXPECT_EQ(read.out, "") << Joined(c.args);
    EXPECT_EQ(read.err, "prog: " + c.problem + "; see prog --help\n") << Joined(c.args);
  }
}

TEST(CommandLine, TellsWhichOptionBelongsToNoGivenCommand) {
  const Read read = ReadArgs({"a", "-q", "--title", "t"});
  ASSERT_FALSE(read.code.has_value());
  EXPECT_EQ(read.line.FirstOptionOutside({"quiet", "title"}), std::nullopt);
  EXPECT_EQ(read.line.FirstOptionOutside({"quiet"}), "--title");
  // With nothing allowed, the first option in the order given is returned, and as typed: "-q", not
  // "--quiet".
  EXPECT_EQ(read.line.FirstOptionOutside({}), "-q");
  ASSERT_NE(read.line.Value("title"), nullptr);
  EXPECT_EQ(*read.line.Value("title"), "t");
  EXPECT_EQ(read.line.Value("output"), nullptr);
}

TEST(CommandLine, AProgramWithoutOperandsRefusesOneAndAnswersHelp) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> code;
    std::string err;
  };
  // This variant gets no option table, so -q, valid in the other tests, is unknown here. The text
  // for an unexpected argument takes in the program's name.
  const Case cases[] = {
      {{}, std::nullopt, ""},
      {{"--help"}, 0, ""},
      {{"dir"},
       kExitUsage,
       "prog: unexpected argument \"dir\" (prog works on the current directory); see prog "
       "--help\n"},
      {{"-q"}, kExitUsage, "prog: unknown option -q; see prog --help\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(ReadCommandLineWithoutOperands(kProgram, c.args, out, err), c.code) << Joined(c.args);
    EXPECT_EQ(err.str(), c.err) << Joined(c.args);
  }
}

TEST(CommandLine, UsageErrorWritesTheSameLineForTheProgramsOwnProblems) {
  std::ostringstream err;
  // The return value is the exit code, so a caller can write the message and return in one
  // statement.
  EXPECT_EQ(UsageError(err, "vantdb", "no command given"), 2);
  EXPECT_EQ(err.str(), "vantdb: no command given; see vantdb --help\n");
}

}  // namespace
}  // namespace os
