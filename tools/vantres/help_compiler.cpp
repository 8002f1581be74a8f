/*
 * Turns a help source into a help file in two passes. AddLine sorts each line into directive,
 * blank or text; text goes through ConvertLine into code page 866 and is added to the topic's last
 * paragraph. References wait with their names until Finish looks them up and moves the finished
 * topics into the writer. The line handlers share the open paragraph, the count of blank lines and
 * a running byte offset, so lines must come in source order, and Finish once, after the last.
 * RunHelpCommand writes a file only after the whole source has compiled.
 */
#include "tools/vantres/help_compiler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/streams/cp866.h"
#include "platform/streams/file_stream.h"
#include "tools/vantres/vantres.h"

namespace vantres {

namespace {

constexpr std::string_view kTopicDirective = ".topic";
constexpr std::size_t kTabStop = 8;
constexpr std::size_t kMaxParagraph = 65535;
// The offset and length of a stored reference are cast to 16 and 8 bits; these two limits keep the
// casts from losing anything.
constexpr std::size_t kMaxRefOffset = 65535;
constexpr std::size_t kMaxRefLength = 255;
constexpr int kFirstAutoNumber = 1;

std::string CodePointName(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Topic names match whatever the case of their letters, Latin or Cyrillic (code page 866).
std::string Fold(std::string_view cp866) {
  std::string out(cp866);
  for (char& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    // The lower case letters are not contiguous in this code page, as 0xB0 to 0xDF hold box
    // drawing characters, hence two Cyrillic steps: 0x8F goes to 0xAF, but 0x9F goes to 0xEF.
    if (c >= 'A' && c <= 'Z')
      c = static_cast<unsigned char>(c + 32);
    else if (c >= 0x80 && c <= 0x8F)
      c = static_cast<unsigned char>(c + 0x20);  // А..П
    else if (c >= 0x90 && c <= 0x9F)
      c = static_cast<unsigned char>(c + 0x50);  // Р..Я
    else if (c == 0xF0)
      c = 0xF1;  // Ё
    ch = static_cast<char>(c);
  }
  return out;
}

std::string Quoted(std::string_view cp866) { return "\"" + streams::Cp866ToUtf8(cp866) + "\""; }

// A cross reference as it stands in a converted line: bytes [at, at + length) of the line.
struct LineRef {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string name;  // code page 866, as written (the text itself when no name was given)
};

// One source line (UTF-8, without its line break) in code page 866: tabs expanded to stops of
// 8 columns, `{{` made "{", references taken out into *refs with their markup removed.
ScriptStatus ConvertLine(std::string_view utf8, int line, std::string* text,
                         std::vector<LineRef>* refs) {
  text->clear();
  refs->clear();
  // The part says where converted characters go: both text parts feed *text, the name part feeds
  // ref.name. "See {Foo:Bar}." becomes "See Foo." with a reference at 4, length 3, name "Bar".
  enum class Part { kText, kRefText, kRefName } part = Part::kText;
  LineRef ref;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char c = utf8[pos];
    if (c == '{' && part == Part::kText) {
      // A doubled brace is an escape only outside a reference; inside one, any "{" is an error. A
      // lone "}" outside a reference falls through and is kept as text.
      if (pos + 1 < utf8.size() && utf8[pos + 1] == '{') {
        text->push_back('{');
        pos += 2;
        continue;
      }
      ref = LineRef{text->size(), 0, {}};
      part = Part::kRefText;
      ++pos;
      continue;
    }
    if (c == '{') return ScriptStatus::Error(line, "\"{\" inside a cross reference");
    // Only the first colon switches to the name; a second one becomes part of the name, which then
    // matches no topic because IsName refuses colons.
    if (c == ':' && part == Part::kRefText) {
      part = Part::kRefName;
      ++pos;
      continue;
    }
    if (c == '}' && part != Part::kText) {
      ref.length = text->size() - ref.at;
      if (part == Part::kRefText) ref.name = text->substr(ref.at);
      ref.name = std::string(Trim(ref.name));
      if (ref.length == 0) return ScriptStatus::Error(line, "a cross reference without text");
      if (ref.length > kMaxRefLength) {
        return ScriptStatus::Error(line, "a cross reference of " + std::to_string(ref.length) +
                                             " bytes; at most 255 are stored");
      }
      if (ref.name.empty()) return ScriptStatus::Error(line, "a cross reference without a name");
      refs->push_back(std::move(ref));
      part = Part::kText;
      ++pos;
      continue;
    }
    if (c == '\t') {
      // Each converted character is one byte, so the size of the text is its column: at 5 bytes a
      // tab adds 3 spaces, at 8 it adds 8. Markup already taken out does not count.
      const std::size_t spaces = kTabStop - text->size() % kTabStop;
      if (part == Part::kRefName) {
        ref.name.push_back(' ');
      } else {
        text->append(spaces, ' ');
      }
      ++pos;
      continue;
    }
    char32_t code;
    const std::size_t used = streams::DecodeUtf8(utf8.substr(pos), &code);
    // The decoder's 0xFFFD counts as malformed input unless the source really spells out that
    // character, whose three bytes are compared here.
    if (code == 0xFFFD && utf8.substr(pos, used) != "\xEF\xBF\xBD") {
      return ScriptStatus::Error(line, "malformed UTF-8");
    }
    if (code < 0x20 || code == 0x7F) {
      return ScriptStatus::Error(line, "control character " + CodePointName(code));
    }
    const int byte = streams::UnicodeToCp866(code);
    if (byte < 0) {
      return ScriptStatus::Error(line, "character \"" + std::string(utf8.substr(pos, used)) +
                                           "\" (" + CodePointName(code) +
                                           ") is not in code page 866");
    }
    (part == Part::kRefName ? ref.name : *text).push_back(static_cast<char>(byte));
    pos += used;
  }
  if (part != Part::kText) {
    return ScriptStatus::Error(line, "a cross reference is not closed with \"}\" on its line");
  }
  return ScriptStatus::Ok();
}

// A name: no blanks and none of the characters that the reference markup uses.
bool IsName(std::string_view cp866) {
  if (cp866.empty()) return false;
  for (char c : cp866) {
    if (IsBlank(c) || c == '{' || c == '}' || c == ':' || c == '=') return false;
  }
  return true;
}

struct PendingRef {
  std::string name;  // code page 866
  int line = 0;
  ui::HelpCrossRef ref;  // topic filled in when the names are resolved
};

struct SourceTopic {
  std::string name;  // code page 866
  int line = 0;
  std::uint16_t number = 0;
  ui::HelpTopic topic;
  std::vector<PendingRef> refs;
};

class HelpSourceCompiler {
 public:
  ScriptStatus AddLine(int line, std::string_view utf8) {
    // Returns before any state changes, so a ".#" line between two lines of a paragraph does not
    // split it.
    if (utf8.substr(0, 2) == ".#") return ScriptStatus::Ok();
    if (utf8.substr(0, kTopicDirective.size()) == kTopicDirective &&
        (utf8.size() == kTopicDirective.size() || IsBlank(utf8[kTopicDirective.size()]))) {
      return StartTopic(line, utf8.substr(kTopicDirective.size()));
    }
    if (utf8.substr(0, 2) == "..") {
      utf8.remove_prefix(1);  // a text line that begins with a dot
    } else if (!utf8.empty() && utf8[0] == '.') {
      return ScriptStatus::Error(line, "unknown directive \"" +
                                           std::string(utf8.substr(0, utf8.find(' '))) +
                                           "\" (a text line that begins with \".\" is written "
                                           "\"..\")");
    }
    // Only the tail is trimmed: a leading blank has to reach AddText, where it marks a line that
    // is not wrapped.
    std::string_view trimmed = utf8;
    while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
    if (trimmed.empty()) {
      EndParagraph();
      // Blank lines are counted here, not stored. Those before a topic's first paragraph are not
      // counted, and those after its last are dropped, because only a following paragraph writes
      // them out.
      if (!topics_.empty() && !topics_.back().topic.paragraphs.empty()) ++blank_lines_;
      return ScriptStatus::Ok();
    }
    if (topics_.empty()) {
      return ScriptStatus::Error(line, "text before the first \".topic\"");
    }
    return AddText(line, trimmed);
  }

