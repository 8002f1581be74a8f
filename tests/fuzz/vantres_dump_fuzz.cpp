// The dumper of `vantres dump` over arbitrary bytes: it prints or fails, and it never reads past
// the record it was given.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/streams/memory_stream.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/vantres/dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so the sanitizer sees a read beyond the record.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  streams::MemoryStream in(streams::Borrowed{bytes});
  std::ostringstream out;
  const streams::Status status =
      vantres::DumpRecord(in, bytes.size(), "fuzz", vantres::DumpTable::Default(), out);
  if (in.Position() > bytes.size()) fuzz::Broken();
  if (status.ok() && out.str().empty()) fuzz::Broken();
  return 0;
}
