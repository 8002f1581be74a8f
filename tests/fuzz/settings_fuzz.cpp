// The settings reader over arbitrary bytes, through a real file as the programs read it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/engine_settings_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One file per process, removed after every input (the fuzzer may end with _Exit).
  static const std::string path = fuzz::ProcessFile("settings-fuzz");
  if (!fuzz::WriteFile(path, fuzz::Bytes(data, size))) return 0;

  common::EngineSettings settings;
  std::string texts_path;
  const common::SettingsStatus status = common::ReadEngineSettings(path, settings, texts_path);
  if (status.ok()) {
    if (settings.control_directory.size() > common::EngineSettings::kControlDirectoryMax ||
        texts_path.size() > common::kTextsPathMax || settings.mode > 1) {
      __builtin_trap();
    }
    // What was read writes back in a form that reads the same.
    common::EngineSettings again;
    std::string texts_again;
    const std::string formatted = common::FormatEngineSettings(settings, texts_path);
    if (texts_path.find_first_of("\r\n") == std::string::npos &&
        settings.control_directory.find_first_of("\r\n") == std::string::npos &&
        (!common::ParseEngineSettings(formatted, &again, &texts_again).ok() ||
         common::FormatEngineSettings(again, texts_again) != formatted)) {
      __builtin_trap();
    }
  } else if (!status.IsMalformedNumber()) {
    __builtin_trap();  // the file was there: nothing but a malformed number may fail
  }
  ::unlink(path.c_str());
  return 0;
}
