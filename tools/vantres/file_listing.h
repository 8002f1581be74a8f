// `vantres list`, `strings` and `dump`: reading resource files and collection files.
//
// A file that begins with "FB" is a resource file (its image may stand after other "FB"
// blocks); any other file is a collection file, one stored object. `list` and `strings` check
// all they print before the first line, so a damaged file prints nothing but the error; `dump`
// shows the readable part of a damaged object and then reports the damage. Keys are code page
// 866; output is UTF-8. The returned status says what is wrong; its message does not repeat the
// file name, which the caller puts in front.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/streams/resource_file.h"
#include "platform/streams/status.h"
#include "tools/vantres/dump.h"

namespace vantres {

// A file opened to be shown. Invariant: exactly one of the two is in use.
struct StoredFile {
  std::unique_ptr<streams::ResourceFile> resources;  // a resource file
  std::string object;                                // else: a collection file's bytes
};

// Opens a resource file, or reads a collection file's bytes. A key is for a resource file only:
// a collection file with a key is InvalidArgument.
streams::Status OpenStoredFile(const std::string& path, const std::string* key, StoredFile* out);

// The record under `key` (type id first), or NotFound naming the key readably.
streams::Status ReadRecord(streams::ResourceFile& resources, std::string_view key,
                           std::string* record);

// "resource \"KEY\"", the key quoted as in a script.
std::string ResourceName(std::string_view key);

// One line per resource, in key order: KEY TAB TYPE TAB SIZE. For a collection file, one line
// with its object's type id.
streams::Status ListFile(const std::string& path, std::ostream& out);

// A string list as NUMBER TAB TEXT lines, numbers rising (a number two records cover shows the
// text a lookup finds); a string collection as INDEX TAB TEXT lines from index 0. `key` (code
// page 866) picks the resource of a resource file, "Strings" when null; a collection file takes
// no key (InvalidArgument).
streams::Status PrintStrings(const std::string& path, const std::string* key, std::ostream& out);

// The object under `key`, every resource when `key` is null, or a collection file's object, as
// a tree (see dump.h).
streams::Status DumpFile(const std::string& path, const std::string* key, const DumpTable& table,
                         std::ostream& out);

}  // namespace vantres
