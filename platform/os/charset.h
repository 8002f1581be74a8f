// The encoding of texts handed to other programs: the editor's work file, an article written to a
// file, the clipboard saved to a file, the printer. UTF-8 unless VANTARO_CHARSET=cp866, which keeps
// such texts byte-exact code page 866.
#pragma once

#include <string>
#include <string_view>

namespace os {

enum class ExternalCharset { kUtf8, kCp866 };

// Read from VANTARO_CHARSET each time (cheap; tests change it).
ExternalCharset CurrentExternalCharset();

// Code page 866 text to the external encoding.
std::string ToExternal(std::string_view cp866);

// External text back to code page 866. A character that code page 866 lacks becomes "?";
// *replaced (when given) counts them so the user can be told.
std::string FromExternal(std::string_view external, int* replaced = nullptr);

}  // namespace os
