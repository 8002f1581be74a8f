// The numbers of the texts the shell fetches from ProgramStrings, the string list "Strings" of
// "Morvalen.stl". The texts themselves are data (resources/morvalen_stl.vrs builds the demo's).
#pragma once

#include <cstdint>

namespace shell::text {

inline constexpr int kWaitOpening = 101;         // wait window while the tables open
inline constexpr int kHelpFileMissing = 205;     // error box: no help file
inline constexpr int kNoPreviousResults = 206;   // warning box: no previous search results
inline constexpr int kConfirmTextView = 207;     // Yes/No before the text-view action 1053
inline constexpr int kOutOfMemory = 208;         // error box: out of memory
inline constexpr int kPrinterNotReady = 209;     // OK/Cancel until the printer is ready
inline constexpr int kCannotCreateOutput = 213;  // error box: output file not created
inline constexpr int kCannotWriteOutput = 214;   // error box: writing the output file failed

// Status-line hints by help context.
struct HintNumber {
  std::uint16_t help_ctx;
  int string_number;
};
inline constexpr HintNumber kHints[] = {
    {3, 300}, {32, 317}, {33, 318}, {34, 315}, {35, 316}, {36, 319}, {37, 320},
};

}  // namespace shell::text