  ScriptStatus Finish(ui::HelpFileWriter* out) {
    EndParagraph();
    if (topics_.empty()) return ScriptStatus::Error(0, "no \".topic\" in the help source");
    std::map<std::string, std::uint16_t> numbers;
    // StartTopic has refused names that fold alike, so emplace drops nothing.
    for (const SourceTopic& t : topics_) numbers.emplace(Fold(t.name), t.number);
    for (SourceTopic& t : topics_) {
      for (PendingRef& pending : t.refs) {
        auto found = numbers.find(Fold(pending.name));
        if (found == numbers.end()) {
          return ScriptStatus::Error(pending.line,
                                     "no topic named " + Quoted(pending.name) +
                                         " (a reference {text:Name} names another topic)");
        }
        pending.ref.topic = found->second;
        // The cross references must be in the topic before AddTopic, which is handed the topic by
        // move; they keep source order, so their offsets rise.
        t.topic.cross_refs.push_back(pending.ref);
      }
      const streams::Status added = out->AddTopic(t.number, std::move(t.topic));
      if (!added.ok()) return ScriptStatus::Error(t.line, added.message());
    }
    return ScriptStatus::Ok();
  }

 private:
  ScriptStatus StartTopic(int line, std::string_view rest) {
    // Closes the previous topic's paragraph while topics_.back() is still that topic.
    EndParagraph();
    rest = Trim(rest);
    const std::size_t equals = rest.find('=');
    const std::string_view name_utf8 = Trim(rest.substr(0, equals));
    std::string name;
    std::vector<LineRef> no_refs;
    ScriptStatus converted = ConvertLine(name_utf8, line, &name, &no_refs);
    if (!converted.ok()) return converted;
    // A name goes through the text conversion, so braces in it turn up as references, or as a "{"
    // from "{{", and both are refused.
    if (!IsName(name) || !no_refs.empty()) {
      return ScriptStatus::Error(
          line, name_utf8.empty()
                    ? "\".topic\" needs a name"
                    : "topic name \"" + std::string(name_utf8) + "\" has blanks or one of { } : =");
    }
    // A topic without a number follows the one before it, not the highest so far: after A=10 and
    // B=3 the next one gets 4.
    std::int64_t number = topics_.empty() ? kFirstAutoNumber : topics_.back().number + 1;
    if (equals != std::string_view::npos) {
      const std::string_view digits = Trim(rest.substr(equals + 1));
      if (digits.empty() || digits.size() > 5 ||
          digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return ScriptStatus::Error(
            line, "topic number \"" + std::string(digits) + "\" is not a number from 0 to 65534");
      }
      number = std::stoll(std::string(digits));
    }
    // Checked while the number is still 64 bits wide; cast first, 99999 would turn into 34463.
    if (number > ui::kHelpMaxContext) {
      return ScriptStatus::Error(line,
                                 "topic number " + std::to_string(number) + " is above 65534");
    }
    for (const SourceTopic& t : topics_) {
      if (Fold(t.name) == Fold(name)) {
        return ScriptStatus::Error(line, "topic name " + Quoted(name) +
                                             " is given twice (first on line " +
                                             std::to_string(t.line) + ")");
      }
      if (t.number == number) {
        return ScriptStatus::Error(line, "topic number " + std::to_string(number) +
                                             " is given twice (first on line " +
                                             std::to_string(t.line) + ")");
      }
    }
    topics_.push_back({std::move(name), line, static_cast<std::uint16_t>(number), {}, {}});
    blank_lines_ = 0;
    text_before_ = 0;
    return ScriptStatus::Ok();
  }

