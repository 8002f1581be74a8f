/*
 * Turns the text of a script into stored objects, and those into the bytes of a file.
 * CompileScript parses the text into a tree of values and walks its top level with one cursor; for
 * each statement it looks up the kind's word in a ScriptKinds table and lets that function take
 * options and block from the same cursor. The first error ends the work and is passed up with the
 * line of the value at fault. CompiledFileBytes lays the finished objects out in memory, either as
 * one bare record or as a resource file, and WriteCompiled touches the disk only once those bytes
 * are complete.
 */
#include "tools/vantres/script_compiler.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include "platform/streams/collection_header.h"
#include "platform/streams/file_stream.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/string_list_maker.h"
#include "tools/vantres/view_kinds.h"

namespace vantres {

// Both statics are initialised during the first call, so the table is filled once and every caller
// shares it. Kinds that others add stay for the life of the process.
ScriptKinds& ScriptKinds::Default() {
  static ScriptKinds table;
  // A fresh table cannot hold the built-in entries yet, so this cannot fail.
  static const bool filled = AddBuiltInKinds(table).ok() && AddViewKinds(table).ok();
  (void)filled;
  return table;
}

streams::Status ScriptKinds::Add(std::string_view name, KindFunction function) {
  if (name.empty() || !function) {
    return streams::Status::InvalidArgument("a script kind needs a name and a function");
  }
  if (kinds_.count(name) != 0) {
    return streams::Status::DuplicateType("script kind \"" + std::string(name) +
                                          "\" is defined already");
  }
  kinds_.emplace(std::string(name), std::move(function));
  return streams::Status::Ok();
}

// The pointer leads into a map node, so it stays valid while further kinds are added.
const KindFunction* ScriptKinds::Find(std::string_view name) const {
  auto it = kinds_.find(name);
  return it == kinds_.end() ? nullptr : &it->second;
}

std::string ScriptKinds::Names() const {
  std::string names;
  for (const auto& [name, function] : kinds_) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

// The text is measured and never cut: 255 bytes pass, 256 are an error.
ScriptStatus CheckLength(const std::string& text, int line, std::string_view what) {
  constexpr std::size_t kMaxStoredString = 255;
  if (text.size() <= kMaxStoredString) return ScriptStatus::Ok();
  return ScriptStatus::Error(line, std::string(what) + " is " + std::to_string(text.size()) +
                                       " bytes long; at most 255 can be stored");
}

namespace {

// The options of a kind: words, some followed by a number, each at most once, up to the block.
class Options {
 public:
  explicit Options(ValueCursor& cursor) : cursor_(cursor) {}

  // Takes options until the block. `numbered` lists the options that take a number in
  // [min, max]; `flags` those that stand alone.
  struct Numbered {
    std::string_view name;
    std::int64_t min;
    std::int64_t max;
    std::int64_t* value;
    bool* given;
  };
  struct Flag {
    std::string_view name;
    bool* given;
  };
  // Each round takes one option, in whatever order the script has them, and the loop stops in
  // front of the block without taking it. For `limit 5 sorted {` it takes `limit` with 5, then
  // `sorted`, and leaves `{` to the caller. Options left out keep the defaults the caller put in
  // its variables.
  ScriptStatus Take(const std::vector<Numbered>& numbered, const std::vector<Flag>& flags) {
    std::set<std::string, std::less<>> seen;
    while (!cursor_.AtEnd() && cursor_.Peek().kind != ValueKind::kBlock) {
      // This reference is read again at the insert below, after the cursor has moved on, so it
      // relies on Peek giving out a value that stays in place.
      const Value& word = cursor_.Peek();
      if (word.kind == ValueKind::kWord && seen.count(word.text) != 0) {
        return ScriptStatus::Error(word.line, "option \"" + word.text + "\" is given twice");
      }
      bool known = false;
      for (const Numbered& option : numbered) {
        if (!cursor_.TakeWordIf(option.name)) continue;
        ScriptStatus status = cursor_.TakeNumber(option.min, option.max, option.value, option.name);
        if (!status.ok()) return status;
        *option.given = known = true;
        break;
      }
      for (const Flag& option : flags) {
        // `known` has to be tested before TakeWordIf. Otherwise `limit 5 sorted` would also take
        // `sorted` in the round of `limit`, only `limit` would be noted as seen, and a second
        // `sorted` would slip through.
        if (known || !cursor_.TakeWordIf(option.name)) continue;
        *option.given = known = true;
      }
      // A number or a string in this place ends here too, since no option name matches it.
      if (!known) return cursor_.Expected(Expectation(numbered, flags));
      seen.insert(word.text);
    }
    return ScriptStatus::Ok();
  }

 private:
  static std::string Expectation(const std::vector<Numbered>& numbered,
                                 const std::vector<Flag>& flags) {
    std::string names;
    for (const Numbered& option : numbered) names += std::string(option.name) + ", ";
    for (const Flag& option : flags) names += std::string(option.name) + ", ";
    // Without any options only the block can follow, so the message names just the brace;
    // otherwise the last ", " is cut off.
    if (names.empty()) return "\"{\"";
    names.resize(names.size() - 2);
    return "an option (" + names + ") or \"{\"";
  }

  ValueCursor& cursor_;
};

}  // namespace

ScriptStatus ReadStringCollection(ValueCursor& statement, int default_delta,
                                  std::unique_ptr<streams::StringCollection>* out) {
  std::int64_t limit = 0, delta = default_delta, duplicates = 0;
  bool has_limit = false, has_delta = false, has_duplicates = false, sorted = false;
  ScriptStatus status =
      Options(statement).Take({{"limit", 0, streams::kMaxCollectionSize, &limit, &has_limit},
                               {"delta", 0, 0x7FFF, &delta, &has_delta},
                               {"duplicates", 0, 1, &duplicates, &has_duplicates}},
                              {{"sorted", &sorted}});
  if (!status.ok()) return status;
  const Value* block = nullptr;
  status = statement.TakeBlock(&block, "the block of strings");
  if (!status.ok()) return status;

  // The capacity is settled at the end, when the number of strings is known; until then only the
  // duplicates setting matters, for Insert.
  auto collection = std::make_unique<streams::StringCollection>(0, 8, duplicates != 0);
  ValueCursor items(*block);
  while (!items.AtEnd()) {
    // The line is read before the string is taken; afterwards the cursor stands at the next item.
    const int line = items.line();
    std::string text;
    status = items.TakeString(&text, "a string");
    if (!status.ok()) return status;
    status = CheckLength(text, line, "the string");
    if (!status.ok()) return status;
    // Tested before adding, so exactly kMaxCollectionSize strings are accepted and the error names
    // the line of the first one too many.
    if (collection->size() >= static_cast<std::size_t>(streams::kMaxCollectionSize)) {
      return ScriptStatus::Error(line, "more than " + std::to_string(streams::kMaxCollectionSize) +
                                           " strings; a collection cannot hold them");
    }
    // Without `sorted` the strings are appended in script order, and this loop tests neither their
    // order nor whether one repeats.
    if (!sorted) {
      collection->AppendLoaded(std::move(text));
      continue;
    }
    auto inserted = collection->Insert(std::move(text));
    if (!inserted.status.ok()) return ScriptStatus::Error(line, inserted.status.message());
    // Insert can succeed without inserting, which means a repeated string. Treating that as an
    // error keeps a string of the script from vanishing silently.
    if (!inserted.inserted) {
      return ScriptStatus::Error(line,
                                 "the string is there already, and the collection is "
                                 "sorted without duplicates");
    }
  }
  const auto count = static_cast<std::int64_t>(collection->size());
  if (has_limit && limit < count) {
    return ScriptStatus::Error(block->line, "limit " + std::to_string(limit) + " is below the " +
                                                std::to_string(count) + " strings");
  }
  // Three strings without options give a limit of 3 and the caller's default delta; `limit 10`
  // stores 10 instead. The casts lose nothing, because Take has bounded the limit by
  // kMaxCollectionSize and a given delta by 0x7FFF.
  collection->set_capacity({static_cast<int>(has_limit ? limit : count), static_cast<int>(delta)});
  *out = std::move(collection);
  return ScriptStatus::Ok();
}

namespace {

ScriptStatus CompileStringCollection(ValueCursor& statement,
                                     std::unique_ptr<streams::Streamable>* out) {
  // A pointer of the concrete type is needed in between: the address of a unique_ptr to Streamable
  // cannot be passed where one to StringCollection is expected.
  std::unique_ptr<streams::StringCollection> collection;
  ScriptStatus status = ReadStringCollection(statement, 8, &collection);
  if (status.ok()) *out = std::move(collection);
  return status;
}

ScriptStatus CompileStringList(ValueCursor& statement, std::unique_ptr<streams::Streamable>* out) {
  // With both lists empty, Take accepts nothing but the block and reports any word before it.
  ScriptStatus status = Options(statement).Take({}, {});
  if (!status.ok()) return status;
  const Value* block = nullptr;
  status = statement.TakeBlock(&block, "the block of numbered strings");
  if (!status.ok()) return status;

  auto maker = std::make_unique<streams::StringListMaker>();
  std::map<std::int64_t, int> lines;  // number -> its line, to name the first of two
  ValueCursor items(*block);
  while (!items.AtEnd()) {
    const int line = items.line();
    std::int64_t number = 0;
    status = items.TakeNumber(0, 65535, &number, "the string's number");
    if (!status.ok()) return status;
    std::string text;
    status = items.TakeString(&text, "the text of string " + std::to_string(number));
    if (!status.ok()) return status;
    // Repeats are looked up here before Put sees the number, so that the message can name the
    // first line as well. Numbers may have gaps and come in any order as far as this loop is
    // concerned; whatever Put refuses is reported with the string's number.
    auto [first, fresh] = lines.emplace(number, line);
    if (!fresh) {
      return ScriptStatus::Error(line, "number " + std::to_string(number) +
                                           " is given twice (first on line " +
                                           std::to_string(first->second) + ")");
    }
    status = CheckLength(text, line, "string " + std::to_string(number));
    if (!status.ok()) return status;
    const streams::Status put = maker->Put(static_cast<int>(number), text);
    if (!put.ok()) {
      return ScriptStatus::Error(line, "string " + std::to_string(number) + ": " + put.message());
    }
  }
  *out = std::move(maker);
  return ScriptStatus::Ok();
}

ScriptStatus CompileRaw(ValueCursor& statement, std::unique_ptr<streams::Streamable>* out) {
  ScriptStatus status = Options(statement).Take({}, {});
  if (!status.ok()) return status;
  const Value* block = nullptr;
  status = statement.TakeBlock(&block, "the block of hexadecimal bytes");
  if (!status.ok()) return status;
  // Bytes gather across all strings of the block, so "0C00" "0000" gives the same record as "0C00
  // 0000". A pair must be complete within its string, though.
  std::string bytes;
  ValueCursor items(*block);
  while (!items.AtEnd()) {
    const int line = items.line();
    std::string text;
    status = items.TakeString(&text, "a string of hexadecimal digits");
    if (!status.ok()) return status;
    int high = -1;  // the first digit of a pair, while the second is awaited
    for (const char c : text) {
      // A blank is skipped only between pairs. In "0 C" it comes while the second digit is
      // awaited, gets no digit value and is reported.
      if (c == ' ' && high < 0) continue;
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) {
        return ScriptStatus::Error(line, "raw bytes are pairs of hexadecimal digits; " +
                                             QuoteText(std::string(1, c)) + " is none");
      }
      if (high < 0) {
        high = digit;
      } else {
        // The first digit is the high half: "A7" gives 10 << 4 | 7 = 167. Resetting `high` to -1
        // starts the next pair; 0 would not do, being a valid digit.
        bytes.push_back(static_cast<char>(high << 4 | digit));
        high = -1;
      }
    }
    if (high >= 0) return ScriptStatus::Error(line, "an odd number of hexadecimal digits");
  }
  // This upholds the precondition of RawRecord, whose TypeId reads bytes 0 and 1 and whose Store
  // starts at byte 2.
  if (bytes.size() < 2) {
    return ScriptStatus::Error(block->line, "a record holds at least its two bytes of type id");
  }
  *out = std::make_unique<RawRecord>(std::move(bytes));
  return ScriptStatus::Ok();
}

// Expects `top` at the kind's word, with `resource KEY` or `collection` already taken. The kind's
// function must take everything up to and including its block, because CompileScript reads
// whatever comes next as the start of a new statement.
ScriptStatus CompileStatement(ValueCursor& top, const ScriptKinds& kinds, CompiledObject* out) {
  std::string kind;
  const int kind_line = top.line();
  ScriptStatus status = top.TakeWord(&kind, "a kind (" + kinds.Names() + ")");
  if (!status.ok()) return status;
  const KindFunction* function = kinds.Find(kind);
  if (function == nullptr) {
    return ScriptStatus::Error(kind_line, "unknown kind \"" + kind + "\"; known: " + kinds.Names());
  }
  return (*function)(top, &out->object);
}

}  // namespace

// Stops at the first failure and leaves the kinds added before it in place, so a second call on
// the same table fails with DuplicateType.
streams::Status AddBuiltInKinds(ScriptKinds& kinds) {
  streams::Status status = kinds.Add("stringcollection", CompileStringCollection);
  if (status.ok()) status = kinds.Add("stringlist", CompileStringList);
  if (status.ok()) status = kinds.Add("raw", CompileRaw);
  return status;
}

std::uint16_t RawRecord::TypeId() const {
  // The low byte comes first: 34 12 gives 0x1234. Each char goes through uint8_t first, since
  // where char is signed a low byte such as 0xFE would otherwise be extended and overwrite the
  // high half.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes_[0]) |
                                    static_cast<std::uint8_t>(bytes_[1]) << 8);
}

