// `vantres decompile`: every file comes back byte for byte from the script it writes, readable
// wherever the compiler has the kind; what the program refuses to load is refused; and a
// classic file's texts can be changed in the script.
#include "tools/vantres/decompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/streams/cp866.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/menu_bar.h"
#include "tests/tools/vantres/test_files.h"
#include "tools/vantres/script_compiler.h"

namespace vantres {
namespace {

using namespace streams::literals;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

// The bytes of the file a script compiles to; empty (after a failed expectation) when it does
// not compile.
std::string FileBytes(const std::string& script, const std::string& name) {
  CompiledScript compiled;
  const ScriptStatus status = CompileScript(script, ScriptKinds::Default(), &compiled);
  EXPECT_TRUE(status.ok()) << status.ToString(name) << "\n" << script;
  std::string bytes;
  if (status.ok()) {
    EXPECT_TRUE(CompiledFileBytes(compiled, &bytes).ok()) << name;
  }
  return bytes;
}

DecompiledFile Decompiled(const std::string& path, Fidelity fidelity = Fidelity::kExact) {
  DecompiledFile decompiled;
  const streams::Status status = DecompileFile(path, nullptr, fidelity, &decompiled);
  EXPECT_TRUE(status.ok()) << path << ": " << status.ToString();
  return decompiled;
}

bool HasRaw(const std::string& script) { return script.find(" raw {") != std::string::npos; }

TEST(Decompile, EveryStreamFixtureComesBackByteForByte) {
  // The fixtures of types no script kind writes, and the list viewer whose top item the
  // framework never holds (see the README): these come back as raw bytes, all others readable.
  const std::set<std::string> kept_as_bytes = {"back-ground.obj",
                                               "coll.col",
                                               "collection.obj",
                                               "desk-top.obj",
                                               "filter-validator.obj",
                                               "frame.obj",
                                               "group0.obj",
                                               "group1.obj",
                                               "group2.obj",
                                               "group3.obj",
                                               "list-viewer.obj",
                                               "pxpicture-validator.obj",
                                               "range-validator.obj",
                                               "str-collection.obj",
                                               "string-lookup-validator.obj"};
  int files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(VANTARO_TEST_DATA) + "/streams")) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    if (extension != ".obj" && extension != ".col") continue;
    ++files;
    const DecompiledFile decompiled = Decompiled(entry.path().string());
    EXPECT_EQ(FileBytes(decompiled.script, name), ReadFile(entry.path())) << name << "\n"
                                                                          << decompiled.script;
    EXPECT_EQ(HasRaw(decompiled.script), kept_as_bytes.count(name) != 0) << name << "\n"
                                                                         << decompiled.script;
    // A note names each object kept as bytes, and nothing else is noted.
    EXPECT_EQ(decompiled.notes.size(), kept_as_bytes.count(name)) << name;
  }
  EXPECT_GE(files, 40);
}

// The demo's resource files, made from resources/ and demo/ as scripts/make-demo makes them.
TEST(Decompile, TheDemosResourceFilesComeBackByteForByteAndReadable) {
  const std::string source = std::string(VANTARO_TEST_DATA) + "/../..";
  struct Demo {
    const char* file;
    std::vector<const char*> scripts;
  };
  const Demo demos[] = {
      {"Morvalen.stl", {"resources/morvalen_stl.vrs", "resources/card_list_dialog.vrs"}},
      {"Morvalen.mnu", {"resources/morvalen_mnu.vrs"}},
      {"NameCol.col", {"demo/namecol.vrs"}},
      {"FileCol.col", {"demo/filecol.vrs"}},
  };
  ScratchDir dir;
  for (const Demo& demo : demos) {
    std::string script;
    for (const char* part : demo.scripts) script += ReadFile(source + "/" + part);
    const std::string bytes = FileBytes(script, demo.file);
    ASSERT_FALSE(bytes.empty()) << demo.file;
    WriteFile(dir / demo.file, bytes);
    const DecompiledFile decompiled = Decompiled((dir / demo.file).string());
    EXPECT_EQ(FileBytes(decompiled.script, demo.file), bytes) << decompiled.script;
    EXPECT_FALSE(HasRaw(decompiled.script)) << decompiled.script;
    EXPECT_TRUE(decompiled.notes.empty()) << demo.file << ": " << decompiled.notes.front();
  }
}

