// The settings record of a test station, local or network; without gtest, so that programs
// that are no gtest tests (tests/crash) use it too.
#pragma once

#include <string>

#include "common/engine_settings.h"

namespace tables::testing {

inline common::EngineSettings LocalSettings() { return common::EngineSettings{}; }

inline common::EngineSettings NetworkSettings(const std::string& control_directory,
                                              const std::string& user) {
  common::EngineSettings s;
  s.mode = 1;
  s.network_type = 1;
  s.control_directory = control_directory;
  s.user_name = user;
  return s;
}

}  // namespace tables::testing
