// Framework view records (with the collections they may hold) through the registry: loading
// arbitrary bytes fails with a status or gives an object that can be stored again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/streams/memory_stream.h"
#include "platform/ui/core_types.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

const streams::TypeRegistry& ViewRegistry() {
  static const streams::TypeRegistry* registry = [] {
    auto* r = new streams::TypeRegistry();
    if (!streams::RegisterCollectionTypes(*r).ok() || !ui::RegisterCoreTypes(*r).ok()) {
      std::abort();
    }
    return r;
  }();
  return *registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  streams::MemoryStream in(streams::Borrowed{bytes});
  in.set_registry(ViewRegistry());
  auto object = in.ReadObject();
  if (object == nullptr) return 0;
  streams::MemoryStream out;
  out.set_registry(ViewRegistry());
  out.WriteObject(*object);
  return 0;
}
