// A file of the checkout, for tests that check what the demo's sources make (its resource
// scripts, its cards). The test target defines VANTARO_SOURCE_DIR.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// The bytes of `path` (relative to the checkout); a file that cannot be read fails the test.
inline std::string ReadSourceFile(const std::string& path) {
  std::ifstream in(std::string(VANTARO_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing_support
