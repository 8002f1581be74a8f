// The error report of table operations: the engine's text for a result code in an error box.
#pragma once

#include <string>

#include "tables/result_codes.h"

namespace shell {

// The box text for a code: the centring byte 3, then the engine's text (tables::ErrorReportText:
// "Internal error no: N" for an unknown 200..250, "Undefined errorcode" for another unknown).
std::string ErrorReportBoxText(tables::ResultCode code);

// For a code other than 0, shows an error box with a Cancel button holding ErrorReportBoxText.
// Returns the code, so that callers test for zero.
tables::ResultCode ErrorReport(tables::ResultCode code);

}  // namespace shell