  ScriptStatus AddText(int line, std::string_view utf8) {
    std::string text;
    std::vector<LineRef> refs;
    ScriptStatus converted = ConvertLine(utf8, line, &text, &refs);
    if (!converted.ok()) return converted;
    SourceTopic& topic = topics_.back();
    std::vector<ui::HelpParagraph>& paragraphs = topic.topic.paragraphs;
    // AddLine passes on at least one nonblank character, so front() is valid. A leading blank
    // makes the line keep its own line break, and a change of kind ends the open paragraph even
    // with no blank line between.
    const bool wrap = !IsBlank(utf8.front());
    if (in_paragraph_ && wrap != paragraphs.back().wrap) EndParagraph();
    if (!in_paragraph_) {
      // Blank lines stay as empty lines after the paragraph before them.
      if (blank_lines_ > 0) {
        // These breaks go to the paragraph before, so they must be added before its size enters
        // text_before_ and the new paragraph is pushed.
        if (ScriptStatus s = Append(line, std::string(blank_lines_, '\n')); !s.ok()) return s;
        blank_lines_ = 0;
      }
      if (!paragraphs.empty()) text_before_ += paragraphs.back().text.size();
      paragraphs.push_back({std::string(), wrap});
      paragraph_line_ = line;
      in_paragraph_ = true;
    } else if (wrap) {
      text.insert(text.begin(), ' ');  // lines of a wrapped paragraph join with one space
      for (LineRef& r : refs) ++r.at;
    }
    if (!wrap) text.push_back('\n');
    // Taken before the text is appended, as the offsets count from where it will land. With 10
    // bytes stored, a joined line's reference at 4 has been moved to 5 by the space and is stored
    // as 15.
    const std::size_t start = text_before_ + paragraphs.back().text.size();
    for (LineRef& r : refs) {
      if (start + r.at > kMaxRefOffset) {
        return ScriptStatus::Error(line, "a cross reference past byte 65535 of its topic");
      }
      topic.refs.push_back(
          {std::move(r.name),
           line,
           {0, static_cast<std::uint16_t>(start + r.at), static_cast<std::uint8_t>(r.length)}});
    }
    return Append(line, text);
  }

