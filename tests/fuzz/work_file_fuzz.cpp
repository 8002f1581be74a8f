// The work-file import over arbitrary bytes, in both external encodings: the first byte chooses
// code page 866 (odd) or UTF-8 (even), the rest is the work file. ImportText stores exactly the
// lines WorkFileLines reads (an empty one as a space), each of at most 255 bytes, or refuses a
// file of too many lines; and lines read from a work file write back to one that reads the same.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_store.h"
#include "model/work_file.h"
#include "platform/streams/collection_header.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/store_fuzz_support.h"

namespace {

constexpr model::ArticleNo kArticle = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    ::setenv("VANTARO_CHARSET", "cp866", 1);
  } else {
    ::unsetenv("VANTARO_CHARSET");
  }
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);

  fuzz::TextsDatabase& db = fuzz::TextsDatabase::Get();
  static const std::string store_file = db.File("texts.res");
  static const std::string work_file = db.File("article.txt");
  if (!db.ClearRows() || !fuzz::WriteFile(store_file, "") || !fuzz::WriteFile(work_file, bytes)) {
    return 0;
  }

  int replaced = 0;
  const std::vector<std::string> lines = model::WorkFileLines(bytes, &replaced);
  if (replaced < 0) fuzz::Broken("a negative count of replaced characters");
  for (const std::string& line : lines) {
    if (line.size() > 255 || line.find('\n') != std::string::npos)
      fuzz::Broken("a line over 255 bytes or with a line feed");
  }
  if (model::WorkFileLines(model::WorkFileText(lines)) != lines)
    fuzz::Broken("lines written to a work file read back as others");

  const std::int16_t result =
      model::ImportText(kArticle, &db.texts(), store_file, "fuzz", work_file);
  if (lines.size() > static_cast<std::size_t>(streams::kMaxCollectionSize)) {
    if (result != -1) fuzz::Broken("too many lines were not refused");
    return 0;
  }
  if (result != 0) fuzz::Broken("the import failed");
  std::vector<std::string> expected;
  for (const std::string& line : lines) expected.push_back(line.empty() ? " " : line);
  if (expected.empty()) expected.push_back(" ");
  const std::optional<std::vector<std::string>> stored =
      model::LoadText(kArticle, &db.texts(), store_file);
  if (!stored.has_value() || *stored != expected)
    fuzz::Broken("the stored text is not the file's lines");
  return 0;
}
