/*
 * Checks how Engine::Open turns settings into a running engine or a result code, covering size
 * limits, the engine mode, the control directory of a network engine and the station name. A test
 * fills in an EngineSettings, opens, and then reads the outcome from the engine's getters or from
 * the returned code and the detail text. Drive mappings, the configuration directory and the
 * station name can also come from environment variables. Those are shared by the whole process, so
 * a test that depends on one holds a ScopedEnv that has to be alive while Open runs.
 */
#include "tables/engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>

#include "platform/streams/cp866.h"
#include "test_support.h"

namespace tables {
namespace {

using testing::TempDir;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value removes the variable, which is not the same as setting it to an empty string. The
  // name is kept as a bare pointer and used again in the destructor, so it must outlive the
  // object, as the string literals passed here do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because the buffer getenv returns may be
    // overwritten by a later setenv or unsetenv.
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty optional means the variable did not exist, so it is removed again. A variable that
    // existed with an empty value is put back as empty.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Engine, ZeroSizesKeepTheDefaultsAndOthersAreApplied) {
  common::EngineSettings s;
  std::unique_ptr<Engine> engine;
  ASSERT_EQ(Engine::Open(s, &engine), code::kOk);
  EXPECT_EQ(engine->buffer_kilobytes(), Engine::kDefaultBufferKilobytes);
  EXPECT_EQ(engine->max_tables(), Engine::kDefaultMaxTables);
  EXPECT_FALSE(engine->is_network());

  s.buffer_size = 32;
  s.max_tables = 5;
  s.max_locks = 16;
  // The pointer still owns the engine from the first Open, so the checks below also depend on Open
  // replacing it.
  ASSERT_EQ(Engine::Open(s, &engine), code::kOk);
  EXPECT_EQ(engine->buffer_kilobytes(), 32);
  EXPECT_EQ(engine->max_tables(), 5);
  EXPECT_EQ(engine->max_locks(), 16);
  // This size was left untouched, so its default has to survive next to the three that were set.
  EXPECT_EQ(engine->max_record_buffers(), Engine::kDefaultMaxRecordBuffers);
}

TEST(Engine, ASizeTheEngineRejectsFailsStartUpWithItsCode) {
  struct Case {
    const char* what;
    void (*set)(common::EngineSettings&);
    ResultCode expected;
  };
  // The buffer and file cases sit on both sides of a limit: 256 opens while 257 is refused. A case
  // changes one field of otherwise default settings, so the expected code can be put down to that
  // field.
  const Case cases[] = {
      {"buffer 7", [](common::EngineSettings& s) { s.buffer_size = 7; }, code::kBadBufferSize},
      {"buffer 257", [](common::EngineSettings& s) { s.buffer_size = 257; }, code::kBadBufferSize},
      {"buffer -1", [](common::EngineSettings& s) { s.buffer_size = -1; }, code::kBadBufferSize},
      {"buffer 256", [](common::EngineSettings& s) { s.buffer_size = 256; }, code::kOk},
      {"tables 65", [](common::EngineSettings& s) { s.max_tables = 65; }, code::kBadMaxTables},
      {"buffers 513", [](common::EngineSettings& s) { s.max_record_buffers = 513; },
       code::kBadMaxRecordBuffers},
      {"locks 129", [](common::EngineSettings& s) { s.max_locks = 129; }, code::kBadMaxLocks},
      {"files 2", [](common::EngineSettings& s) { s.max_files = 2; }, code::kBadMaxFiles},
      {"files 255", [](common::EngineSettings& s) { s.max_files = 255; }, code::kOk},
      {"sort order 1", [](common::EngineSettings& s) { s.sort_order = 1; }, code::kBadSortOrder},
      {"mode 2", [](common::EngineSettings& s) { s.mode = 2; }, code::kBadEngineMode},
  };
  for (const Case& c : cases) {
    common::EngineSettings s;
    c.set(s);
    std::unique_ptr<Engine> engine;
    std::string detail;
    EXPECT_EQ(Engine::Open(s, &engine, &detail), c.expected) << c.what;
    // The pointer starts out null for every case, so this catches a failing Open that hands out an
    // engine as well as a successful one that does not.
    EXPECT_EQ(engine != nullptr, c.expected == code::kOk) << c.what;
    if (c.expected != code::kOk) {
      EXPECT_FALSE(detail.empty()) << c.what;
    }
  }
}

TEST(Engine, NetworkEngineNeedsAnExistingControlDirectory) {
  TempDir dir;
  std::unique_ptr<Engine> engine;
  ASSERT_EQ(Engine::Open(testing::NetworkSettings(dir.path(), "anna"), &engine), code::kOk);
  EXPECT_TRUE(engine->is_network());
  EXPECT_EQ(engine->control_directory(), dir.path());
  EXPECT_EQ(engine->user_name(), "anna");

  std::string detail;
  EXPECT_EQ(Engine::Open(testing::NetworkSettings(dir.File("missing"), ""), &engine, &detail),
            code::kControlDirectoryNotFound);
  // The detail has to carry the directory that was looked for, here recognised by its last part.
  EXPECT_NE(detail.find("missing"), std::string::npos);
}

TEST(Engine, ControlDirectoryOnAnUnmappedDriveNamesTheVariable) {
  // Removes a mapping that the surrounding environment may define, since the test needs drive Q to
  // be unmapped.
  ScopedEnv unset("VANTARO_DRIVE_Q", nullptr);
  std::unique_ptr<Engine> engine;
  std::string detail;
  EXPECT_EQ(Engine::Open(testing::NetworkSettings("Q:\\NET\\", ""), &engine, &detail),
            code::kDriveNotMapped);
  EXPECT_NE(detail.find("VANTARO_DRIVE_Q"), std::string::npos) << detail;
}

TEST(Engine, ControlDirectoryOnAMappedDriveIsFound) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("BASE"));
  ScopedEnv drive("VANTARO_DRIVE_F", dir.path().c_str());
  std::unique_ptr<Engine> engine;
  ASSERT_EQ(Engine::Open(testing::NetworkSettings("F:\\BASE\\", ""), &engine), code::kOk);
  // Normalising removes doubled separators and dot parts from both sides. A trailing separator
  // still counts in the comparison, which is why the expected path ends in one.
  EXPECT_EQ(std::filesystem::path(engine->control_directory()).lexically_normal(),
            std::filesystem::path(dir.File("BASE/")).lexically_normal());
}

