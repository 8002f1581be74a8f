// The result of an operation of the stream layer, as a value.
//
// A Status is either ok or carries a code, a message for people and, for failures of the
// operating system, the errno value. Functions that can fail return a Status (marked
// [[nodiscard]]); streams keep the first failure they meet as their sticky status. Nothing in
// this layer throws.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace streams {

enum class StatusCode {
  kOk = 0,
  kTruncated,        // the data ended inside a value
  kBadLength,        // a stored length or count is impossible for the data that holds it
  kUnknownType,      // a type id that the registry does not know
  kWrongType,        // an object of another type than the one the caller needs
  kDuplicateType,    // a type id registered twice
  kCorrupt,          // damaged bytes of another kind (signatures, offsets, nesting)
  kLimitExceeded,    // a collection or a stored field is full
  kInvalidArgument,  // the caller asked for something impossible (seek past the end, ...)
  kNotFound,         // a key or a file that is not there
  kIoError,          // the operating system refused; errno() tells why
};

class [[nodiscard]] Status {
 public:
  // An ok status.
  Status() = default;

  static Status Ok() { return Status(); }
  static Status Truncated(std::string_view what) { return {StatusCode::kTruncated, what}; }
  static Status BadLength(std::string_view what) { return {StatusCode::kBadLength, what}; }
  static Status UnknownType(std::string_view what) { return {StatusCode::kUnknownType, what}; }
  static Status WrongType(std::string_view what) { return {StatusCode::kWrongType, what}; }
  static Status DuplicateType(std::string_view what) { return {StatusCode::kDuplicateType, what}; }
  static Status Corrupt(std::string_view what) { return {StatusCode::kCorrupt, what}; }
  static Status LimitExceeded(std::string_view what) { return {StatusCode::kLimitExceeded, what}; }
  static Status InvalidArgument(std::string_view what) {
    return {StatusCode::kInvalidArgument, what};
  }
  static Status NotFound(std::string_view what) { return {StatusCode::kNotFound, what}; }
  // `what` names the operation and the file; the text of `error_number` is appended.
  static Status IoError(std::string_view what, int error_number);

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  // The message without the code's name; empty when ok.
  const std::string& message() const { return message_; }
  // errno of an I/O error, else 0.
  int error_number() const { return errno_; }

  // "OK", or the code's name and the message, e.g. "Truncated: string of 5 bytes at 12".
  std::string ToString() const;

  bool operator==(const Status& other) const = default;

 private:
  Status(StatusCode code, std::string_view message) : code_(code), message_(message) {}

  StatusCode code_ = StatusCode::kOk;
  std::string message_;
  int errno_ = 0;
};

// The name of a code, e.g. "Truncated".
std::string_view StatusCodeName(StatusCode code);

}  // namespace streams
