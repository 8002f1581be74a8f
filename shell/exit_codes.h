// The exit codes of vantaro. Besides these, a desktop picture "Back.bin" that cannot be read
// ends the program with the errno value of the failure (2 when the file does not exist).
#pragma once

namespace shell {

inline constexpr int kExitNormal = 0;         // also after the engine, the database, "infto",
                                              // "filename" or "numfile" failed to open
inline constexpr int kExitCartsFailed = 1;    // "carts" did not open
inline constexpr int kExitTextsFailed = 3;    // "texts" did not open
inline constexpr int kExitNoResources = 66;   // "Morvalen.stl" or its "Strings" unusable
inline constexpr int kExitNoTerminal = 71;    // standard input and output are not a terminal
inline constexpr int kExitRegistration = 70;  // a stream type id registered twice
// kExitMalformedSettings is common::kMalformedNumberExit (106).

}  // namespace shell
