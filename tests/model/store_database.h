// A real database in a fresh directory for the card and text store tests, and a record of the
// message boxes the code under test would have shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/reporter.h"
#include "tables/engine.h"
#include "tests/tables/test_support.h"

namespace model::testing {

// What the message boxes would show, in order, per kind of box.
struct Boxes {
  std::vector<std::string> notices;   // store warnings without buttons
  std::vector<std::string> warnings;  // store and lock warnings with a Cancel button
  std::vector<std::string> errors;    // engine errors

  Reporter StoreReporter() {
    return Reporter{[this](std::string_view t) { notices.emplace_back(t); },
                    [this](std::string_view t) { warnings.emplace_back(t); }};
  }
  tables::NetReporter EngineReporter() {
    return tables::NetReporter{[this](std::string_view t) { warnings.emplace_back(t); },
                               [this](std::string_view t) { errors.emplace_back(t); }};
  }
  bool empty() const { return notices.empty() && warnings.empty() && errors.empty(); }
  void clear() {
    notices.clear();
    warnings.clear();
    errors.clear();
  }
};

// The error box text of an engine result code.
inline std::string EngineErrorBox(tables::ResultCode code) {
  return std::string(1, kCentre) + tables::ErrorReportText(code);
}

// One station (local engine unless a test opens more) on a database made in a fresh directory;
// its engine reports to boxes_.
class StoreDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(tables::testing::MustCreate(dir_.path()));
    ASSERT_NO_FATAL_FAILURE(OpenStation(station_, tables::testing::LocalSettings()));
    reporter_ = boxes_.StoreReporter();
  }

  void OpenStation(tables::testing::Station& station, const common::EngineSettings& settings) {
    ASSERT_EQ(station.Open(settings, dir_.path()), tables::code::kOk);
    station.engine->set_net_reporter(boxes_.EngineReporter());
  }

  // Puts two network stations, "anna" and "boris", in the place of the local one.
  void OpenNetworkStations() {
    station_.database.reset();
    station_.engine.reset();
    ASSERT_NO_FATAL_FAILURE(
        OpenStation(anna_, tables::testing::NetworkSettings(dir_.path(), "anna")));
    ASSERT_NO_FATAL_FAILURE(
        OpenStation(boris_, tables::testing::NetworkSettings(dir_.path(), "boris")));
  }

  std::string DatabaseFile() const { return dir_.File("morvalen.db"); }
  // Runs SQL on the database as another program would.
  void Sql(const std::string& sql) const {
    ASSERT_EQ(tables::testing::Sql(DatabaseFile(), sql), 0) << sql;
  }
  std::string SqlValue(const std::string& sql) const {
    return tables::testing::SqlValue(DatabaseFile(), sql);
  }

  tables::testing::TempDir dir_;
  tables::testing::Station station_;
  tables::testing::Station anna_, boris_;  // after OpenNetworkStations()
  Boxes boxes_;
  Reporter reporter_;
};

}  // namespace model::testing
