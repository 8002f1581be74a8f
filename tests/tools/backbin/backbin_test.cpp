// The desktop picture compiler: the bytes it makes from a source, and the sources it refuses.
#include "tools/backbin/backbin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace backbin {
namespace {

// A source of 23 rows: `row0` as the first picture row, `attr0` as the first attribute row,
// every other row empty (padded).
std::string Source(const std::string& row0, const std::string& attr0,
                   const std::string& head = "colour ' ' 07\ncolour a 1E\n") {
  std::string s = "# test picture\n" + head + "picture\n" + row0 + "\n";
  for (int i = 1; i < kRows; ++i) s += "\n";
  s += "attributes\n" + attr0 + "\n";
  for (int i = 1; i < kRows; ++i) s += "\n";
  return s;
}

TEST(Backbin, MakesCellsOfCharacterAndAttributeRowByRow) {
  // Only three attribute letters for a longer text, so the fourth cell has to take its colour from
  // padding.
  CompileResult r = CompilePicture(Source("╔═ Привет", "aaa"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.bytes.size(), kPictureSize);
  // Each cell is two bytes, the character in code page 866 and then its colour. П is byte 8F and
  // lies past the "aaa", so it gets the blank legend's 07, not 1E.
  const std::string expected_start = "\xC9\x1E\xCD\x1E\x20\x1E\x8F\x07";  // ╔ ═ blank П
  EXPECT_EQ(r.bytes.substr(0, 8), expected_start);
  // Padding: blanks in the blank legend's colour to the end of the row and below.
  EXPECT_EQ(r.bytes.substr(2 * 79, 2), std::string(" \x07"));
  EXPECT_EQ(r.bytes.substr(kPictureSize - 2, 2), std::string(" \x07"));
}

TEST(Backbin, ADefaultLegendPadsShortAttributeRows) {
  // This head replaces the usual one, so the blank has no colour here. The attribute row is empty,
  // and the 4F under 'x' can only come from `default a`.
  CompileResult r = CompilePicture(Source("x", "", "colour a 4F\ndefault a\n"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bytes.substr(0, 2), std::string("x\x4F"));
}

TEST(Backbin, RefusesWhatWouldNotMakeAPictureAndNamesTheLine) {
  // Rows and columns in messages count from 1. Where something is absent, the number is the place
  // the compiler stopped or the section began: without attributes that is 25, the last of the 23
  // rows after two head lines, while too few rows are reported at "picture" itself.
  struct Case {
    const char* name;
    std::string source;
    std::string error_start;
  } cases[] = {
      {"a letter without colour", Source("x", "ab"), "29: letter 'b' in column 2"},
      {"a character outside code page 866", Source("€", "a"), "5: character U+20AC"},
      {"a row of 81 characters", Source(std::string(81, 'x'), "a"), "5: more than 80"},
      {"no attributes", "colour a 07\npicture\n" + std::string(23, '\n'), "25: no attributes"},
      {"too few rows", "picture\nx\n", "1: picture needs 23"},
      {"a bad legend", "colour a 7\n", "1: expected: colour"},
      {"a stray line", "hello\n", "1: unexpected line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompileResult r = CompilePicture(c.source);
    EXPECT_FALSE(r.ok);
    // Only the start is compared, so the wording after it may change; the line number may not.
    EXPECT_EQ(r.error.substr(0, c.error_start.size()), c.error_start) << r.error;
  }
}

TEST(Backbin, TheCommandLineWritesTheFileOrLeavesTheOldOne) {
  // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/backbin-test-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  const std::string good = dir + "/good.pic";
  const std::string bad = dir + "/bad.pic";
  const std::string out = dir + "/Back.bin";
  {
    FILE* f = fopen(good.c_str(), "w");
    fputs(Source("x", "a").c_str(), f);
    fclose(f);
  }
  {
    FILE* f = fopen(bad.c_str(), "w");
    fputs("hello\n", f);
    fclose(f);
  }
  std::string printed, err;
  const char* ok_args[] = {"backbin", good.c_str(), "-o", out.c_str()};
  EXPECT_EQ(RunBackbin(4, ok_args, &printed, &err), 0) << err;
  EXPECT_EQ(std::filesystem::file_size(out), kPictureSize);
  // The same output path as the good run, so the size check below shows that a refused source has
  // not truncated the earlier picture.
  const char* bad_args[] = {"backbin", bad.c_str(), "-o", out.c_str()};
  EXPECT_EQ(RunBackbin(4, bad_args, &printed, &err), 1);
  EXPECT_NE(err.find("bad.pic:1: unexpected line"), std::string::npos) << err;
  EXPECT_EQ(std::filesystem::file_size(out), kPictureSize);
  const char* usage[] = {"backbin", good.c_str()};
  // The message of the failed run is still in `err`, and the next check compares the whole string.
  err.clear();
  EXPECT_EQ(RunBackbin(2, usage, &printed, &err), 2);
  EXPECT_EQ(err, "backbin: needs -o FILE; see backbin --help\n");
  EXPECT_EQ(printed, "");
  std::filesystem::remove_all(dir);
}

TEST(Backbin, TheDemoPictureCompiles) {
  std::ifstream in(std::string(VANTARO_SOURCE_DIR) + "/resources/back.pic");
  ASSERT_TRUE(in);
  // The empty braces make the default iterator, which marks the end of the stream.
  const std::string source((std::istreambuf_iterator<char>(in)), {});
  CompileResult r = CompilePicture(source);
  EXPECT_TRUE(r.ok) << r.error;
}

}  // namespace
}  // namespace backbin
