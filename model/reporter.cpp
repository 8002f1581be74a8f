/*
 * Supplies the silent reporter and passes engine errors to the engine's hook. Without an engine or
 * a hook the message is dropped, but the caller still gets the code.
 */
#include "model/reporter.h"

#include <string>

#include "tables/engine.h"

namespace model {

const Reporter& NoReporter() {
  static const Reporter kNone;
  return kNone;
}

tables::ResultCode ShowEngineError(const tables::Cursor& cursor, tables::ResultCode code) {
  if (code == tables::code::kOk) return code;
  const tables::Engine* engine = cursor.engine();
  if (engine != nullptr && engine->net_reporter().error) {
    std::string text(1, kCentre);
    text += tables::ErrorReportText(code);
    engine->net_reporter().error(text);
  }
  return code;
}

}  // namespace model
