// Small operations that other parts of the program share.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The text with every "~" removed (menu texts shown as titles).
std::string StripHotKeyMarks(std::string_view text);

// The first line of a text file without its line end, at most 255 bytes; empty when the file
// cannot be opened (or is empty).
std::string FirstLineOfFile(const std::filesystem::path& path);

// A collection whose items are owned strings, freed with it.
using OwnedStringCollection = std::vector<std::unique_ptr<std::string>>;

// A check that accepts any text (always true).
inline bool AcceptAnyString(std::string_view) { return true; }

}  // namespace shell
