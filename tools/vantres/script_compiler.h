// `vantres compile`: what the statements of a script build, and writing it to a file.
//
// A script is either `resource KEY KIND ... { ... }` statements (a resource file) or one
// `collection KIND ... { ... }` statement (a collection file). Each KIND is an entry of a
// ScriptKinds table: a function that takes the rest of its statement (options and block) from
// a cursor and makes the stored object. ScriptKinds::Default() holds "stringlist" and
// "stringcollection"; menus, status lines and dialogs join as further entries.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/status.h"
#include "platform/streams/streamable.h"
#include "platform/streams/string_collection.h"
#include "tools/vantres/script_syntax.h"

namespace vantres {

// Builds one object from the rest of its statement: `statement` stands right after the kind's
// word; the function takes its options and its block and nothing more. On success *out holds
// the object; an error names the line of the offending value.
using KindFunction =
    std::function<ScriptStatus(ValueCursor& statement, std::unique_ptr<streams::Streamable>* out)>;

class ScriptKinds {
 public:
  ScriptKinds() = default;
  ScriptKinds(const ScriptKinds&) = delete;
  ScriptKinds& operator=(const ScriptKinds&) = delete;

  // The kinds `vantres compile` knows: the built-in ones and whatever others added.
  static ScriptKinds& Default();

  // Fails with DuplicateType when `name` is taken (the first stays), InvalidArgument for an
  // empty name or function.
  streams::Status Add(std::string_view name, KindFunction function);
  // nullptr for an unknown name.
  const KindFunction* Find(std::string_view name) const;
  // The names, sorted, for messages.
  std::string Names() const;

 private:
  std::map<std::string, KindFunction, std::less<>> kinds_;
};

// Adds "stringlist" (type 52), "stringcollection" (type 51) and "raw" (any record, given as
// bytes).
streams::Status AddBuiltInKinds(ScriptKinds& kinds);

// A record the script gives as bytes, `raw { "0C00 0000 ..." ... }`: pairs of hexadecimal
// digits, blanks between pairs allowed, the type id first. It is written as it is, so any
// record a file holds can be written again, also one of a type the compiler does not know.
class RawRecord final : public streams::Streamable {
 public:
  // REQUIRES: bytes.size() >= 2.
  explicit RawRecord(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint16_t TypeId() const override;
  // The bytes after the type id.
  void Store(streams::Stream& stream) const override;
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// An error at `line` when `text` (code page 866) is longer than a stored string's 255 bytes;
// `what` names it in the message ("the title").
ScriptStatus CheckLength(const std::string& text, int line, std::string_view what);

// The options and the block of strings of a string collection (`limit`, `delta`, `duplicates`,
// `sorted`, then `{ "..." ... }`), as the kind "stringcollection" reads them; list boxes, lookup
// validators and clusters read their items the same way. `default_delta` is the growth step
// stored when the script gives none.
ScriptStatus ReadStringCollection(ValueCursor& statement, int default_delta,
                                  std::unique_ptr<streams::StringCollection>* out);

struct CompiledObject {
  std::string key;  // code page 866; empty in a collection file
  int line = 0;     // where its statement starts
  std::unique_ptr<streams::Streamable> object;
};

struct CompiledScript {
  bool collection_file = false;
  // In script order. A collection file holds exactly one object.
  std::vector<CompiledObject> objects;
};

// Parses and compiles a whole script. On error *out is unspecified.
ScriptStatus CompileScript(std::string_view utf8, const ScriptKinds& kinds, CompiledScript* out);

// The bytes of the resource file or collection file the compiled objects make.
streams::Status CompiledFileBytes(const CompiledScript& script, std::string* bytes);

// Writes the compiled objects as a resource file or a collection file at `path`. The bytes go to
// a temporary file beside it that then replaces `path`, so a failure leaves an existing file
// untouched.
streams::Status WriteCompiled(const CompiledScript& script, const std::string& path);

}  // namespace vantres
