// Finding a file the program names under the spelling it has on disk.
//
// The program names its files in one spelling ("morvalen.env", "FileCol.col"), but an installation
// copied from a case-insensitive file system may hold them as "MORVALEN.ENV". A named file is
// opened under its exact name, or else under the name that matches it case-insensitively in the
// same directory; a file that does not exist yet is created under the program's spelling.
#pragma once

#include <filesystem>

namespace common {

// The path under which `path` exists: `path` itself when it exists (or when its directory cannot
// be listed), else the entry of its directory whose name equals its last component ignoring ASCII
// case (the first such name in byte order when several do), else `path` unchanged.
// Never fails: a caller that opens the result sees the usual error when nothing matched.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& path);

}  // namespace common
