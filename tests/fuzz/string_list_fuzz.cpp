// The string list reader over arbitrary fields: it loads or fails, and a loaded list answers
// every number from inside its block and stores back to the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/streams/memory_stream.h"
#include "platform/streams/string_list.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  streams::MemoryStream in(streams::Borrowed{bytes});
  auto list = streams::StringList::Load(in);
  if (list == nullptr) {
    if (in.ok()) fuzz::Broken();
    return 0;
  }
  const std::size_t used = static_cast<std::size_t>(in.Position());
  for (const auto& record : list->index()) {
    for (int n = record.key - 1; n <= record.key + record.count; ++n) {
      if (list->Get(n).size() > 255) fuzz::Broken();
    }
  }
  if (list->Entries().size() > 16 * 65536u) fuzz::Broken();
  streams::MemoryStream out;
  list->Store(out);
  if (!out.ok() || out.data() != bytes.substr(0, used)) fuzz::Broken();
  return 0;
}
