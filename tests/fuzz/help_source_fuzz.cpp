// The help compiler over arbitrary text: it compiles or names a line inside the source, and
// whatever it accepts is written and read back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/memory_stream.h"
#include "platform/ui/help_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/vantres/help_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ui::HelpFileWriter writer;
  const vantres::ScriptStatus status = vantres::CompileHelp(text, &writer);
  if (!status.ok()) {
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    if (status.line() < 0 || status.line() > lines) fuzz::Broken();
    return 0;
  }
  std::string bytes;
  if (!writer.Build(&bytes).ok()) fuzz::Broken();
  std::unique_ptr<ui::HelpFile> file;
  if (!ui::HelpFile::Open(std::make_unique<streams::MemoryStream>(bytes), &file).ok()) {
    fuzz::Broken();
  }
  for (const auto& [context, topic] : writer.topics()) {
    ui::HelpTopic read;
    if (!file->ReadTopic(context, &read).ok() || !(read == topic)) fuzz::Broken();
  }
  return 0;
}
