/*
 * Checks how the engine settings pass between a text of eight lines, a record with a separate
 * texts path, and a file on disk. The parsing tests work on strings alone and fix the number
 * rules, the defaults for absent lines and the promise that a failed reading changes nothing. The
 * file tests add finding the file and replacing it whole. Records filled with unusual values show
 * which fields a call touched, and scratch directories show which files it left. Failures arrive
 * as a status that holds either a system error number or the number of the bad line.
 */
#include "common/engine_settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/common/scratch_dir.h"

namespace common {
namespace {

using test_support::ReadFileBytes;
using test_support::ScratchDir;
using test_support::WriteFileBytes;

// The lines are, in order, the mode, the buffer size, the tables, the record buffers, the locks,
// the files, the control directory and the texts path. Each ends with CR LF, the last one too.
constexpr std::string_view kNetworkExample =
    "1\r\n32\r\n10\r\n20\r\n16\r\n20\r\nF:\\BASE\\\r\nF:\\BASE\r\n";

// A record whose every field differs from what any reading sets, to see what a reading touched.
EngineSettings Sentinel() {
  // A field added to the record needs a value here and a line in ExpectSameRecord, or the tests
  // for untouched records will not notice it.
  EngineSettings s;
  s.mode = 7;
  s.buffer_size = 1111;
  s.max_tables = 2222;
  s.max_record_buffers = 3333;
  s.max_locks = 4444;
  s.max_files = 5555;
  s.sort_order = 9;
  s.hardware_error_handler = 9;
  s.network_type = 9;
  s.control_directory = "old control";
  s.user_name = "old user";
  s.shared_access = 9;
  s.option1 = 9;
  s.option2 = 9;
  return s;
}

// Fields are compared one by one, so a failure names the field that changed.
void ExpectSameRecord(const EngineSettings& a, const EngineSettings& b) {
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.buffer_size, b.buffer_size);
  EXPECT_EQ(a.max_tables, b.max_tables);
  EXPECT_EQ(a.max_record_buffers, b.max_record_buffers);
  EXPECT_EQ(a.max_locks, b.max_locks);
  EXPECT_EQ(a.max_files, b.max_files);
  EXPECT_EQ(a.sort_order, b.sort_order);
  EXPECT_EQ(a.hardware_error_handler, b.hardware_error_handler);
  EXPECT_EQ(a.network_type, b.network_type);
  EXPECT_EQ(a.control_directory, b.control_directory);
  EXPECT_EQ(a.user_name, b.user_name);
  EXPECT_EQ(a.shared_access, b.shared_access);
  EXPECT_EQ(a.option1, b.option1);
  EXPECT_EQ(a.option2, b.option2);
}

// Holds one text and what each of its eight lines must give. The fields that do not come from the
// file are the same for all cases and are checked in the loop.
struct ParseCase {
  const char* what;
  std::string text;
  int mode;
  int sizes[5];  // buffer size, tables, record buffers, locks, files
  std::string control_directory;
  std::string texts_path;
};

TEST(ParseEngineSettings, ReadsEachLineAsTheFileFormatSays) {
  const ParseCase cases[] = {
      {"the network example",
       std::string(kNetworkExample),
       1,
       {32, 10, 20, 16, 20},
       "F:\\BASE\\",
       "F:\\BASE"},
      {"any number but 0 on line 1 is network mode",
       "5\r\n8\r\n1\r\n1\r\n1\r\n3\r\n\r\n\r\n",
       1,
       {8, 1, 1, 1, 3},
       "",
       ""},
      {"0 on line 1 is local mode",
       "0\r\n8\r\n1\r\n1\r\n1\r\n3\r\nC:\\\r\nD:\r\n",
       0,
       {8, 1, 1, 1, 3},
       "C:\\",
       "D:"},
      {"a six-line file has empty paths",
       "1\r\n32\r\n10\r\n20\r\n16\r\n20\r\n",
       1,
       {32, 10, 20, 16, 20},
       "",
       ""},
      {"a value above 65535 keeps its low 16 bits",
       "0\r\n0\r\n70000\r\n0\r\n0\r\n0\r\n",
       0,
       {0, 70000 - 65536, 0, 0, 0},
       "",
       ""},
      {"a value above 32767 wraps to negative",
       "0\r\n40000\r\n0\r\n0\r\n0\r\n0\r\n",
       0,
       {40000 - 65536, 0, 0, 0, 0},
       "",
       ""},
      {"many digits still give the low 16 bits",
       "0\r\n18446744073709551617\r\n",
       0,
       {1, 0, 0, 0, 0},
       "",
       ""},
      {"signs",
       "0\r\n-5\r\n+7\r\n-70000\r\n-0\r\n-32768\r\n",
       0,
       {-5, 7, -4464, 0, -32768},
       "",
       ""},
      {"65536 on line 1 is 0 in 16 bits, so local", "65536\r\n", 0, {0, 0, 0, 0, 0}, "", ""},
      {"blanks before a number and text after it are skipped",
       " \t 32 KB\r\n\t10\t\r\n20x\r\n16 16\r\n  20\r\n3;\r\n",
       1,
       {10, 20, 16, 20, 3},
       "",
       ""},
      {"lone LF line ends",
       "1\n32\n10\n20\n16\n20\nF:\\BASE\\\nF:\\BASE\n",
       1,
       {32, 10, 20, 16, 20},
       "F:\\BASE\\",
       "F:\\BASE"},
      {"no line end after the last line",
       "1\r\n32\r\n10\r\n20\r\n16\r\n20\r\nF:\\\r\nF:",
       1,
       {32, 10, 20, 16, 20},
       "F:\\",
       "F:"},
      {"an empty file reads as zeros", "", 0, {0, 0, 0, 0, 0}, "", ""},
      {"lines missing at the end read as 0", "1\r\n32\r\n", 1, {32, 0, 0, 0, 0}, "", ""},
      {"blanks that run into the end of the file read as 0",
       "1\r\n32\r\n  ",
       1,
       {32, 0, 0, 0, 0},
       "",
       ""},
      {"line 7 is cut to 81 characters and line 8 to 255",
       "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n" + std::string(100, 'c') + "\r\n" + std::string(300, 't') +
           "\r\n",
       0,
       {0, 0, 0, 0, 0},
       std::string(81, 'c'),
       std::string(255, 't')},
      {"lines after the eighth are ignored",
       std::string(kNetworkExample) + "junk\r\nmore\r\n",
       1,
       {32, 10, 20, 16, 20},
       "F:\\BASE\\",
       "F:\\BASE"},
      {"a number ends at the first non-digit", "0x10\r\n12.5\r\n", 0, {12, 0, 0, 0, 0}, "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The record starts with values that no case expects, so a field the parser forgot to set
    // shows up as a mismatch.
    EngineSettings s = Sentinel();
    std::string texts = "old texts";
    ASSERT_TRUE(ParseEngineSettings(c.text, &s, &texts).ok());
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.buffer_size, c.sizes[0]);
    EXPECT_EQ(s.max_tables, c.sizes[1]);
    EXPECT_EQ(s.max_record_buffers, c.sizes[2]);
    EXPECT_EQ(s.max_locks, c.sizes[3]);
    EXPECT_EQ(s.max_files, c.sizes[4]);
    EXPECT_EQ(s.control_directory, c.control_directory);
    EXPECT_EQ(texts, c.texts_path);
    // The fixed fields are set by every successful reading.
    EXPECT_EQ(s.sort_order, 0);
    EXPECT_EQ(s.hardware_error_handler, 0);
    // The network type is 1 after each successful reading, in local mode as well.
    EXPECT_EQ(s.network_type, 1);
    EXPECT_EQ(s.user_name, "");
    EXPECT_EQ(s.shared_access, 0);
    EXPECT_EQ(s.option1, 0);
    EXPECT_EQ(s.option2, 0);
  }
}

TEST(ParseEngineSettings, KeepsPathBytesAsTheyAre) {
  // Blanks and tabs are skipped before a number but belong to a path, at its end too. The second
  // path below ends with a lone LF, so no CR may be dropped or added either.
  const std::string path = " \x8F\xE3\xE2\xEC\t\\ ";  // code page 866 letters, blanks, a tab
  EngineSettings s;
  std::string texts;
  ASSERT_TRUE(ParseEngineSettings("1\r\n1\r\n1\r\n1\r\n1\r\n3\r\n" + path + "\r\n" + path + "\n",
                                  &s, &texts)
                  .ok());
  EXPECT_EQ(s.control_directory, path);
  EXPECT_EQ(texts, path);
}

TEST(ParseEngineSettings, ReportsTheFirstLineWithoutANumberAndTouchesNothing) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"abc\r\n", 1},
      {"1\r\n\r\n10\r\n", 2},  // an empty line is not a missing one
      {"1\r\n32\r\nten\r\n20\r\n", 3},
      {"1\r\n32\r\n10\r\n-\r\n16\r\n20\r\n", 4},  // a sign alone
      {"1\r\n32\r\n10\r\n20\r\n+ 16\r\n20\r\n", 5},
      {"1\r\n32\r\n10\r\n20\r\n16\r\n \t\r\n", 6},
      {"1\r\n32\r\nx\r\ny\r\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EngineSettings s = Sentinel();
    std::string texts = "old texts";
    const SettingsStatus status = ParseEngineSettings(c.text, &s, &texts);
    ASSERT_TRUE(status.IsMalformedNumber());
    EXPECT_EQ(status.line(), c.line);
    // The exit code is the same whichever line is bad; the line itself is available only from the
    // status.
    EXPECT_EQ(status.ExitCode(), kMalformedNumberExit);
    ExpectSameRecord(s, Sentinel());
    EXPECT_EQ(texts, "old texts");
  }
}

