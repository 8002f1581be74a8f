/*
 * Checks how a Status turns into text and that an I/O error keeps its errno value while a
 * corrupt-data status reports 0.
 */
#include "platform/streams/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace streams {
namespace {

// The parts are joined by ": ", and an I/O error adds the system's text for its errno. The
// expected text calls strerror too, because its wording differs between platforms.
TEST(Status, ToStringNamesTheCodeAndTheMessage) {
  struct Case {
    Status status;
    std::string text;
  };
  const Case cases[] = {
      {Status::Ok(), "OK"},
      {Status::Truncated("byte at offset 3"), "Truncated: byte at offset 3"},
      {Status::DuplicateType("id 51"), "Duplicate type: id 51"},
      {Status::IoError("cannot open x.res", ENOENT),
       std::string("I/O error: cannot open x.res: ") + std::strerror(ENOENT)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status.ToString(), c.text);
}

TEST(Status, IoErrorKeepsErrnoAndOtherCodesHaveNone) {
  EXPECT_EQ(Status::IoError("read", EIO).error_number(), EIO);
  EXPECT_EQ(Status::Corrupt("x").error_number(), 0);
  EXPECT_TRUE(Status().ok());
  EXPECT_FALSE(Status::NotFound("k").ok());
}

}  // namespace
}  // namespace streams