TEST(Decompile, AResourceOfEveryKindComesBackReadable) {
  ScratchDir dir;
  const std::string bytes = FileBytes(testing::Fixture("program.vrs"), "program.vrs");
  WriteFile(dir / "program.stl", bytes);
  const DecompiledFile decompiled = Decompiled((dir / "program.stl").string());
  EXPECT_EQ(FileBytes(decompiled.script, "program.stl"), bytes);
  EXPECT_FALSE(HasRaw(decompiled.script)) << decompiled.script;
  // What the compiler would store anyway is left out, as in a script written by hand.
  EXPECT_NE(decompiled.script.find("  item \"~В~ыход\" command 1 key 0x2D00 param \"Alt-X\"\n"),
            std::string::npos)
      << decompiled.script;
  EXPECT_EQ(decompiled.script.find("eventmask"), std::string::npos) << decompiled.script;

  // One resource alone, picked by its key.
  DecompiledFile one;
  const std::string key = "Pick";
  ASSERT_TRUE(DecompileFile((dir / "program.stl").string(), &key, Fidelity::kExact, &one).ok());
  EXPECT_NE(one.script.find("resource \"Pick\" dialog type 7101 {"), std::string::npos);
  EXPECT_EQ(one.script.find("resource \"Di\""), std::string::npos);
  const std::string missing = "Nope";
  EXPECT_EQ(DecompileFile((dir / "program.stl").string(), &missing, Fidelity::kExact, &one).code(),
            streams::StatusCode::kNotFound);
}

TEST(Decompile, RefusesWhatTheProgramRefusesToLoad) {
  const std::string good = testing::CompileToBytes(testing::kLabelledDialog);
  ASSERT_FALSE(good.empty());
  EXPECT_TRUE(CheckRecord(good).ok());
  // The subview count written as 1, as some builders write it: the label links past it.
  std::string damaged = good;
  damaged.replace(2 + 22, 2, testing::U16(1));
  const streams::Status status = CheckRecord(damaged);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("[1] link [2] is past the group's 1 subview"), std::string::npos)
      << status.ToString();

  ScratchDir dir;
  WriteFile(dir / "Morvalen.stl", testing::ClassicImage({{"Di", damaged}}));
  DecompiledFile decompiled;
  const streams::Status refused =
      DecompileFile((dir / "Morvalen.stl").string(), nullptr, Fidelity::kExact, &decompiled);
  EXPECT_EQ(refused.code(), streams::StatusCode::kCorrupt);
  EXPECT_NE(refused.message().find("resource \"Di\""), std::string::npos) << refused.ToString();
}