// The mode is written as 1 for any value but 0, so 5 becomes 1. Negative numbers keep their sign,
// which lets the parser read the same 16-bit value again.
TEST(FormatEngineSettings, WritesModeAsZeroOrOneAndNumbersInPlainDecimal) {
  EngineSettings s;
  s.mode = 5;
  s.buffer_size = 0;
  s.max_tables = -4464;
  s.max_record_buffers = 512;
  s.max_locks = 1;
  s.max_files = 255;
  s.control_directory = "";
  EXPECT_EQ(FormatEngineSettings(s, "x"), "1\r\n0\r\n-4464\r\n512\r\n1\r\n255\r\n\r\nx\r\n");
  s.mode = 0;
  EXPECT_EQ(FormatEngineSettings(s, "").substr(0, 3), "0\r\n");
}

TEST(EngineSettingsFile, RoundTripsTheNetworkExampleByteForByte) {
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string original = ReadFileBytes(VANTARO_TEST_DATA "/morvalen-network.env");
  // Ties the constant in this file to the sample on disk, so tests that use either of them speak
  // of the same bytes.
  ASSERT_EQ(original, kNetworkExample);
  WriteFileBytes(dir / "morvalen.env", original);

  EngineSettings s;
  std::string texts;
  // The path given is the directory, and the settings file is found in it. Other tests pass the
  // path of the file itself, which works too.
  ASSERT_TRUE(ReadEngineSettings(dir.path(), s, texts).ok());
  // The file is removed so that the bytes compared at the end can only come from the write.
  std::filesystem::remove(dir / "morvalen.env");
  ASSERT_TRUE(WriteEngineSettings(dir.path(), s, texts).ok());
  EXPECT_EQ(ReadFileBytes(dir / "morvalen.env"), original);
}

