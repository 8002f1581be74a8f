// How the engine turns the values SQLite holds into field values. Private to tables/: the cursor
// converts a field this way when it is read, and the title index folds exactly what a read gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tables {

// UTF-8 from the database to code page 866, at most `width` characters, into *out (its storage
// reused). A character code page 866 lacks, and a malformed sequence, becomes '?'.
void Utf8ToCp866Cut(std::string_view utf8, std::size_t width, std::string* out);
// The same, each code page 866 byte b written as map[b] (a folding, for one).
void Utf8ToCp866CutMapped(std::string_view utf8, std::size_t width, const std::uint8_t* map,
                          std::string* out);

// year * 10000 + month * 100 + day as the database keeps a date: 'YYYY-MM-DD'.
std::string FormatDate(std::int64_t packed);

// 'YYYY-MM-DD' to year * 10000 + month * 100 + day; false when malformed or not a date.
bool ParseDate(std::string_view text, std::int64_t* packed);

}  // namespace tables