TEST(Engine, EmptyControlDirectoryMeansTheRootOfDriveC) {
  TempDir dir;
  ScopedEnv unset("VANTARO_DRIVE_C", nullptr);
  // With drive C unmapped, the expected directory is vantaro/ below XDG_CONFIG_HOME. Pointing that
  // at the temporary directory keeps the test away from the real configuration. The test does not
  // create vantaro/ itself, yet Open has to succeed.
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  std::unique_ptr<Engine> engine;
  ASSERT_EQ(Engine::Open(testing::NetworkSettings("", ""), &engine), code::kOk);
  EXPECT_EQ(std::filesystem::path(engine->control_directory()).lexically_normal(),
            std::filesystem::path(dir.File("vantaro/")).lexically_normal());
}

TEST(Engine, AStationIsNamedLoginAtHostUnlessTheSettingsOrVantaroStationNameIt) {
  char host[256] = {};
  // gethostname need not terminate a name it cuts short, so the last byte is withheld from it and
  // stays zero.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string login_at_host = LoginName() + "@" + host;
  common::EngineSettings named;
  named.user_name = "librarian";
  const std::string long_name(100, 'x');
  struct Case {
    const char* station;  // VANTARO_STATION, nullptr: unset
    const common::EngineSettings* settings;
    std::string expected;
  };
  const common::EngineSettings plain;
  // The order of preference is a non-empty VANTARO_STATION, then user_name, then login@host. The
  // "desk-2" row has both of the first two and the variable wins. Names beyond kStationNameMax are
  // cut, and substr returns shorter ones whole.
  const Case cases[] = {
      {nullptr, &plain, login_at_host.substr(0, kStationNameMax)},
      {nullptr, &named, "librarian"},
      {"desk-2", &named, "desk-2"},
      {"", &plain, login_at_host.substr(0, kStationNameMax)},  // an empty variable names nothing
      {long_name.c_str(), &plain, long_name.substr(0, kStationNameMax)},
  };
  for (const Case& c : cases) {
    ScopedEnv station("VANTARO_STATION", c.station);
    std::unique_ptr<Engine> engine;
    ASSERT_EQ(Engine::Open(*c.settings, &engine), code::kOk);
    EXPECT_EQ(engine->user_name(), c.expected) << (c.station ? c.station : "(unset)");
  }
}

}  // namespace
}  // namespace tables