TEST(EngineSettingsFile, WritesAFiveOnLineOneBackAsOne) {
  ScratchDir dir;
  const auto file = dir / "morvalen.env";
  WriteFileBytes(file, "5\r\n32\r\n10\r\n20\r\n16\r\n20\r\nF:\\BASE\\\r\nF:\\BASE\r\n");
  EngineSettings s;
  std::string texts;
  ASSERT_TRUE(ReadEngineSettings(file, s, texts).ok());
  EXPECT_EQ(s.mode, 1);
  ASSERT_TRUE(WriteEngineSettings(file, s, texts).ok());
  EXPECT_EQ(ReadFileBytes(file), kNetworkExample);
}

TEST(EngineSettingsFile, MissingFileLeavesTheRecordUntouchedAndReportsENOENT) {
  ScratchDir dir;
  EngineSettings s = Sentinel();
  std::string texts = "old texts";
  const SettingsStatus status = ReadEngineSettings(dir / "morvalen.env", s, texts);
  ASSERT_TRUE(status.IsIoError());
  EXPECT_EQ(status.error_number(), ENOENT);
  // For a system error the exit code is the error number itself, and ENOENT is 2.
  EXPECT_EQ(status.ExitCode(), 2);
  ExpectSameRecord(s, Sentinel());
  EXPECT_EQ(texts, "old texts");
  // Reading does not create the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "morvalen.env"));
}

TEST(EngineSettingsFile, MalformedFileGivesExitCode106) {
  ScratchDir dir;
  WriteFileBytes(dir / "morvalen.env", "1\r\n32\r\nmany\r\n20\r\n16\r\n20\r\n\r\n\r\n");
  EngineSettings s = Sentinel();
  std::string texts;
  const SettingsStatus status = ReadEngineSettings(dir.path(), s, texts);
  EXPECT_TRUE(status.IsMalformedNumber());
  EXPECT_EQ(status.line(), 3);
  EXPECT_EQ(status.ExitCode(), 106);
  ExpectSameRecord(s, Sentinel());
}

// Works on a file system that distinguishes letter case. The name is matched without regard to
// case, and the spelling found on disk is used for writing as well.
TEST(EngineSettingsFile, FindsAndRewritesTheFileUnderAnotherLetterCase) {
  ScratchDir dir;
  WriteFileBytes(dir / "MORVALEN.ENV", kNetworkExample);
  EngineSettings s;
  std::string texts;
  ASSERT_TRUE(ReadEngineSettings(dir.path(), s, texts).ok());
  EXPECT_EQ(s.buffer_size, 32);
  s.buffer_size = 64;
  ASSERT_TRUE(WriteEngineSettings(dir.path(), s, texts).ok());
  // The existing file was replaced; no second file in the program's spelling appeared.
  EXPECT_FALSE(std::filesystem::exists(dir / "morvalen.env"));
  EXPECT_EQ(ReadFileBytes(dir / "MORVALEN.ENV").substr(0, 7), "1\r\n64\r\n");
}

