// Stored fixtures of the control tests and a registry that knows every framework type.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/streams/collection_types.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/type_registry.h"

namespace ui::testing {

// The bytes of tests/data/ui/controls/<name>.obj; a failed test when missing.
inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(VANTARO_TEST_DATA) + "/ui/controls/" + name + ".obj",
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes one object record and returns the bytes.
inline std::string StoreRecord(const streams::Streamable& object) {
  streams::MemoryStream out;
  out.WriteObject(object);
  EXPECT_TRUE(out.ok()) << out.status().ToString();
  return out.TakeData();
}

}  // namespace ui::testing
