/*
 * Turns UTF-8 script text into a tree of Values, and reads such a tree back one value at a time.
 * ParseScript runs a one-pass recursive-descent Parser: ParseItems skips blanks and comments,
 * ParseValue picks a form by its first character, and a "{" leads back into ParseItems. The
 * parser's methods share pos_ and line_, and the first error ends the parse and travels up
 * unchanged. ValueCursor then walks the items of one block, while QuoteText goes the other way,
 * from code page 866 bytes to a literal that ParseString accepts.
 */
#include "tools/vantres/script_syntax.h"

#include <cstdio>
#include <utility>

#include "platform/streams/cp866.h"

namespace vantres {

ScriptStatus ScriptStatus::Error(int line, std::string message) {
  ScriptStatus status;
  status.line_ = line;
  status.message_ = std::move(message);
  return status;
}

std::string ScriptStatus::ToString(std::string_view script_name) const {
  std::string out(script_name);
  if (line_ > 0) out += ":" + std::to_string(line_);
  out += ": ";
  out += message_;
  return out;
}

std::string Describe(const Value& value) {
  switch (value.kind) {
    case ValueKind::kWord:
      return "word \"" + value.text + "\"";
    case ValueKind::kNumber:
      return "number " + std::to_string(value.number);
    case ValueKind::kString:
      return "a string";
    case ValueKind::kBlock:
      return "a block";
  }
  return "a value";
}

namespace {

// The escapes that name their byte: "\\" + letter stands for byte. The parser reads them and
// QuoteText writes them, so the two cannot drift apart.
struct NamedEscape {
  char letter;
  char byte;
};
// ParseEscape searches this table before it tests for "x", so an entry with the letter x would
// hide the "\xHH" form.
constexpr NamedEscape kNamedEscapes[] = {{'"', '"'},  {'\\', '\\'}, {'n', '\n'},
                                         {'r', '\r'}, {'t', '\t'},  {'c', '\x03'}};

}  // namespace

std::string QuoteText(std::string_view cp866) {
  std::string out = "\"";
  for (char ch : cp866) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the "< 0x20" test
    // below; the unsigned copy sends them to the UTF-8 branch.
    const auto byte = static_cast<std::uint8_t>(ch);
    const NamedEscape* named = nullptr;
    for (const NamedEscape& escape : kNamedEscapes) {
      if (escape.byte == ch) named = &escape;
    }
    if (named != nullptr) {
      out += '\\';
      out += named->letter;
    } else if (byte < 0x20 || byte == 0x7F) {
      char buf[8];
      // Two digits even for small bytes, because ParseEscape reads exactly two: byte 0x01 followed
      // by "A" becomes "\x01A" and reads back as the same two bytes.
      std::snprintf(buf, sizeof buf, "\\x%02X", byte);
      out += buf;
    } else {
      streams::AppendUtf8(out, streams::Cp866ToUnicode(byte));
    }
  }
  out += '"';
  return out;
}

namespace {

// Deep enough for menus inside menus inside dialogs; shallow enough that a hostile script of
// nothing but "{" cannot exhaust the stack.
constexpr int kMaxDepth = 64;

bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }

