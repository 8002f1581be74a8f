// Where the card and text layers show their own messages.
//
// Engine errors (a non-zero result code of a table operation) go to the engine's error hook
// (tables::NetReporter::error) through ShowEngineError, like every other layer's. The messages
// that belong to this layer alone go through a Reporter, which the program connects to its
// message boxes. Texts are code page 866; a line that begins with the centring character 3 is
// centred; lines are separated by '\n'. An unset hook drops the message.
#pragma once

#include <functional>
#include <string_view>

#include "tables/cursor.h"
#include "tables/result_codes.h"

namespace model {

inline constexpr char kCentre = '\x03';

struct Reporter {
  // A warning box without buttons (the editor exchange, the holder of a locked row, damaged
  // stored texts).
  std::function<void(std::string_view text)> notice;
  // A warning box with a Cancel button (the limit of a card list).
  std::function<void(std::string_view text)> warning;

  void Notice(std::string_view text) const {
    if (notice) notice(text);
  }
  void Warning(std::string_view text) const {
    if (warning) warning(text);
  }
};

// A reporter that shows nothing.
const Reporter& NoReporter();

// The error report of a table operation: for a code other than 0, the engine's text for it,
// centred, in an error box with a Cancel button (the engine's error hook of `cursor`'s engine).
// Returns the code, so that callers test for zero.
tables::ResultCode ShowEngineError(const tables::Cursor& cursor, tables::ResultCode code);

}  // namespace model
