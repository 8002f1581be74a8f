// Stored objects through the program's registry (views with what they hold, menus, status lines,
// collections, cards, card lists): arbitrary bytes fail with a status or give an object that
// stores again, and what it stores loads again and stores to the same bytes, as a resource file
// the program or its tools rewrite must read back as it was written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams/memory_stream.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"

namespace {

std::string Store(const streams::Streamable& object) {
  streams::MemoryStream out;
  out.set_registry(fuzz::ProgramRegistry());
  out.WriteObject(object);
  if (!out.ok()) fuzz::Broken("a loaded object does not store");
  return out.TakeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const streams::TypeRegistry& registry = fuzz::ProgramRegistry();
  streams::MemoryStream in(streams::Borrowed{fuzz::Bytes(data, size)});
  in.set_registry(registry);
  std::unique_ptr<streams::Streamable> object = in.ReadObject();
  if (object == nullptr) return 0;
  const std::string stored = Store(*object);
  streams::MemoryStream again(streams::Borrowed{stored});
  again.set_registry(registry);
  std::unique_ptr<streams::Streamable> reloaded = again.ReadObject();
  if (reloaded == nullptr || again.Remaining() != 0)
    fuzz::Broken("what an object stored does not load whole");
  if (Store(*reloaded) != stored) fuzz::Broken("a reloaded object stores other bytes");
  return 0;
}