// A resource file laid out as the classic writers lay it out, after another block and with a
// replaced record, holding the menu bar and the status line an independent implementation
// wrote: its menu's texts change in the script, and everything else comes back as it was.
TEST(Decompile, AClassicFilesMenuTextChangesInTheScript) {
  const std::string menu = testing::StreamFixture("menu-bar.obj");
  const std::string status_line = testing::StreamFixture("status-line.obj");
  const std::string strings = testing::StreamFixture("str-list-maker.obj");
  ScratchDir dir;
  const std::string path = (dir / "Morvalen.mnu").string();
  WriteFile(path,
            testing::ClassicImage({{"Strings", testing::StreamFixture("str-list-maker20.obj")},
                                   {"Menu", menu},
                                   {"StatusLine", status_line},
                                   {"Strings", strings}},
                                  std::string("FBXY\x02\x00\x00\x00!!", 10), 10));
  DecompiledFile decompiled = Decompiled(path);
  EXPECT_FALSE(HasRaw(decompiled.script)) << decompiled.script;
  ASSERT_EQ(decompiled.notes.size(), 1u);
  EXPECT_NE(decompiled.notes[0].find("10 bytes before the resource image are left out"),
            std::string::npos)
      << decompiled.notes[0];

  std::string& script = decompiled.script;
  const std::size_t at = script.find("item \"~A~\"");
  ASSERT_NE(at, std::string::npos) << script;
  script.replace(at, 10, "item \"~Ф~айл\"");
  WriteFile(dir / "menu.vrs", script);
  WriteFile(path, FileBytes(script, "menu.vrs"));

  streams::TypeRegistry registry;
  ASSERT_TRUE(ui::RegisterCoreTypes(registry).ok());
  ASSERT_TRUE(ui::RegisterControlTypes(registry).ok());
  streams::Status status;
  std::unique_ptr<streams::ResourceFile> file =
      streams::ResourceFile::OpenFile(path, streams::FileMode::kRead, &status);
  ASSERT_NE(file, nullptr) << status.ToString();
  file->set_registry(registry);
  std::unique_ptr<ui::MenuBar> bar = file->GetAs<ui::MenuBar>("Menu", &status);
  ASSERT_NE(bar, nullptr) << status.ToString();
  ASSERT_FALSE(bar->menu()->items.empty());
  EXPECT_EQ(bar->menu()->items[0].name, "~Ф~айл"_cp);
  EXPECT_EQ(bar->menu()->items[0].command, 1001);
  std::string record;
  ASSERT_TRUE(file->ReadRaw("StatusLine", &record).ok());
  EXPECT_EQ(record, status_line);
  ASSERT_TRUE(file->ReadRaw("Strings", &record).ok());
  EXPECT_EQ(record, strings);
}

TEST(Decompile, ReadableWritesAScriptWhereExactKeepsTheBytes) {
  // classic.stl's menu bar stores state bits of a running program, which no script stores
  // (and which the program drops when it loads the bar).
  const std::string path = testing::FixturePath("classic.stl");
  const DecompiledFile exact = Decompiled(path);
  EXPECT_NE(exact.script.find("resource \"Menu\" raw {"), std::string::npos) << exact.script;
  const DecompiledFile readable = Decompiled(path, Fidelity::kReadable);
  EXPECT_NE(readable.script.find("resource \"Menu\" menubar {"), std::string::npos)
      << readable.script;
  EXPECT_NE(readable.script.find("  submenu \"~Ф~айл\" { }\n"), std::string::npos)
      << readable.script;
  bool noted = false;
  for (const std::string& note : readable.notes) {
    noted = noted || note.find("\"state: 0x1100\" where the record holds \"state: 0x1110\"") !=
                         std::string::npos;
  }
  EXPECT_TRUE(noted) << readable.script;
  EXPECT_FALSE(FileBytes(readable.script, "classic.vrs").empty());
}

TEST(Decompile, RawBytesCompileAsTheyAreAndBadOnesNameTheLine) {
  EXPECT_EQ(testing::CompileToBytes("collection raw { \"3300 0000\" \"0300 0700 00\" }"),
            std::string("\x33\x00\x00\x00\x03\x00\x07\x00\x00", 9));
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"collection raw { \"33\" }", "at least its two bytes"},
      {"collection raw { \"330\" }", "an odd number of hexadecimal digits"},
      {"collection raw { \"33 0G\" }", "\"G\" is none"},
      {"collection raw { \"3 3\" }", "\" \" is none"},
      {"collection raw { 33 }", "a string of hexadecimal digits"},
  };
  for (const Case& c : cases) {
    CompiledScript compiled;
    const ScriptStatus status = CompileScript(c.script, ScriptKinds::Default(), &compiled);
    EXPECT_FALSE(status.ok()) << c.script;
    EXPECT_NE(status.message().find(c.message), std::string::npos)
        << c.script << ": " << status.message();
  }
}

}  // namespace
}  // namespace vantres