  // Adds to the paragraph being built, or to the last one, within the stored size.
  ScriptStatus Append(int line, std::string_view text) {
    ui::HelpParagraph& last = topics_.back().topic.paragraphs.back();
    // A wrapped paragraph still open keeps room for the line break that ends it.
    const std::size_t room = in_paragraph_ && last.wrap ? kMaxParagraph - 1 : kMaxParagraph;
    if (last.text.size() + text.size() > room) {
      return ScriptStatus::Error(line, "the paragraph begun on line " +
                                           std::to_string(paragraph_line_) +
                                           " passes 65535 bytes; split it with a blank line");
    }
    last.text.append(text);
    return ScriptStatus::Ok();
  }

  void EndParagraph() {
    // With no open paragraph this does nothing, so callers need not check, and a source without
    // topics never reaches topics_.back().
    if (!in_paragraph_) return;
    in_paragraph_ = false;
    ui::HelpParagraph& p = topics_.back().topic.paragraphs.back();
    if (p.wrap) p.text.push_back('\n');
  }

  std::vector<SourceTopic> topics_;
  bool in_paragraph_ = false;
  int paragraph_line_ = 0;
  int blank_lines_ = 0;          // blank lines since the last paragraph of the topic
  std::size_t text_before_ = 0;  // bytes of the topic's paragraphs before the last one
};

}  // namespace

ScriptStatus CompileHelp(std::string_view utf8, ui::HelpFileWriter* out) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);  // a byte order mark
  HelpSourceCompiler compiler;
  int line = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t end = utf8.find('\n', pos);
    // A last line without a break still counts; after a final break pos equals the size and no
    // empty line is added.
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view text = utf8.substr(pos, end - pos);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    pos = end + 1;
    ++line;
    ScriptStatus status = compiler.AddLine(line, text);
    if (!status.ok()) return status;
  }
  return compiler.Finish(out);
}

streams::Status WriteHelpFile(const ui::HelpFileWriter& help, const std::string& path) {
  const std::string temporary = path + ".vantres-new";
  streams::FileStream file(temporary, streams::FileMode::kCreate);
  streams::Status status = file.status();
  if (status.ok()) status = help.WriteTo(file);
  // Closed before the rename and even after a failed write, so an error on closing counts and the
  // rename sees a finished file; the first error is the one kept.
  const streams::Status closed = file.Close();
  if (status.ok()) status = closed;
  if (status.ok() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    status = streams::Status::IoError("cannot rename " + temporary + " to " + path, errno);
  }
  if (!status.ok()) std::remove(temporary.c_str());
  return status;
}

int RunHelpCommand(const std::string& source_path, const std::string& output_path,
                   std::ostream& err) {
  std::ifstream in(source_path, std::ios::binary);
  if (!in) {
    err << "vantres: cannot open " << source_path << ": " << std::strerror(errno) << "\n";
    return kExitFailure;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    err << "vantres: cannot read " << source_path << "\n";
    return kExitFailure;
  }
  ui::HelpFileWriter help;
  // An empty source gets as far as here and fails with the missing ".topic" message.
  const ScriptStatus compiled = CompileHelp(text.str(), &help);
  if (!compiled.ok()) {
    err << compiled.ToString(source_path) << "\n";
    return kExitFailure;
  }
  const streams::Status written = WriteHelpFile(help, output_path);
  if (!written.ok()) {
    err << "vantres: "
        << (written.code() == streams::StatusCode::kIoError ? "" : output_path + ": ")
        << written.message() << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace vantres