void RawRecord::Store(streams::Stream& stream) const {
  // The id is left out because TypeId supplies it; code that needs the whole record uses bytes().
  // A record of two bytes stores nothing here.
  stream.WriteBytes(std::string_view(bytes_).substr(2));
}

ScriptStatus CompileScript(std::string_view utf8, const ScriptKinds& kinds, CompiledScript* out) {
  *out = CompiledScript();
  Value top;
  ScriptStatus status = ParseScript(utf8, &top);
  if (!status.ok()) return status;
  ValueCursor cursor(top);
  if (cursor.AtEnd()) return ScriptStatus::Error(0, "the script holds no resource or collection");
  std::map<std::string, int, std::less<>> keys;  // key -> line, to refuse a key given twice
  while (!cursor.AtEnd()) {
    CompiledObject compiled;
    compiled.line = cursor.line();
    if (cursor.TakeWordIf("collection")) {
      // One test covers both a second `collection` and one that follows resources; the flag only
      // picks the message. The `resource` branch refuses the reverse order.
      if (!out->objects.empty()) {
        return ScriptStatus::Error(compiled.line,
                                   out->collection_file
                                       ? "a collection file holds one object; this is a second"
                                       : "a script of resources cannot also hold a collection");
      }
      out->collection_file = true;
    } else if (cursor.TakeWordIf("resource")) {
      if (out->collection_file) {
        return ScriptStatus::Error(compiled.line,
                                   "a script of a collection cannot also hold resources");
      }
      const int key_line = cursor.line();
      status = cursor.TakeString(&compiled.key, "the resource's key (a string)");
      if (!status.ok()) return status;
      if (compiled.key.empty())
        return ScriptStatus::Error(key_line, "a resource key cannot be empty");
      status = CheckLength(compiled.key, key_line, "the key");
      if (!status.ok()) return status;
      // Keys are compared byte for byte in code page 866, so two that differ only in case count as
      // different here.
      auto [it, fresh] = keys.emplace(compiled.key, key_line);
      if (!fresh) {
        return ScriptStatus::Error(key_line, "key " + QuoteText(compiled.key) +
                                                 " is given twice (first on line " +
                                                 std::to_string(it->second) + ")");
      }
    } else {
      return cursor.Expected("\"resource\" or \"collection\"");
    }
    status = CompileStatement(cursor, kinds, &compiled);
    if (!status.ok()) return status;
    // An object joins the list only after its statement compiled, so CompiledFileBytes can use
    // each entry's object without testing for null.
    out->objects.push_back(std::move(compiled));
  }
  return ScriptStatus::Ok();
}

