/*
 * Turns a settings record into a running engine and works out the name by which this station is
 * known. Engine::Open fills a private Engine step by step: sizes, sort order, mode, station name
 * and, for network use, the control directory. The first refused value ends the start with its own
 * result code and a line in *detail. LoginName feeds StationName, which Open falls back on when
 * neither the environment nor the settings give a name.
 */
#include "tables/engine.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdlib>

#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "tables/lock_file.h"

namespace tables {
namespace {

// Applies one size: 0 keeps the default, a value outside [low, high] is refused.
bool ApplySize(std::int16_t value, int low, int high, int* size) {
  if (value == 0) return true;
  if (value < low || value > high) return false;
  *size = value;
  return true;
}

void SetDetail(std::string* detail, std::string text) {
  if (detail != nullptr) *detail = std::move(text);
}

}  // namespace

std::string LoginName() {
  // getlogin_r fails for a process without a login terminal, such as a service, so the account of
  // the effective user id comes next and $USER last.
  char buffer[256];
  if (getlogin_r(buffer, sizeof buffer) == 0 && buffer[0] != '\0') return buffer;
  if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) {
    return pw->pw_name;
  }
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') return user;
  return "unknown";
}

static_assert(kStationNameMax == LockFile::kNameBytes - 1,
              "a station's name fills its lock file slot");

std::string StationName() {
  // The zeroed buffer and the length of one less keep the name terminated even when gethostname
  // cuts a long one without writing a NUL.
  char host[256] = {};
  std::string name = LoginName();
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') name += std::string("@") + host;
  return name;
}

Engine::~Engine() {
  // Databases and cursors hold a reference to their engine.
  assert(open_databases_ == 0 && "close every database before its engine");
}

ResultCode Engine::Open(const common::EngineSettings& settings, std::unique_ptr<Engine>* out,
                        std::string* detail) {
  std::unique_ptr<Engine> engine(new Engine());
  struct SizeRule {
    const common::EngineSizeLimit& limit;
    int* size;
    ResultCode refusal;
  };
  const SizeRule rules[] = {
      {common::kBufferSizeLimit, &engine->buffer_kilobytes_, code::kBadBufferSize},
      {common::kMaxTablesLimit, &engine->max_tables_, code::kBadMaxTables},
      {common::kMaxRecordBuffersLimit, &engine->max_record_buffers_, code::kBadMaxRecordBuffers},
      {common::kMaxLocksLimit, &engine->max_locks_, code::kBadMaxLocks},
      {common::kMaxFilesLimit, &engine->max_files_, code::kBadMaxFiles},
  };
  // Each rule reads its field through a pointer to member and writes straight into the new engine.
  // On a refusal that engine is destroyed with its unique_ptr and *out stays untouched.
  for (const SizeRule& rule : rules) {
    const common::EngineSizeLimit& limit = rule.limit;
    const std::int16_t value = settings.*limit.field;
    if (!ApplySize(value, limit.low, limit.high, rule.size)) {
      SetDetail(detail, std::string(limit.what) + " " + std::to_string(value) + " is outside " +
                            std::to_string(limit.low) + ".." + std::to_string(limit.high));
      return rule.refusal;
    }
  }
  if (settings.sort_order != 0) {
    SetDetail(detail, "only the default sort order 0 is supported");
    return code::kBadSortOrder;
  }
  if (settings.mode > 1) {
    SetDetail(detail, "engine mode must be 0 (local) or 1 (network)");
    return code::kBadEngineMode;
  }
  engine->network_ = settings.mode == 1;

  // VANTARO_STATION names this process; then the settings' name; then login@host, so that two
  // stations of one login on two machines can be told apart.
  std::string user;
  // An empty VANTARO_STATION counts as unset. It and StationName are converted from UTF-8, while
  // the settings' name is taken byte for byte.
  if (const char* station = std::getenv("VANTARO_STATION"); station != nullptr && *station) {
    user = streams::Utf8ToCp866(station);
  } else if (!settings.user_name.empty()) {
    user = settings.user_name.substr(
        0, std::min(settings.user_name.size(), common::EngineSettings::kUserNameMax));
  } else {
    user = streams::Utf8ToCp866(StationName());
  }
  // The cut comes after the conversion because code page 866 has one byte per character: 70
  // Cyrillic letters, 140 bytes of UTF-8, become 70 bytes and are cut to 63 whole letters.
  engine->user_name_ = user.substr(0, std::min(user.size(), kStationNameMax));

  if (engine->network_) {
    std::string dos = settings.control_directory.substr(
        0,
        std::min(settings.control_directory.size(), common::EngineSettings::kControlDirectoryMax));
    if (dos.empty()) dos = "C:\\";
    const os::MappedPath mapped = os::MapDosPath(dos);
    if (!mapped.ok) {
      SetDetail(detail, mapped.error);
      return code::kDriveNotMapped;
    }
    struct stat st;
    if (stat(mapped.path.c_str(), &st) != 0) {
      SetDetail(detail, "network control directory " + mapped.path + " does not exist");
      return code::kControlDirectoryNotFound;
    }
    if (!S_ISDIR(st.st_mode)) {
      SetDetail(detail, "network control directory " + mapped.path + " is not a directory");
      return code::kNotADirectory;
    }
    engine->control_directory_ = mapped.path;
  }
  *out = std::move(engine);
  return code::kOk;
}

}  // namespace tables
