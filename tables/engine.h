// The table engine: started once from the settings record, local or for network use.
//
// A local engine lets one program use a database at a time; a network engine shares it with any
// number of stations and makes table locks, row locks and change notices real (tables/README.md).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/engine_settings.h"
#include "tables/result_codes.h"

namespace tables {

// Where the lock operations of the card and text layers show their messages. Texts are code page
// 866, each line prefixed with the centring character 3, lines separated by '\n'. The message
// boxes are plugged in by the program; until then the messages go nowhere.
struct NetReporter {
  std::function<void(std::string_view text)> warning;  // warning box with a Cancel button
  std::function<void(std::string_view text)> error;    // error box with a Cancel button
};

// Told while an operation waits for a database that another station is working on (SQLite's
// lock is taken). `waiting` comes once the wait has lasted Engine::kBusyNoticeAfter and then
// about every kBusyNoticeEvery while it lasts, with the moment the wait began; `ended` comes
// once when that operation returns, however it ended. Unset functions are not called.
struct BusyWatcher {
  std::function<void(std::chrono::steady_clock::time_point since)> waiting;
  std::function<void()> ended;
};

class Engine {
 public:
  // An operation that meets a busy database tries again until it gets through or kBusyLimit
  // (set_busy_limit) has passed; only then it fails with kDatabaseBusy.
  static constexpr std::chrono::milliseconds kBusyLimit{60000};
  static constexpr std::chrono::milliseconds kBusyNoticeAfter{500};
  static constexpr std::chrono::milliseconds kBusyNoticeEvery{100};

  // The engine's sizes when the settings give 0.
  static constexpr int kDefaultBufferKilobytes = 2048;
  static constexpr int kDefaultMaxTables = 10;
  static constexpr int kDefaultMaxRecordBuffers = 20;
  static constexpr int kDefaultMaxLocks = 32;
  static constexpr int kDefaultMaxFiles = 20;

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Starts an engine from `settings`. A size of 0 keeps the default; a size outside the engine's
  // range (common::kBufferSizeLimit and the others beside it in common/engine_settings.h), a
  // sort order other than 0 or a mode other than 0 and 1 fails with that size's code. A network
  // engine needs its control directory ("C:\" when empty, a DOS path) to exist. *detail (when
  // given) gets one English line on failure, e.g. naming the variable of an unmapped drive.
  static ResultCode Open(const common::EngineSettings& settings, std::unique_ptr<Engine>* out,
                         std::string* detail = nullptr);

  bool is_network() const { return network_; }
  // The station's name, code page 866, at most kStationNameMax bytes: $VANTARO_STATION, else the
  // settings' user name, else StationName() (login@host).
  const std::string& user_name() const { return user_name_; }
  // The native control directory of a network engine; empty for a local one.
  const std::string& control_directory() const { return control_directory_; }
  int buffer_kilobytes() const { return buffer_kilobytes_; }
  int max_tables() const { return max_tables_; }
  int max_record_buffers() const { return max_record_buffers_; }
  int max_locks() const { return max_locks_; }
  int max_files() const { return max_files_; }

  void set_net_reporter(NetReporter reporter) { reporter_ = std::move(reporter); }
  const NetReporter& net_reporter() const { return reporter_; }

  void set_busy_watcher(BusyWatcher watcher) { busy_watcher_ = std::move(watcher); }
  const BusyWatcher& busy_watcher() const { return busy_watcher_; }
  // How long an operation waits for a busy database before it fails (kBusyLimit by default).
  void set_busy_limit(std::chrono::milliseconds limit) { busy_limit_ = limit; }
  std::chrono::milliseconds busy_limit() const { return busy_limit_; }

 private:
  friend class Database;
  friend class Cursor;
  friend class SqliteDatabase;
  friend class SqliteCursor;
  friend class PgDatabase;
  friend class PgCursor;
  Engine() = default;

  bool network_ = false;
  std::string user_name_;
  std::string control_directory_;
  int buffer_kilobytes_ = kDefaultBufferKilobytes;
  int max_tables_ = kDefaultMaxTables;
  int max_record_buffers_ = kDefaultMaxRecordBuffers;
  int max_locks_ = kDefaultMaxLocks;
  int max_files_ = kDefaultMaxFiles;
  int open_cursors_ = 0;
  int open_databases_ = 0;
  NetReporter reporter_;
  BusyWatcher busy_watcher_;
  std::chrono::milliseconds busy_limit_ = kBusyLimit;
};

// The login name of this process's user, UTF-8 ("unknown" when none can be found).
std::string LoginName();

// The default name of this station: login@host, UTF-8 (the login alone when the host has no
// name).
std::string StationName();

// A station's name is cut to what the lock file keeps of it (its slot less the closing NUL).
inline constexpr std::size_t kStationNameMax = 63;

}  // namespace tables