// Gives 11 for 'b' or 'B', and -1 for a character that is no hexadecimal digit; callers test the
// sign before using the result.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string CodePointName(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {
    // substr clamps to the length of the text, so a text shorter than three bytes just compares
    // unequal.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte order mark some editors add
  }

  ScriptStatus ParseTop(Value* out) {
    out->kind = ValueKind::kBlock;
    out->line = 1;
    ScriptStatus status = ParseItems(out, 0);
    if (!status.ok()) return status;
    // ParseItems returns ok only at the end of the text or at a "}". No block is open at this
    // level, so anything left over is a stray brace.
    if (pos_ < text_.size()) return ScriptStatus::Error(line_, "\"}\" without a matching \"{\"");
    out->end_line = line_;
    return status;
  }

 private:
  // Fills block->items until a "}" (left unread) or the end of the text.
  ScriptStatus ParseItems(Value* block, int depth) {
    for (;;) {
      SkipSpaceAndComments();
      if (pos_ >= text_.size() || text_[pos_] == '}') return ScriptStatus::Ok();
      Value value;
      ScriptStatus status = ParseValue(&value, depth);
      if (!status.ok()) return status;
      block->items.push_back(std::move(value));
    }
  }

  // Expects pos_ on a character that is neither blank nor "}", which ParseItems has made sure of.
  // The line is stored before anything is read, so a block spanning several lines keeps the line
  // of its "{".
  ScriptStatus ParseValue(Value* value, int depth) {
    value->line = line_;
    const char c = text_[pos_];
    if (c == '{') {
      // The top level has depth 0, so 63 blocks may be open inside one another; the 64th "{"
      // arrives with depth 63, and 63 + 1 reaches the limit.
      if (depth + 1 >= kMaxDepth) return ScriptStatus::Error(line_, "blocks nested too deeply");
      ++pos_;
      value->kind = ValueKind::kBlock;
      ScriptStatus status = ParseItems(value, depth + 1);
      if (!status.ok()) return status;
      // The items ended without a "}". The error names the line of the opening brace, since the
      // end of the text says little about which block was left open.
      if (pos_ >= text_.size()) {
        return ScriptStatus::Error(value->line, "\"{\" without a matching \"}\"");
      }
      value->end_line = line_;
      ++pos_;
      return ScriptStatus::Ok();
    }
    if (c == '"') return ParseString(value);
    if (IsDigit(c) || c == '-' || c == '+') return ParseNumber(value);
    if (IsWordStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
      value->kind = ValueKind::kWord;
      value->text = std::string(text_.substr(start, pos_ - start));
      return ScriptStatus::Ok();
    }
    char32_t code;
    // Decoding the whole character lets the message quote all its bytes, not just the first.
    // Control characters and undecodable bytes are shown by number instead, such as U+0001. A lone
    // "/" also ends here, as only "//" opens a comment.
    const std::size_t used = streams::DecodeUtf8(text_.substr(pos_), &code);
    std::string shown;
    if (code >= 0x20 && code != 0x7F && code != 0xFFFD) {
      shown = "\"" + std::string(text_.substr(pos_, used)) + "\"";
    } else {
      shown = CodePointName(code);
    }
    return ScriptStatus::Error(line_, "unexpected character " + shown);
  }

  // Decimal with an optional sign, or hexadecimal after "0x". Kept in 64 bits; each kind
  // checks the range it can store.
  ScriptStatus ParseNumber(Value* value) {
    // Taken before the sign, so that messages quote the number as written.
    const std::size_t start = pos_;
    bool negative = false;
    // The sign comes before the base prefix: "-0x10" gives -16.
    if (text_[pos_] == '-' || text_[pos_] == '+') negative = text_[pos_++] == '-';
    int base = 10;
    if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
      base = 16;
      pos_ += 2;
    }
    std::uint64_t magnitude = 0;
    int digits = 0;
    bool too_large = false;
    // Runs over letters too, so "12ab" is an error quoting "12a" rather than the number 12
    // followed by the word "ab".
    while (pos_ < text_.size() && IsWordChar(text_[pos_])) {
      const int d =
          base == 16 ? HexDigit(text_[pos_]) : (IsDigit(text_[pos_]) ? text_[pos_] - '0' : -1);
      if (d < 0) {
        return ScriptStatus::Error(
            line_,
            "malformed number \"" + std::string(text_.substr(start, pos_ + 1 - start)) + "\"");
      }
      // Tests the value before the new digit is added, so an accepted number can reach 2^44 + 15
      // in hexadecimal, which still fits the signed 64-bit result. Once the flag is set, later
      // rounds may wrap the unsigned value, but it is then never stored; the loop goes on so that
      // the message can quote the whole number.
      if (magnitude > (std::uint64_t{1} << 40)) too_large = true;  // far beyond any stored field
      magnitude = magnitude * base + d;
      ++digits;
      ++pos_;
    }
    // Catches a bare sign and a bare "0x", which leave the loop without a digit.
    if (digits == 0) {
      return ScriptStatus::Error(
          line_, "malformed number \"" + std::string(text_.substr(start, pos_ - start)) + "\"");
    }
    if (too_large) {
      return ScriptStatus::Error(
          line_, "number \"" + std::string(text_.substr(start, pos_ - start)) + "\" is too large");
    }
    value->kind = ValueKind::kNumber;
    value->number =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return ScriptStatus::Ok();
  }

  // A newline ends the string with an error, so no line counting is needed in here or in
  // ParseEscape.
  ScriptStatus ParseString(Value* value) {
    value->kind = ValueKind::kString;
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        return ScriptStatus::Error(value->line, "string without its closing quote");
      }
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return ScriptStatus::Ok();
      }
      if (c == '\\') {
        ScriptStatus status = ParseEscape(&value->text);
        if (!status.ok()) return status;
        continue;
      }
      char32_t code;
      const std::size_t used = streams::DecodeUtf8(text_.substr(pos_), &code);
      // The decoder's answer for bad input, U+FFFD, is also a real character with its own
      // three-byte spelling. Comparing the bytes tells them apart; the real one goes on to the
      // code page check.
      if (code == 0xFFFD && text_.substr(pos_, used) != "\xEF\xBF\xBD") {
        return ScriptStatus::Error(line_, "malformed UTF-8 in a string");
      }
      // A raw control character is almost always a paste accident; the escapes say it plainly.
      if (code < 0x20 && code != '\t') {
        return ScriptStatus::Error(line_, "control character " + CodePointName(code) +
                                              " in a string (write it as an escape)");
      }
      const int byte = streams::UnicodeToCp866(code);
      if (byte < 0) {
        return ScriptStatus::Error(line_, "character \"" + std::string(text_.substr(pos_, used)) +
                                              "\" (" + CodePointName(code) +
                                              ") is not in code page 866");
      }
      // One character becomes one byte, while pos_ moves by its UTF-8 length: the Cyrillic capital
      // A takes two bytes in the script and is stored as 0x80.
      value->text.push_back(static_cast<char>(byte));
      pos_ += used;
    }
  }

  // Called with pos_ on the backslash; on success it has appended exactly one byte and left pos_
  // after the escape.
  ScriptStatus ParseEscape(std::string* out) {
    ++pos_;  // the backslash
    if (pos_ >= text_.size() || text_[pos_] == '\n') {
      return ScriptStatus::Error(line_, "string without its closing quote");
    }
    const char c = text_[pos_++];
    for (const NamedEscape& escape : kNamedEscapes) {
      if (escape.letter == c) {
        out->push_back(escape.byte);
        return ScriptStatus::Ok();
      }
    }
    if (c != 'x') {
      char32_t code;
      // pos_ has already passed the first byte, so decoding starts one back, to quote a multi-byte
      // character whole.
      const std::size_t used = streams::DecodeUtf8(text_.substr(pos_ - 1), &code);
      return ScriptStatus::Error(
          line_, "unknown escape \"\\" + std::string(text_.substr(pos_ - 1, used)) + "\"");
    }
    const int hi = pos_ < text_.size() ? HexDigit(text_[pos_]) : -1;
    // Exactly two digits are read: "\x412" is the byte 0x41 and then the character "2".
    const int lo = pos_ + 1 < text_.size() ? HexDigit(text_[pos_ + 1]) : -1;
    if (hi < 0 || lo < 0) {
      return ScriptStatus::Error(line_, "\"\\x\" needs two hexadecimal digits");
    }
    // The byte goes in as it is, without the Unicode conversion, so "\x80" means byte 0x80 of code
    // page 866.
    out->push_back(static_cast<char>(hi * 16 + lo));
    pos_ += 2;
    return ScriptStatus::Ok();
  }

  // The only place where line_ advances. A comment stops before its newline, so that the next
  // round counts it.
  void SkipSpaceAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '#' || text_.substr(pos_, 2) == "//") {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

// Clears *out first, because the parser appends to items and would otherwise add to what a reused
// Value held.
ScriptStatus ParseScript(std::string_view utf8, Value* out) {
  *out = Value();
  Parser parser(utf8);
  return parser.ParseTop(out);
}

ValueCursor::ValueCursor(const Value& block) : block_(block) {}

// At the end there is no value to peek at, so the line of the closing brace stands in.
int ValueCursor::line() const { return AtEnd() ? block_.end_line : Peek().line; }

ScriptStatus ValueCursor::Expected(std::string_view what) const {
  std::string message = "expected " + std::string(what);
  message += AtEnd() ? ", found the end of the block" : ", found " + Describe(Peek());
  return ScriptStatus::Error(line(), std::move(message));
}

bool ValueCursor::TakeWordIf(std::string_view word) {
  // Words and strings both keep their spelling in text, so the kind must be checked too: the
  // string "menu" does not match the word menu.
  if (AtEnd() || Peek().kind != ValueKind::kWord || Peek().text != word) return false;
  ++next_;
  return true;
}

ScriptStatus ValueCursor::TakeWord(std::string* out, std::string_view what) {
  if (AtEnd() || Peek().kind != ValueKind::kWord) return Expected(what);
  *out = block_.items[next_++].text;
  return ScriptStatus::Ok();
}

ScriptStatus ValueCursor::TakeString(std::string* out, std::string_view what) {
  if (AtEnd() || Peek().kind != ValueKind::kString) return Expected(what);
  *out = block_.items[next_++].text;
  return ScriptStatus::Ok();
}

ScriptStatus ValueCursor::TakeNumber(std::int64_t min, std::int64_t max, std::int64_t* out,
                                     std::string_view what) {
  if (AtEnd() || Peek().kind != ValueKind::kNumber) return Expected(what);
  const Value& value = Peek();
  // Both ends are allowed. With 0 and 255, a value of 300 gives "WHAT 300 is outside 0..255", and
  // neither *out nor the cursor has changed.
  if (value.number < min || value.number > max) {
    return ScriptStatus::Error(value.line, std::string(what) + " " + std::to_string(value.number) +
                                               " is outside " + std::to_string(min) + ".." +
                                               std::to_string(max));
  }
  *out = value.number;
  ++next_;
  return ScriptStatus::Ok();
}

// The pointer leads into the items vector of the tree, so it holds only while that vector is left
// unchanged.
ScriptStatus ValueCursor::TakeBlock(const Value** out, std::string_view what) {
  if (AtEnd() || Peek().kind != ValueKind::kBlock) return Expected(what);
  *out = &block_.items[next_++];
  return ScriptStatus::Ok();
}

}  // namespace vantres
