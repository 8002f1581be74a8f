/*
 * Builds the texts that go with failure codes: operating system errors get the system's own
 * explanation once, when the status is made, and ToString later puts the code's name in front of
 * the stored message.
 */
#include "platform/streams/status.h"

#include <cstring>

namespace streams {

Status Status::IoError(std::string_view what, int error_number) {
  Status status(StatusCode::kIoError, what);
  status.errno_ = error_number;
  // Zero means no system reason is known, so `what` stands alone. Otherwise the strerror text is
  // copied at once, because a later call may overwrite its buffer.
  if (error_number != 0) {
    status.message_ += ": ";
    status.message_ += std::strerror(error_number);
  }
  return status;
}

std::string_view StatusCodeName(StatusCode code) {
  switch (code) {
    case StatusCode::kOk:
      return "OK";
    case StatusCode::kTruncated:
      return "Truncated";
    case StatusCode::kBadLength:
      return "Bad length";
    case StatusCode::kUnknownType:
      return "Unknown type";
    case StatusCode::kWrongType:
      return "Wrong type";
    case StatusCode::kDuplicateType:
      return "Duplicate type";
    case StatusCode::kCorrupt:
      return "Corrupt";
    case StatusCode::kLimitExceeded:
      return "Limit exceeded";
    case StatusCode::kInvalidArgument:
      return "Invalid argument";
    case StatusCode::kNotFound:
      return "Not found";
    case StatusCode::kIoError:
      return "I/O error";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown status";
}

std::string Status::ToString() const {
  if (ok()) return "OK";
  std::string text(StatusCodeName(code_));
  if (!message_.empty()) {
    text += ": ";
    text += message_;
  }
  return text;
}

}  // namespace streams
