// Helpers of the tests of list views and of the program's views built on them: stored samples
// and a registry with every framework type.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/streams/collection_types.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/type_registry.h"
#include "platform/ui/control_types.h"
#include "platform/ui/core_types.h"
#include "platform/ui/list_types.h"
#include "platform/ui/view.h"

namespace ui::testing {

// The bytes of tests/data/streams/<name>; a failed test when missing.
inline std::string ReadStreamSample(const std::string& name) {
  std::ifstream in(std::string(VANTARO_TEST_DATA) + "/streams/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing sample " << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A registry with the stream layer's, the core's, the controls' and the lists' types.
class FrameworkRegistry {
 public:
  FrameworkRegistry() {
    EXPECT_TRUE(streams::RegisterCollectionTypes(registry_).ok());
    EXPECT_TRUE(RegisterCoreTypes(registry_).ok());
    EXPECT_TRUE(RegisterControlTypes(registry_).ok());
    EXPECT_TRUE(RegisterListTypes(registry_).ok());
  }
  streams::TypeRegistry& registry() { return registry_; }

  // Reads one record as a T; null (with the stream's status in *status) when it fails.
  template <typename T = View>
  std::unique_ptr<T> Load(const std::string& bytes, streams::Status* status = nullptr) {
    streams::MemoryStream in(bytes);
    in.set_registry(registry_);
    std::unique_ptr<T> object = in.ReadObjectAs<T>();
    if (status != nullptr) *status = in.status();
    return object;
  }
  std::string Store(const streams::Streamable& object) {
    streams::MemoryStream out;
    out.set_registry(registry_);
    out.WriteObject(object);
    EXPECT_TRUE(out.ok()) << out.status().ToString();
    return out.TakeData();
  }

 private:
  streams::TypeRegistry registry_;
};

}  // namespace ui::testing
