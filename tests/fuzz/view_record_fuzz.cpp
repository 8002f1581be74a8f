// Framework view records (with the collections they may hold) through the registry: loading
// arbitrary bytes fails with a status or gives an object that can be stored again.
#include <cstddef>
#include <cstdint>

#include "platform/streams/collection_types.h"
#include "platform/ui/core_types.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzz::LoadAndStoreAgain<streams::Streamable>(
      fuzz::Bytes(data, size),
      fuzz::RegistryOf<streams::RegisterCollectionTypes, ui::RegisterCoreTypes>());
  return 0;
}
