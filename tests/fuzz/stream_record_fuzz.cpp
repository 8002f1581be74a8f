// Object records through the registry: every record that loads must store, and what it stores
// must load again and store to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/streams/memory_stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string Store(const streams::Streamable& object) {
  streams::MemoryStream out;
  out.set_registry(fuzz::CollectionRegistry());
  out.WriteObject(object);
  if (!out.ok()) fuzz::Broken();
  return out.TakeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  streams::MemoryStream in(streams::Borrowed{bytes});
  in.set_registry(fuzz::CollectionRegistry());
  // Records back to back, as in a stream of several objects.
  while (in.ok() && in.Remaining() > 0) {
    const std::uint64_t before = in.Position();
    auto object = in.ReadObject();
    if (in.Position() <= before && in.ok()) fuzz::Broken();
    if (object == nullptr) continue;
    const std::string stored = Store(*object);
    streams::MemoryStream again(streams::Borrowed{stored});
    again.set_registry(fuzz::CollectionRegistry());
    auto reloaded = again.ReadObject();
    if (reloaded == nullptr || again.Remaining() != 0) fuzz::Broken();
    if (Store(*reloaded) != stored) fuzz::Broken();
  }
  return 0;
}