TEST(EngineSettingsFile, WritingCreatesAMissingFileInTheProgramsSpelling) {
  ScratchDir dir;
  EngineSettings s;
  ASSERT_TRUE(WriteEngineSettings(dir.path(), s, "").ok());
  // A new record holds zeros and empty texts, so the file has six lines of 0 and two empty ones.
  EXPECT_EQ(ReadFileBytes(dir / "morvalen.env"), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\r\n\r\n");
  // Nothing but the file is left in the directory.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(EngineSettingsFile, RewritingKeepsTheFilePermissions) {
  ScratchDir dir;
  const auto file = dir / "morvalen.env";
  WriteFileBytes(file, kNetworkExample);
  // The mode is set explicitly, so the result does not depend on the umask under which the test
  // runs.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  EngineSettings s;
  ASSERT_TRUE(WriteEngineSettings(file, s, "").ok());
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask removes the bits for the file type and leaves the permissions, including the special
  // ones.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(EngineSettingsFile, RewritingThroughASymbolicLinkKeepsTheLink) {
  ScratchDir dir;
  WriteFileBytes(dir / "real.env", kNetworkExample);
  // The target is relative, so it is looked up in the directory of the link and not in the current
  // one.
  std::filesystem::create_symlink("real.env", dir / "morvalen.env");
  EngineSettings s;
  s.max_files = 99;
  ASSERT_TRUE(WriteEngineSettings(dir.path(), s, "").ok());
  // Renaming a new file over the link would replace the link by a plain file and leave the old
  // settings in "real.env". The write has to follow the link first.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "morvalen.env"));
  EXPECT_EQ(ReadFileBytes(dir / "real.env"), FormatEngineSettings(s, ""));
}

// A line break inside a path would add a line: the rest of the control directory would be read as
// the texts path. Both texts are checked, and the refusal comes before the file is touched.
TEST(EngineSettingsFile, RefusesTextsThatWouldBreakTheLineStructure) {
  ScratchDir dir;
  const auto file = dir / "morvalen.env";
  WriteFileBytes(file, kNetworkExample);
  EngineSettings s;
  s.control_directory = "F:\\\r\nX";
  SettingsStatus status = WriteEngineSettings(file, s, "");
  ASSERT_TRUE(status.IsIoError());
  EXPECT_EQ(status.error_number(), EINVAL);
  s.control_directory = "";
  status = WriteEngineSettings(file, s, "a\nb");
  EXPECT_EQ(status.error_number(), EINVAL);
  EXPECT_EQ(ReadFileBytes(file), kNetworkExample);
}

// Writing creates a missing file but not a missing directory.
TEST(EngineSettingsFile, WriteIntoAMissingDirectoryReportsTheError) {
  ScratchDir dir;
  EngineSettings s;
  const SettingsStatus status = WriteEngineSettings(dir / "absent" / "morvalen.env", s, "");
  ASSERT_TRUE(status.IsIoError());
  EXPECT_EQ(status.error_number(), ENOENT);
  EXPECT_EQ(status.ExitCode(), ENOENT);
}

// A write that fails halfway (here: the file size limit) must leave the old file whole and no
// temporary file behind.
TEST(EngineSettingsFile, FailedWriteLeavesTheOldFileWhole) {
  ScratchDir dir;
  const auto file = dir / "morvalen.env";
  WriteFileBytes(file, kNetworkExample);
  EngineSettings s;
  // Six numbers of 3 bytes, this path with its line end and an empty last line make 18 + 83 + 2 =
  // 103 bytes, well beyond the limit of 16 set below.
  s.control_directory = std::string(81, 'c');

  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  small.rlim_cur = 16;
  // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with EFBIG instead.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Nothing is checked until the limit and the handler are restored, because a failed ASSERT would
  // return at once and leave the small limit in force for the tests that follow.
  const SettingsStatus status = WriteEngineSettings(file, s, "");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  ASSERT_TRUE(status.IsIoError());
  EXPECT_EQ(status.error_number(), EFBIG);
  EXPECT_EQ(ReadFileBytes(file), kNetworkExample);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  // A single entry means that the partly written file was removed.
  EXPECT_EQ(entries, 1);
}

TEST(SettingsStatus, NamesTheProblem) {
  EXPECT_EQ(SettingsStatus::Ok().ToString(), "OK");
  // The message carries the system's error number, which is 2 for ENOENT.
  EXPECT_NE(SettingsStatus::IoError(ENOENT).ToString().find("I/O error 2"), std::string::npos);
  EXPECT_NE(SettingsStatus::MalformedNumber(4).ToString().find("line 4"), std::string::npos);
}

}  // namespace
}  // namespace common
