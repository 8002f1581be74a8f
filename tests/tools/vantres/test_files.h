// Small helpers the vantres tests share: fixture bytes and scratch files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/streams/memory_stream.h"
#include "tools/vantres/dump.h"
#include "tools/vantres/script_compiler.h"

namespace vantres::testing {

// The bytes of tests/data/vantres/NAME; empty when the file is missing (the test then fails on
// the content it expected).
inline std::string Fixture(std::string_view name) {
  std::ifstream in(std::string(VANTARO_TEST_DATA) + "/vantres/" + std::string(name),
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string FixturePath(std::string_view name) {
  return std::string(VANTARO_TEST_DATA) + "/vantres/" + std::string(name);
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The bytes of the stream layer's classic fixture tests/data/streams/NAME.
inline std::string StreamFixture(std::string_view name) {
  return ReadFile(std::string(VANTARO_TEST_DATA) + "/streams/" + std::string(name));
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string U16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline std::string U32(unsigned v) { return U16(v & 0xFFFF) + U16(v >> 16); }
inline std::string PString(std::string_view text) {
  return static_cast<char>(text.size()) + std::string(text);
}

// A resource image laid out as the classic writers lay it out, written here independently of
// the stream layer: "FBPR", trailer offset, index offset, the records in the order given, the
// index (count, limit, delta, sorted entries of pos, size, key; duplicates byte), "FBBL" and the
// image size. A key given twice keeps its last record in the index; the older bytes stay.
// `prefix` goes before the image, as other "FB" blocks do.
struct ClassicResource {
  std::string key;     // code page 866
  std::string record;  // type id and fields
};
inline std::string ClassicImage(const std::vector<ClassicResource>& resources,
                                std::string_view prefix = "", unsigned limit = 0) {
  std::vector<std::pair<std::string, std::pair<unsigned, unsigned>>> entries;  // key -> pos, size
  std::string body;
  for (const ClassicResource& r : resources) {
    const std::pair<unsigned, unsigned> place(12 + static_cast<unsigned>(body.size()),
                                              static_cast<unsigned>(r.record.size()));
    body += r.record;
    bool replaced = false;
    for (auto& entry : entries) {
      if (entry.first == r.key) entry.second = place, replaced = true;
    }
    if (!replaced) entries.emplace_back(r.key, place);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(
        a.first.begin(), a.first.end(), b.first.begin(), b.first.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  });
  std::string index = U16(static_cast<unsigned>(entries.size())) +
                      U16(limit > entries.size() ? limit : static_cast<unsigned>(entries.size())) +
                      U16(8);
  for (const auto& [key, place] : entries)
    index += U32(place.first) + U32(place.second) + PString(key);
  index += '\0';
  const unsigned index_offset = 12 + static_cast<unsigned>(body.size());
  const unsigned trailer_offset = index_offset + static_cast<unsigned>(index.size());
  return std::string(prefix) + "FBPR" + U32(trailer_offset) + U32(index_offset) + body + index +
         "FBBL" + U32(trailer_offset + 8);
}

// A fresh directory for one test, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string name = (std::filesystem::temp_directory_path() / "vantres-XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The record bytes (type id first) of the one object a script compiles to; empty (after a
// failed expectation) when it does not compile.
inline std::string CompileToBytes(std::string_view script) {
  CompiledScript compiled;
  const ScriptStatus status = CompileScript(script, ScriptKinds::Default(), &compiled);
  EXPECT_TRUE(status.ok()) << status.ToString("script");
  if (!status.ok() || compiled.objects.size() != 1) return {};
  streams::MemoryStream out;
  out.WriteObject(compiled.objects[0].object.get());
  EXPECT_TRUE(out.ok()) << out.status().ToString();
  return out.TakeData();
}

// A dialog of a label that links to an input line: in stream order [1] the label, [2] the input
// line, [3] the frame. The subview count stands at offset 24, the label's link at 57.
inline constexpr std::string_view kLabelledDialog =
    "collection dialog { bounds 0 0 40 10 title \"D\"\n"
    "  inputline { name line bounds 2 2 20 3 maxlen 10 }\n"
    "  label { bounds 2 1 20 2 text \"~N~ame\" link line }\n"
    "}\n";

struct DumpResult {
  std::string text;
  streams::Status status;
};

// The dump of one record, labelled "file".
inline DumpResult Dump(std::string_view bytes, const DumpTable& table = DumpTable::Default()) {
  streams::MemoryStream in(streams::Borrowed{bytes});
  std::ostringstream out;
  streams::Status status = DumpRecord(in, bytes.size(), "file", table, out);
  return {out.str(), status};
}

}  // namespace vantres::testing