streams::Status CompiledFileBytes(const CompiledScript& script, std::string* bytes) {
  if (script.objects.empty()) return streams::Status::InvalidArgument("nothing to write");
  if (script.collection_file) {
    streams::MemoryStream out;
    const streams::Streamable* object = script.objects.front().object.get();
    // A raw record goes as it is, also one of type id 0 that WriteObject would refuse.
    if (const auto* raw = dynamic_cast<const RawRecord*>(object)) {
      out.WriteBytes(raw->bytes());
    } else {
      out.WriteObject(object);
    }
    if (!out.ok()) return out.status();
    *bytes = out.TakeData();
    return streams::Status::Ok();
  }
  auto memory = std::make_unique<streams::MemoryStream>();
  // The reference is taken before the pointer moves into `resources`, which owns the stream from
  // then on. It stays valid because the stream itself does not move, but only for as long as
  // `resources` lives.
  const streams::MemoryStream& image = *memory;
  streams::ResourceFile resources(std::move(memory));
  streams::Status status = resources.Create();
  for (std::size_t i = 0; status.ok() && i < script.objects.size(); ++i) {
    const CompiledObject& compiled = script.objects[i];
    const auto* raw = dynamic_cast<const RawRecord*>(compiled.object.get());
    status = raw != nullptr ? resources.PutRaw(compiled.key, raw->bytes())
                            : resources.Put(compiled.key, *compiled.object);
  }
  // Close runs even after a failed Put, and the earlier error wins over its own. The image is
  // copied only after Close has succeeded, never from a file still open.
  const streams::Status closed = resources.Close();
  if (status.ok()) status = closed;
  if (status.ok()) *bytes = std::string(image.data());
  return status;
}

streams::Status WriteCompiled(const CompiledScript& script, const std::string& path) {
  std::string bytes;
  streams::Status status = CompiledFileBytes(script, &bytes);
  if (!status.ok()) return status;
  // Staying in the same directory keeps the rename within one file system, where it can replace
  // the target in one step.
  const std::string temporary = path + ".vantres-new";
  {
    // The inner block ends the stream's life before the rename or removal. The status of Close
    // decides whether the old file may be replaced.
    streams::FileStream file(temporary, streams::FileMode::kCreate);
    file.WriteBytes(bytes);
    status = file.Close();
  }
  if (status.ok() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    status = streams::Status::IoError("cannot rename " + temporary + " to " + path, errno);
  }
  // Cleans up after a failed write as well as a failed rename. The result of remove is ignored so
  // that the first error reaches the caller.
  if (!status.ok()) std::remove(temporary.c_str());
  return status;
}

}  // namespace vantres
