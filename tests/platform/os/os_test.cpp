/*
 * Exercises DOS path mapping, case-blind file lookup, child processes, printing and character set
 * conversion against the real file system and real shell scripts. A temporary directory holds the
 * files and scripts, the code under test is pointed at it through arguments or environment
 * variables, and the outcome is read back from disk. The environment is shared by the whole
 * process, so tests that set VANTARO_* variables unset them again at the end, and the one that
 * extends PATH restores it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/charset.h"
#include "platform/os/child_program.h"
#include "platform/os/paths.h"
#include "platform/os/printer.h"
#include "platform/streams/cp866.h"

namespace os {
namespace {

using namespace streams::literals;

class TempDir {
 public:
  // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array and
  // not a pointer to a literal.
  TempDir() {
    char pattern[] = "/tmp/vantaro-os-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  // The single quotes are enough here because the path is the fixed prefix plus letters and digits
  // chosen by mkdtemp.
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteExecutable(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

TEST(MapDosPath, MapsDrivesAndKeepsNativePaths) {
  TempDir dir;
  // Drive F is set with a trailing slash and drive C without one; the expected paths have exactly
  // one slash after the directory in both cases.
  setenv("VANTARO_DRIVE_F", (dir.path() + "/f/").c_str(), 1);
  setenv("VANTARO_DRIVE_C", (dir.path() + "/c").c_str(), 1);
  struct Case {
    std::string dos;
    std::string native;
  };
  // The drive letter matches in either case, and "C:Working.cfg", with no backslash after the
  // colon, still lands in the drive's directory. Paths without a drive only get their backslashes
  // turned round.
  const Case cases[] = {
      {"F:\\BASE\\", dir.path() + "/f/BASE/"},
      {"f:\\base", dir.path() + "/f/base"},
      {"C:\\", dir.path() + "/c/"},
      {"C:\\Morvalen.cfg", dir.path() + "/c/Morvalen.cfg"},
      {"C:Working.cfg", dir.path() + "/c/Working.cfg"},
      {"texts.res", "texts.res"},
      {"sub\\texts.res", "sub/texts.res"},
      {"/var/lib/x", "/var/lib/x"},
  };
  for (const Case& c : cases) {
    const MappedPath mapped = MapDosPath(c.dos);
    ASSERT_TRUE(mapped.ok) << c.dos << ": " << mapped.error;
    EXPECT_EQ(mapped.path, c.native) << c.dos;
  }
  // The DOS path arrives in CP866 and the native path has to come out in UTF-8.
  EXPECT_EQ(MapDosPath("F:\\Тексты"_cp).path, dir.path() + "/f/Тексты");
  unsetenv("VANTARO_DRIVE_F");
  unsetenv("VANTARO_DRIVE_C");
}

TEST(MapDosPath, UnmappedDriveNamesItsVariable) {
  unsetenv("VANTARO_DRIVE_Q");
  const MappedPath mapped = MapDosPath("Q:\\data");
  EXPECT_FALSE(mapped.ok);
  EXPECT_NE(mapped.error.find("VANTARO_DRIVE_Q"), std::string::npos) << mapped.error;
}

// With no variable for drive C, the path falls back to "vantaro" under XDG_CONFIG_HOME. Neither
// "config" nor "vantaro" exists beforehand, so both levels have to be created by the mapping call.
TEST(MapDosPath, DriveCDefaultsToTheConfigDirectoryAndCreatesIt) {
  TempDir dir;
  unsetenv("VANTARO_DRIVE_C");
  setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
  const MappedPath mapped = MapDosPath("C:\\Working.cfg");
  ASSERT_TRUE(mapped.ok) << mapped.error;
  EXPECT_EQ(mapped.path, dir.path() + "/config/vantaro/Working.cfg");
  struct stat st;
  EXPECT_EQ(stat((dir.path() + "/config/vantaro").c_str(), &st), 0);
  unsetenv("XDG_CONFIG_HOME");
}

TEST(FindFileIgnoringCase, PrefersTheExactNameThenAnyCase) {
  TempDir dir;
  std::ofstream(dir.path() + "/back.BIN") << "x";
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "Back.bin"), dir.path() + "/back.BIN");
  // With no match in any case, the requested name comes back joined to the directory, so a caller
  // can go on to create that file.
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "texts.res"), dir.path() + "/texts.res");
  std::ofstream(dir.path() + "/Back.bin") << "y";
  EXPECT_EQ(FindFileIgnoringCase(dir.path(), "Back.bin"), dir.path() + "/Back.bin");
  // Neither file matches "BACK.bin" exactly and both match without case. The expected winner is
  // back.BIN, which sorts after Back.bin in byte order.
  EXPECT_EQ(ResolveIgnoringCase(dir.path() + "/BACK.bin"), dir.path() + "/back.BIN");
}

TEST(RunChild, FindsBuildersByLowerCaseNameWithoutExe) {
  TempDir dir;
  WriteExecutable(dir.path() + "/vekodra", "#!/bin/sh\necho ran > \"$1\"\nexit 3\n");
  // The value is copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path() + ":" + old_path).c_str(), 1);
  int suspended = 0, resumed = 0;
  const ChildResult result = RunChild(
      "Vekodra.exe", {dir.path() + "/out"}, [&] { ++suspended; }, [&] { ++resumed; });
  // PATH goes back before the first ASSERT, which would otherwise leave the test early with the
  // changed value in place.
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(result.started) << result.error;
  // An exit code other than zero still counts as started; it is passed on in exit_code and not
  // turned into an error.
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(ReadFile(dir.path() + "/out"), "ran\n");
  EXPECT_EQ(suspended, 1);
  EXPECT_EQ(resumed, 1);
}

// If a shell parsed the argument, the semicolon would end the command and touch would create
// "owned". The script quotes "$1" itself, so the text must arrive as one argument, with $(id)
// unexpanded.
TEST(RunChild, ArgumentsAreNeverInterpretedByAShell) {
  TempDir dir;
  WriteExecutable(dir.path() + "/show", "#!/bin/sh\nprintf '%s' \"$1\" > \"$2\"\n");
  const std::string tricky = "a; touch " + dir.path() + "/owned $(id)";
  const ChildResult result = RunChild(dir.path() + "/show", {tricky, dir.path() + "/out"});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(ReadFile(dir.path() + "/out"), tricky);
  EXPECT_NE(access((dir.path() + "/owned").c_str(), F_OK), 0);
}

// The program has to be looked up before the suspend callback runs; otherwise the counter would be
// 1 although nothing started.
TEST(RunChild, MissingProgramIsReportedAndTheTerminalIsNotTouched) {
  int suspended = 0;
  const ChildResult result = RunChild("no-such-builder.exe", {}, [&] { ++suspended; });
  EXPECT_FALSE(result.started);
  EXPECT_NE(result.error.find("no-such-builder.exe"), std::string::npos);
  EXPECT_EQ(suspended, 0);
}

TEST(Printer, CommandReceivesTheJobOnItsInput) {
  TempDir dir;
  WriteExecutable(dir.path() + "/fakelp", "#!/bin/sh\ncat > \"$1\"\n");
  // The command line is split at the space: the script is the program and the job path becomes its
  // "$1".
  Printer printer(dir.path() + "/fakelp " + dir.path() + "/job");
  EXPECT_TRUE(printer.IsReady());
  ASSERT_TRUE(printer.Begin()) << printer.error();
  EXPECT_TRUE(printer.Write("line\r\n\f"));
  EXPECT_TRUE(printer.End()) << printer.error();
  // The file is read straight after End, which therefore has to wait until the command has
  // finished. Carriage return, line feed and form feed pass through unchanged.
  EXPECT_EQ(ReadFile(dir.path() + "/job"), "line\r\n\f");
}

// A plain name is looked up as a command, while a /dev path is opened as a device. /dev/null
// serves as a device that accepts writes without printer hardware.
TEST(Printer, MissingCommandOrDeviceIsNotReady) {
  EXPECT_FALSE(Printer("no-such-printer-command").IsReady());
  EXPECT_FALSE(Printer("/dev/no-such-printer").IsReady());
  Printer device("/dev/null");
  EXPECT_TRUE(device.IsReady());
  ASSERT_TRUE(device.Begin());
  EXPECT_TRUE(device.Write("x"));
  EXPECT_TRUE(device.End());
}

TEST(Charset, ExternalTextsAreUtf8UnlessCp866IsAsked) {
  unsetenv("VANTARO_CHARSET");
  EXPECT_EQ(ToExternal("Жук"_cp), "Жук");
  int replaced = -1;
  // The euro sign has no CP866 code, so it becomes one "?" and is counted once, although it takes
  // three bytes in UTF-8.
  EXPECT_EQ(FromExternal("Жук €", &replaced), "Жук ?"_cp);
  EXPECT_EQ(replaced, 1);
  setenv("VANTARO_CHARSET", "cp866", 1);
  EXPECT_EQ(ToExternal("Жук"_cp), "Жук"_cp);
  EXPECT_EQ(FromExternal("\x86\xE3\xAA", &replaced), "Жук"_cp);
  // The count is set anew by each call, not added up: it was 1 after the euro sign and must be 0
  // here.
  EXPECT_EQ(replaced, 0);
  unsetenv("VANTARO_CHARSET");
}

}  // namespace
}  // namespace os
