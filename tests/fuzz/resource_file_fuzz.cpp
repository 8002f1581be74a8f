// A resource file image over arbitrary bytes: it opens or fails with a status; an open file
// lists and reads every key, takes a new record, and after a flush opens again with it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string kRecord("\x33\x00\x01\x00\x01\x00\x01\x00\x01\x78\x00", 11);

std::unique_ptr<streams::ResourceFile> OpenImage(std::string bytes, streams::Status* status) {
  auto stream = std::make_unique<streams::MemoryStream>(std::move(bytes));
  stream->set_registry(fuzz::CollectionRegistry());
  auto file = std::make_unique<streams::ResourceFile>(std::move(stream));
  *status = file->Open();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  streams::Status status;
  auto file = OpenImage(std::string(reinterpret_cast<const char*>(data), size), &status);
  if (!status.ok()) {
    if (status.message().empty()) fuzz::Broken();
    return 0;
  }
  for (const streams::ResourceEntry& entry : file->Keys()) {
    std::string raw;
    if (!file->ReadRaw(entry.key, &raw).ok() || raw.size() != entry.size) fuzz::Broken();
    streams::Status get;
    (void)file->Get(entry.key, &get);
  }
  const std::size_t count = file->count();
  if (!file->PutRaw("fuzz", kRecord).ok() || !file->Flush().ok()) return 0;
  const std::string written(static_cast<streams::MemoryStream&>(file->stream()).data());
  auto again = OpenImage(written, &status);
  if (!status.ok()) fuzz::Broken();
  std::string raw;
  if (!again->ReadRaw("fuzz", &raw).ok() || raw != kRecord) fuzz::Broken();
  if (again->count() < count) fuzz::Broken();
  return 0;
}
