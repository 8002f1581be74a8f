// The dumper of `vantres dump` over arbitrary bytes: it prints or fails, and it never reads past
// the record it was given. What it reads without an error, `vantres decompile` writes as a
// script that compiles back to exactly these bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/streams/memory_stream.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/vantres/decompiler.h"
#include "tools/vantres/dump.h"
#include "tools/vantres/script_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so the sanitizer sees a read beyond the record.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  streams::MemoryStream in(streams::Borrowed{bytes});
  std::ostringstream out;
  const streams::Status status =
      vantres::DumpRecord(in, bytes.size(), "fuzz", vantres::DumpTable::Default(), out);
  if (in.Position() > bytes.size()) fuzz::Broken();
  if (status.ok() && out.str().empty()) fuzz::Broken();
  if (!status.ok() || bytes.size() < 2) return 0;

  const vantres::DecompiledObject object = vantres::DecompileRecord(bytes);
  vantres::CompiledScript compiled;
  std::string again;
  if (!vantres::CompileScript("collection " + object.text, vantres::ScriptKinds::Default(),
                              &compiled)
           .ok() ||
      !vantres::CompiledFileBytes(compiled, &again).ok() || again != bytes) {
    fuzz::Broken();
  }
  return 0;
}
