// A collection file (one object record, nothing else) read through a real file with a small
// buffer, as the topic files are read; the same bytes read from memory must give the same
// result.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/streams/file_stream.h"
#include "platform/streams/memory_stream.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

std::string StoreOrEmpty(const streams::Streamable* object) {
  if (object == nullptr) return {};
  streams::MemoryStream out;
  out.WriteObject(object);
  return out.TakeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() /
       ("vantaro-collection-fuzz-" + std::to_string(::getpid()) + ".col"))
          .string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  streams::FileStream file(path, streams::FileMode::kRead, /*buffer_size=*/16);
  file.set_registry(streams::fuzz::CollectionRegistry());
  auto from_file = file.ReadObject();
  const streams::Status file_status = file.status();
  (void)file.Close();
  std::remove(path.c_str());

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  streams::MemoryStream memory(streams::Borrowed{bytes});
  memory.set_registry(streams::fuzz::CollectionRegistry());
  auto from_memory = memory.ReadObject();

  if (file_status != memory.status()) streams::fuzz::Broken();
  if (StoreOrEmpty(from_file.get()) != StoreOrEmpty(from_memory.get())) streams::fuzz::Broken();
  return 0;
}
