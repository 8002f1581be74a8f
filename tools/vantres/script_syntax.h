// The syntax of resource scripts: UTF-8 text turned into a tree of values, nothing more.
//
// A script is a sequence of values; a value is a word, a number, a string or a block of values
// between braces. What the values mean (resource keys, kinds, options, items) is decided by the
// compiler, one kind at a time, so a new kind of block needs no change here. Strings come out in
// code page 866, already unescaped; a character that code page 866 lacks is an error that names
// its line. This layer does no I/O, so a table of texts tests it and a fuzzer can drive it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantres {

// The outcome of reading or compiling a script: ok, or the first error and the line it is on.
class [[nodiscard]] ScriptStatus {
 public:
  ScriptStatus() = default;
  static ScriptStatus Ok() { return ScriptStatus(); }
  // REQUIRES: message is not empty. line is 1-based; 0 means the script as a whole.
  static ScriptStatus Error(int line, std::string message);

  bool ok() const { return message_.empty(); }
  int line() const { return line_; }
  const std::string& message() const { return message_; }
  // "NAME:LINE: message", or "NAME: message" for an error of the whole script.
  std::string ToString(std::string_view script_name) const;

 private:
  int line_ = 0;
  std::string message_;
};

enum class ValueKind { kWord, kNumber, kString, kBlock };

// One value of a script. Invariant: only the fields of its kind are meaningful.
struct Value {
  ValueKind kind = ValueKind::kWord;
  int line = 0;              // where the value starts
  std::string text;          // kWord: its spelling; kString: its bytes in code page 866
  std::int64_t number = 0;   // kNumber
  std::vector<Value> items;  // kBlock: the values inside the braces
  int end_line = 0;          // kBlock: the line of the closing brace
};

// A short name of what a value is, for messages: "word \"menu\"", "number 12", "a string",
// "a block".
std::string Describe(const Value& value);

// A code page 866 text as a script string literal in UTF-8, quotes included: the inverse of the
// string syntax, so ParseScript(QuoteText(t)) gives back t for every byte string t. Control bytes
// other than the named escapes, and 0x7F, are written as "\xHH".
std::string QuoteText(std::string_view cp866);

// Parses a whole script into *out, a block whose items are the top-level values (end_line is
// the last line). On error *out is unspecified.
ScriptStatus ParseScript(std::string_view utf8, Value* out);

// Reads the values of one block from the front, as the compiler's kinds need them. Borrows the
// block, which must outlive the cursor. Every Take* either takes one value and returns ok, or
// takes nothing and returns an error that names the line and `what` was expected.
class ValueCursor {
 public:
  explicit ValueCursor(const Value& block);

  bool AtEnd() const { return next_ == block_.items.size(); }
  // The next value. REQUIRES: !AtEnd().
  const Value& Peek() const { return block_.items[next_]; }
  // The line of the next value, or of the block's end when none is left.
  int line() const;

  // Takes the next value if it is the word `word`; returns whether it did.
  bool TakeWordIf(std::string_view word);
  ScriptStatus TakeWord(std::string* out, std::string_view what);
  ScriptStatus TakeString(std::string* out, std::string_view what);
  // A number within [min, max]; one outside gives an error naming the range.
  ScriptStatus TakeNumber(std::int64_t min, std::int64_t max, std::int64_t* out,
                          std::string_view what);
  // *out borrows the block from the tree.
  ScriptStatus TakeBlock(const Value** out, std::string_view what);
  // An error at the next value (or the block's end) saying `what` was expected there.
  ScriptStatus Expected(std::string_view what) const;

 private:
  const Value& block_;
  std::size_t next_ = 0;
};

}  // namespace vantres
