// A collection file (one object record, nothing else) read through a real file with a small
// buffer, as the topic files are read; the same bytes read from memory must give the same
// result.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/streams/file_stream.h"
#include "platform/streams/memory_stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string StoreOrEmpty(const streams::Streamable* object) {
  if (object == nullptr) return {};
  streams::MemoryStream out;
  out.WriteObject(object);
  return out.TakeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ProcessFile("collection-fuzz.col");
  const std::string_view bytes = fuzz::Bytes(data, size);
  if (!fuzz::WriteFile(path, bytes)) return 0;

  streams::FileStream file(path, streams::FileMode::kRead, /*buffer_size=*/16);
  file.set_registry(fuzz::CollectionRegistry());
  auto from_file = file.ReadObject();
  const streams::Status file_status = file.status();
  (void)file.Close();
  std::remove(path.c_str());

  streams::MemoryStream memory(streams::Borrowed{bytes});
  memory.set_registry(fuzz::CollectionRegistry());
  auto from_memory = memory.ReadObject();

  if (file_status != memory.status()) fuzz::Broken();
  if (StoreOrEmpty(from_file.get()) != StoreOrEmpty(from_memory.get())) fuzz::Broken();
  return 0;
}
