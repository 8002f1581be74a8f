// The record with which the table engine is started, and the file "morvalen.env" that holds it.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// Filled from "morvalen.env"; handed to the table engine at start-up. Texts are code page 866.
struct EngineSettings {
  std::uint8_t mode = 0;         // 0 local engine, 1 network engine
  std::int16_t buffer_size = 0;  // kilobytes; 0 keeps the engine's default (so do the sizes below)
  std::int16_t max_tables = 0;
  std::int16_t max_record_buffers = 0;
  std::int16_t max_locks = 0;
  std::int16_t max_files = 0;
  std::uint8_t sort_order = 0;
  std::uint8_t hardware_error_handler = 0;
  std::uint8_t network_type = 0;
  std::string control_directory;  // at most kControlDirectoryMax bytes; empty means "C:\"
  std::string user_name;          // at most kUserNameMax bytes; empty: the login name
  std::uint8_t shared_access = 0;
  std::uint8_t option1 = 0;
  std::uint8_t option2 = 0;

  static constexpr std::size_t kControlDirectoryMax = 81;
  static constexpr std::size_t kUserNameMax = 32;
};

// The range of one of the engine's sizes. The engine refuses a size outside it (0 keeps its
// default), and the settings program's field for it admits nothing else.
struct EngineSizeLimit {
  std::int16_t EngineSettings::*field;
  int low;
  int high;
  const char* what;  // its name in an English error detail
};

inline constexpr EngineSizeLimit kBufferSizeLimit{&EngineSettings::buffer_size, 8, 256,
                                                  "buffer size"};  // kilobytes
inline constexpr EngineSizeLimit kMaxTablesLimit{&EngineSettings::max_tables, 1, 64,
                                                 "maximum tables"};
inline constexpr EngineSizeLimit kMaxRecordBuffersLimit{&EngineSettings::max_record_buffers, 1, 512,
                                                        "maximum record buffers"};
inline constexpr EngineSizeLimit kMaxLocksLimit{&EngineSettings::max_locks, 1, 128,
                                                "maximum locks"};
inline constexpr EngineSizeLimit kMaxFilesLimit{&EngineSettings::max_files, 3, 255,
                                                "maximum files"};

}  // namespace common
