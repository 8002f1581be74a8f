/*
 * Converts text at the program's border, copying the bytes unchanged when the environment selects
 * code page 866 and going through the UTF-8 converters otherwise.
 */
#include "platform/os/charset.h"

#include <cstdlib>
#include <cstring>

#include "platform/streams/cp866.h"

namespace os {

ExternalCharset CurrentExternalCharset() {
  const char* value = std::getenv("VANTARO_CHARSET");
  // Just these two spellings match; "Cp866" gives UTF-8, as does an unset variable.
  if (value != nullptr && (std::strcmp(value, "cp866") == 0 || std::strcmp(value, "CP866") == 0)) {
    return ExternalCharset::kCp866;
  }
  return ExternalCharset::kUtf8;
}

std::string ToExternal(std::string_view cp866) {
  if (CurrentExternalCharset() == ExternalCharset::kCp866) return std::string(cp866);
  return streams::Cp866ToUtf8(cp866);
}

std::string FromExternal(std::string_view external, int* replaced) {
  if (CurrentExternalCharset() == ExternalCharset::kCp866) {
    // A plain copy loses no character, so the count is zero.
    if (replaced) *replaced = 0;
    return std::string(external);
  }
  return streams::Utf8ToCp866(external, '?', replaced);
}

}  // namespace os
