// The topic files and the collection-file reader.
//
// A collection file holds exactly one stream record: a 16-bit type id, then the fields of that
// type (51, a string collection, for the topic files). Entry n of "FileCol.col" is topic n's file
// string, entry n of "NameCol.col" its menu text with "~" around the hot key. The program only
// reads these files; both are read anew for every topic command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/streams/string_collection.h"
#include "platform/streams/type_registry.h"

namespace model {

inline constexpr std::string_view kFileColName = "FileCol.col";
inline constexpr std::string_view kNameColName = "NameCol.col";

// The topic commands: menu items for topic n carry command kTopicCommandFirst + n (10000 + n).
// The shell opens topic n's list on it, or hands it to the Mover window while that is open; the
// menu builder numbers the items it makes this way.
inline constexpr std::uint16_t kTopicCommandFirst = 10000;
inline constexpr std::uint16_t kTopicCommandLast = 20000;

// The longest collection-file name; a longer one is cut to it.
inline constexpr std::size_t kCollectionFileNameMax = 79;

// Reads the string collection that the collection file `name` in `directory` (empty: the current
// directory) holds, found under another letter case too. Never fails and never reports: a file that
// does not exist is created empty; a file that cannot be opened, holds type id 0, an unregistered
// type, another type than a string collection, or damaged bytes gives a new empty collection (limit
// 0, delta 8). The caller owns the result. Types are looked up in `registry`.
std::unique_ptr<streams::StringCollection> ReadCollectionFile(
    std::string_view name, const std::filesystem::path& directory = {},
    const streams::TypeRegistry& registry = streams::TypeRegistry::Default());

struct TopicStrings {
  std::string file;  // entry n of FileCol.col
  std::string name;  // entry n of NameCol.col without its "~" marks
};

// Entry n of both topic files in `directory` (empty: the current directory); none when n is
// negative or at or beyond the count of either file.
std::optional<TopicStrings> TopicEntry(
    int n, const std::filesystem::path& directory = {},
    const streams::TypeRegistry& registry = streams::TypeRegistry::Default());

// `text` with every "~" removed.
std::string StripTildes(std::string_view text);

}  // namespace model
