/*
 * Puts a cursor's row lock, table lock and refresh behind one test for a network engine; without
 * one they return at once, leaving the cursor alone. Refusals and errors go out as text through
 * the engine's reporter, whose callbacks may be unset. The handle that LockRow fills belongs to
 * the later UnlockRow, and UnlockTable takes the kind given to LockTable.
 */
#include "tables/net_locks.h"

#include <string>

namespace tables {
namespace {

constexpr char kCentre = '\x03';

// A cursor without an engine counts as local, so code past this test may dereference engine().
bool Network(const Cursor& cursor) { return cursor.is_network() && cursor.engine() != nullptr; }

void Warn(const Engine& engine, const std::string& text) {
  if (engine.net_reporter().warning) engine.net_reporter().warning(text);
}

void WarnLocked(const Cursor& cursor) {
  Warn(*cursor.engine(), std::string(1, kCentre) + kLockedByOtherUser);
}

}  // namespace

bool LockRow(Cursor& cursor, std::uint16_t* handle) {
  if (!Network(cursor)) return true;
  bool locked = false;
  // If the question itself fails, LockRecord below still decides.
  if (cursor.IsRecordLockedByOther(&locked) == code::kOk && locked) {
    WarnLocked(cursor);
    return false;
  }
  const ResultCode rc = cursor.LockRecord(handle);
  // Another station may have taken it since the question above.
  if (rc == code::kRecordLocked) WarnLocked(cursor);
  // Failures other than kRecordLocked give false without a warning.
  return rc == code::kOk;
}

bool UnlockRow(Cursor& cursor, std::uint16_t handle) {
  if (Network(cursor)) (void)cursor.UnlockRecord(handle);
  return true;
}

bool LockTable(Cursor& cursor, int kind) {
  if (!Network(cursor)) return true;
  if (cursor.LockTable(kind) != code::kOk) {
    WarnLocked(cursor);
    return false;
  }
  return true;
}

bool UnlockTable(Cursor& cursor, int kind) {
  if (!Network(cursor)) return true;
  const ResultCode rc = cursor.UnlockTable(kind);
  if (rc == code::kOk) return true;
  const NetReporter& reporter = cursor.engine()->net_reporter();
  if (reporter.error) reporter.error(std::string(1, kCentre) + ErrorReportText(rc));
  return false;
}

void RefreshIfChanged(Cursor& cursor) {
  if (!Network(cursor)) return;
  bool changed = false;
  if (cursor.HasChanged(&changed) == code::kOk && changed) (void)cursor.Refresh();
}

ResultCode ShowNetError(const Engine& engine, ResultCode code) {
  if (code > 0) {
    Warn(engine, std::string(1, kCentre) + "Net Error\n" + kCentre + EngineErrorText(code));
  }
  return code;
}

}  // namespace tables
