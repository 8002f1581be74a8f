// `vantres decompile`: the script that `vantres compile` turns back into a file's bytes.
//
// Every stored object becomes the script of the kind that stores it (string lists and
// collections, menus, status lines, dialogs and windows with all their controls, the program's
// view types), written field by field and then checked: the script is compiled and must give
// the object's bytes exactly. Fields that the compiler would store anyway are left out, as
// someone writing the script by hand would leave them out. An object that no readable script
// reproduces (a type the compiler does not know, a field it derives and the file holds
// otherwise) is written as the kind `raw`, its bytes in hexadecimal, with a comment that says
// why, so the file still compiles back to the same bytes.
//
// What `vantaro` refuses to load (a subview reference past a group's subviews, ...) is refused
// here too, as `vantres dump` reports it: such a record is an error, not a script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/status.h"

namespace vantres {

// One object (its record: type id first) as script: the text that follows "resource KEY " or
// "collection ", ending with a newline.
struct DecompiledObject {
  std::string text;
  // Empty for a readable script; for `raw`, what the readable one could not hold (one line).
  std::string why_raw;
  // With Fidelity::kReadable: empty, or how the readable script's bytes differ (one line).
  std::string differs;
};

enum class Fidelity {
  kExact,     // the script compiles to the same bytes; `raw` where a readable one cannot
  kReadable,  // readable wherever the compiler takes the readable form, even when it stores
              // other bytes (say, a state bit the program drops on loading anyway); `raw` only
              // where it does not
};

// REQUIRES: `record` is a record `vantres dump` reads without an error (CheckRecord).
DecompiledObject DecompileRecord(std::string_view record, Fidelity fidelity = Fidelity::kExact);

// The dump's verdict on a record: ok, or the damage `vantaro` would refuse it for.
streams::Status CheckRecord(std::string_view record);

struct DecompiledFile {
  std::string script;              // UTF-8
  std::vector<std::string> notes;  // one line each, for standard error
};

// The script of the file at `path`: for a resource file every resource in the order of its
// bytes in the file (only `key`, code page 866, when not null), for a collection file its
// object. A note (and a comment in the script) says when an object is kept as bytes or, with
// kReadable, is written readable though it compiles to other bytes; a note also says when
// compiling the script gives the same resources in a file of other bytes (an image after other
// blocks, unreferenced bytes, another index capacity). Fails on an unreadable or damaged file,
// naming the resource.
streams::Status DecompileFile(const std::string& path, const std::string* key, Fidelity fidelity,
                              DecompiledFile* out);

}  // namespace vantres
