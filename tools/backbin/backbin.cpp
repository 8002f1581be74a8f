/*
 * Compiles a text description of a desktop picture into a fixed-size block of character and
 * attribute pairs, and wraps that in a command line tool. CompilePicture reads the two blocks, the
 * legend and the padding letter in a first pass and builds the cells from them in a second, so a
 * letter's colour may come after the block that uses it. RunBackbin settles the command line,
 * reads and compiles the source, and turns to the target last, so an error in the source leaves
 * the target alone.
 */
#include "tools/backbin/backbin.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/os/command_line.h"
#include "platform/streams/cp866.h"

namespace backbin {

namespace {

// RunBackbin puts the source path in front, which gives SOURCE:LINE: message.
std::string At(int line, const std::string& message) {
  return std::to_string(line) + ": " + message;
}

// The lines are views into text, which must outlive them. Blank lines are kept so that index plus
// one is the line number; a final line end adds no further line, and a carriage return before a
// line end is dropped.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The code page 866 bytes of a UTF-8 line, or nullopt with *error for a character it lacks.
std::optional<std::string> ToCp866(std::string_view line, int line_number, std::string* error) {
  std::string out;
  while (!line.empty()) {
    char32_t c = 0;
    const std::size_t used = streams::DecodeUtf8(line, &c);
    const int byte = streams::UnicodeToCp866(c);
    // Control characters are refused even if the table has a byte for them, so a tab in a picture
    // row is an error; U+0000 is let through as far as the table takes it.
    if (byte < 0 || (c < 0x20 && c != 0)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
      *error = At(line_number, std::string("character ") + hex + " is not in code page 866");
      return std::nullopt;
    }
    out.push_back(static_cast<char>(byte));
    line.remove_prefix(used);
  }
  return out;
}

}  // namespace

CompileResult CompilePicture(std::string_view source) {
  CompileResult result;
  const std::vector<std::string_view> lines = SplitLines(source);
  // Indexed by the letter's byte. The optional tells a letter with no colour from one whose
  // attribute is 0.
  std::array<std::optional<std::uint8_t>, 256> legend{};
  std::optional<char> padding;
  std::vector<std::string> chars;
  std::vector<std::string_view> attrs;
  // 0 means the block has not been seen, as line numbers start at 1.
  int chars_line = 0;
  int attrs_line = 0;
  std::size_t i = 0;
  auto fail = [&](int line, const std::string& message) {
    result.error = At(line, message);
    return result;
  };
  while (i < lines.size()) {
    const int number = static_cast<int>(i) + 1;
    const std::string_view line = Trim(lines[i]);
    ++i;
    if (line.empty() || line.front() == '#') continue;
    if (line == "picture" || line == "attributes") {
      const bool is_picture = line == "picture";
      if ((is_picture ? chars_line : attrs_line) != 0) {
        return fail(number, std::string(line) + " is given twice");
      }
      if (i + kRows > lines.size()) {
        return fail(number, std::string(line) + " needs " + std::to_string(kRows) + " lines");
      }
      (is_picture ? chars_line : attrs_line) = number;
      // Rows are taken untrimmed, so leading blanks are cells and a # is a character, not a
      // comment.
      for (int row = 0; row < kRows; ++row, ++i) {
        const int row_line = static_cast<int>(i) + 1;
        if (is_picture) {
          std::optional<std::string> cp = ToCp866(lines[i], row_line, &result.error);
          if (!cp) return result;
          // Measured after conversion, one byte a character: 80 Cyrillic letters are 160 bytes of
          // UTF-8 and still fit.
          if (cp->size() > static_cast<std::size_t>(kColumns)) {
            return fail(row_line, "more than 80 characters");
          }
          chars.push_back(*cp);
        } else {
          if (lines[i].size() > static_cast<std::size_t>(kColumns)) {
            return fail(row_line, "more than 80 legend letters");
          }
          attrs.push_back(lines[i]);
        }
      }
      continue;
    }
    if (line.starts_with("colour ")) {
      // The line is trimmed, so something other than a blank follows the keyword and rest has at
      // least one character for the substr(1) below.
      const std::string_view rest = Trim(line.substr(7));
      // A letter, blanks, two hexadecimal digits; the letter may be a blank when quoted as "' '".
      std::string_view key = rest.substr(0, 1);
      std::string_view value = Trim(rest.substr(1));
      if (rest.starts_with("' '")) {
        key = " ";
        value = Trim(rest.substr(3));
      }
      unsigned attr = 0;
      if (key.empty() || static_cast<unsigned char>(key[0]) >= 0x80 || value.size() != 2 ||
          std::sscanf(std::string(value).c_str(), "%2x", &attr) != 1) {
        return fail(number, "expected: colour LETTER HH");
      }
      legend[static_cast<unsigned char>(key[0])] = static_cast<std::uint8_t>(attr);
      continue;
    }
    if (line.starts_with("default ")) {
      const std::string_view rest = Trim(line.substr(8));
      if (rest.size() != 1) return fail(number, "expected: default LETTER");
      // Used after the entire source is read, so it holds wherever it stands outside the blocks.
      padding = rest[0];
      continue;
    }
    return fail(number, "unexpected line: " + std::string(line));
  }
  if (chars_line == 0) return fail(static_cast<int>(lines.size()), "no picture block");
  if (attrs_line == 0) return fail(static_cast<int>(lines.size()), "no attributes block");

  const char pad = padding.value_or(' ');
  std::string bytes;
  bytes.reserve(kPictureSize);
  for (int row = 0; row < kRows; ++row) {
    for (int x = 0; x < kColumns; ++x) {
      const std::string& row_chars = chars[static_cast<std::size_t>(row)];
      const std::string_view row_attrs = attrs[static_cast<std::size_t>(row)];
      const char ch =
          x < static_cast<int>(row_chars.size()) ? row_chars[static_cast<std::size_t>(x)] : ' ';
      const char key =
          x < static_cast<int>(row_attrs.size()) ? row_attrs[static_cast<std::size_t>(x)] : pad;
      // Padding goes through the same lookup, so a blank needs a colour if some row is shorter
      // than 80 letters and no default is given.
      const std::optional<std::uint8_t> attr = legend[static_cast<unsigned char>(key)];
      if (!attr) {
        return fail(attrs_line + 1 + row, std::string("letter '") + key + "' in column " +
                                              std::to_string(x + 1) + " has no colour");
      }
      bytes.push_back(ch);
      bytes.push_back(static_cast<char>(*attr));
    }
  }
  result.ok = true;
  result.bytes = std::move(bytes);
  return result;
}

int RunBackbin(int argc, const char* const* argv, std::string* out, std::string* err) {
  static constexpr std::string_view kHelp =
      "usage: backbin SOURCE -o FILE\n"
      "\n"
      "Compiles a desktop picture source (characters and a colour legend, UTF-8) into the\n"
      "3680-byte picture FILE (Back.bin) that vantaro shows on its desktop.\n"
      "\n"
      "  -o, --output FILE  the picture to write (replaced only when the source compiles)\n"
      "  --help             show this text\n"
      "  --version          show the version\n"
      "\n"
      "Exit codes:\n"
      "  0  done\n"
      "  1  the source has an error (SOURCE:LINE: message) or FILE cannot be written\n"
      "  2  bad usage (one line on standard error)\n";
  static constexpr os::OptionSpec kOptions[] = {{"output", 'o', true}};
  const os::ProgramInfo program{"backbin", kHelp};
  std::ostringstream out_text, err_text;
  os::CommandLine line;
  // Holds an exit code once the line has been answered, by help, version or a usage error; the
  // checks below run while it is empty.
  std::optional<int> answered =
      os::ReadCommandLine(program, kOptions, os::Arguments(argc, argv), out_text, err_text, &line);
  if (!answered && line.operands().size() != 1) {
    answered = os::UsageError(err_text, program.name, "takes one source and -o FILE");
  } else if (!answered && (line.Value("output") == nullptr || line.Value("output")->empty())) {
    answered = os::UsageError(err_text, program.name, "needs -o FILE");
  }
  *out += out_text.str();
  *err += err_text.str();
  if (answered) return *answered;
  const std::string source_path = line.operands()[0];
  const std::string out_path = *line.Value("output");
  std::ifstream in(source_path, std::ios::binary);
  if (!in) {
    *err += "backbin: cannot read " + source_path + "\n";
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), {});
  CompileResult result = CompilePicture(source);
  if (!result.ok) {
    *err += source_path + ":" + result.error + "\n";
    return 1;
  }
  // Written beside the target and renamed, so a failure leaves an old file as it was.
  const std::string temp = out_path + ".tmp";
  {
    // The temporary file lies in the target's directory, so the rename stays within one file
    // system.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(result.bytes.data(), static_cast<std::streamsize>(result.bytes.size()));
    // Closed before the test because buffered bytes may fail to be written at this point.
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      *err += "backbin: cannot write " + out_path + "\n";
      return 1;
    }
  }
  if (std::rename(temp.c_str(), out_path.c_str()) != 0) {
    std::remove(temp.c_str());
    *err += "backbin: cannot write " + out_path + "\n";
    return 1;
  }
  return 0;
}

}  // namespace backbin
