// The resource script compiler over arbitrary text: it compiles or names an error line inside
// the script, and whatever it accepts can be stored, as a collection file or a resource file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/vantres/script_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vantres::CompiledScript compiled;
  const vantres::ScriptStatus status =
      vantres::CompileScript(text, vantres::ScriptKinds::Default(), &compiled);
  if (!status.ok()) {
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    if (status.line() < 0 || status.line() > lines) fuzz::Broken();
    return 0;
  }
  if (compiled.objects.empty()) fuzz::Broken();
  if (compiled.collection_file) {
    streams::MemoryStream out;
    out.WriteObject(compiled.objects.front().object.get());
    if (!out.ok()) fuzz::Broken();
    return 0;
  }
  streams::ResourceFile file(std::make_unique<streams::MemoryStream>());
  if (!file.Create().ok()) fuzz::Broken();
  for (const vantres::CompiledObject& object : compiled.objects) {
    if (!file.Put(object.key, *object.object).ok()) fuzz::Broken();
  }
  if (!file.Flush().ok() || file.count() != compiled.objects.size()) fuzz::Broken();
  return 0;
}
