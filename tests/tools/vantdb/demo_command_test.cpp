// `vantdb demo DIR`: a ready demo from the source tree's demo sources, which writes over nothing
// and leaves nothing behind when a source is bad.
#include "tools/vantdb/demo_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/streams/cp866.h"
#include "tests/tools/vantdb/tool_support.h"

namespace vantdb {
namespace {

namespace fs = std::filesystem;
using namespace streams::literals;
using testing::Outcome;
using testing::RunTool;
using testing::SqlRows;
using testing::TempDir;

// The source tree, which holds resources/ and demo/ as share/vantaro does when installed.
const std::string kSources = std::string(VANTARO_TEST_DATA) + "/../..";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(VantdbDemo, MakesEveryFileOfADatabaseVantaroOpens) {
  TempDir dir;
  const std::string demo = dir.path() + "/new/demo";
  const Outcome made = RunTool({"demo", demo, "--sources", kSources});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find("the demo is ready in " + demo), std::string::npos) << made.out;
  EXPECT_EQ(made.err, "");
  for (const char* name : kDemoFiles) {
    if (std::string(name) == "private.res") continue;  // made by the program when needed
    EXPECT_GT(fs::file_size(fs::path(demo) / name), 0u) << name;
  }
  // Only the demo's files: the scratch directory is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(demo), fs::directory_iterator()), 9);
  EXPECT_EQ(RunTool({"check", demo}).code, 0);
  EXPECT_NE(SqlRows(demo + "/morvalen.db", "SELECT COUNT(*) FROM carts"), "0\n");
  // Every article is stored, and the links between them resolved.
  EXPECT_EQ(SqlRows(demo + "/morvalen.db", "SELECT COUNT(*) FROM texts"),
            SqlRows(demo + "/morvalen.db", "SELECT COUNT(*) FROM numfile"));
  EXPECT_NE(SqlRows(demo + "/morvalen.db", "SELECT COUNT(*) FROM infto"), "0\n");
  const Outcome article = RunTool({"texts", "get", "1", demo});
  EXPECT_EQ(article.code, 0) << article.err;
  EXPECT_NE(article.out.find("vantaro"), std::string::npos);
  // The menu builder put the topics of NameCol.col into the menu.
  EXPECT_NE(ReadAll(fs::path(demo) / "Morvalen.mnu").find("~Т~емы и карточки"_cp),
            std::string::npos);
}

TEST(VantdbDemo, WritesOverNothingAndLeavesNothingOfAFailedRun) {
  TempDir dir;
  const std::string demo = dir.path() + "/demo";
  fs::create_directories(demo + "/c");
  std::ofstream(demo + "/mine.txt") << "kept";
  ASSERT_EQ(RunTool({"demo", demo, "--sources", kSources}).code, 0);
  EXPECT_EQ(ReadAll(demo + "/mine.txt"), "kept");
  const std::string stl = ReadAll(demo + "/Morvalen.stl");
  std::ofstream(demo + "/Morvalen.stl", std::ios::app) << "x";

  const Outcome again = RunTool({"demo", demo, "--sources", kSources});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("Morvalen.stl exists already"), std::string::npos) << again.err;
  EXPECT_EQ(ReadAll(demo + "/Morvalen.stl"), stl + "x");

  // Sources with a damaged script: nothing of the demo is left, the directory's own files are.
  const std::string sources = dir.path() + "/sources";
  fs::create_directories(sources);
  fs::copy(kSources + "/resources", sources + "/resources", fs::copy_options::recursive);
  fs::copy(kSources + "/demo", sources + "/demo", fs::copy_options::recursive);
  std::ofstream(sources + "/demo/filecol.vrs", std::ios::app) << "\ncollection nonsense { }\n";
  const std::string other = dir.path() + "/other";
  fs::create_directories(other);
  std::ofstream(other + "/mine.txt") << "kept";
  const Outcome failed = RunTool({"demo", other, "--sources", sources});
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("filecol.vrs:"), std::string::npos) << failed.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
  // A directory the demo was to make is not left behind.
  EXPECT_EQ(RunTool({"demo", dir.path() + "/fresh", "--sources", sources}).code, 1);
  EXPECT_FALSE(fs::exists(dir.path() + "/fresh"));
  const Outcome nowhere = RunTool({"demo", dir.path() + "/x", "--sources", dir.path()});
  EXPECT_EQ(nowhere.code, 1);
  EXPECT_NE(nowhere.err.find("holds no resources/ directory"), std::string::npos) << nowhere.err;
}

TEST(VantdbDemo, BadCommandLinesExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"demo"},
      {"demo", "a", "b"},
      {"demo", "a", "--title", "t"},
      {"create", "a", "--sources", "s"},
      {"demo", "a", "--sources"},
  };
  for (const auto& args : cases) {
    const Outcome outcome = RunTool(args);
    EXPECT_EQ(outcome.code, 2) << args.size();
    EXPECT_NE(outcome.err.find("; see vantdb --help\n"), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace vantdb
