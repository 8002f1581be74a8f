// Helpers shared by the stream layer's tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace streams::testing {

// The bytes of a fixture file in tests/data/streams, or "" when it is missing.
inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(VANTARO_TEST_DATA) + "/streams/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes written as hex pairs, spaces ignored: Hex("33 00 01") == "\x33\x00\x01".
inline std::string Hex(const std::string& text) {
  std::string bytes;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  return bytes;
}

}  // namespace streams::testing
