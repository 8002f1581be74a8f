// The article text store's reading of one article: the input is the article's index row (its
// first 12 bytes: Offset, Size and Room, 32-bit little-endian) and the image of texts.res (the
// rest). Whatever the row and the bytes, LoadText gives lines of at most 255 bytes, gives the
// blank text for a row that points outside the file, and leaves the file as it was.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/store_fuzz_support.h"

namespace {

constexpr model::ArticleNo kArticle = 7;

std::int32_t Int32At(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return static_cast<std::int32_t>(value);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Bytes(data, size);
  if (input.size() < 12) return 0;
  const std::int32_t offset = Int32At(input, 0);
  const std::int32_t length = Int32At(input, 4);
  const std::int32_t room = Int32At(input, 8);
  const std::string_view image = input.substr(12);

  fuzz::TextsDatabase& db = fuzz::TextsDatabase::Get();
  static const std::string store_file = db.File("texts.res");
  if (!fuzz::WriteFile(store_file, image) || !db.PutOnlyRow(kArticle, offset, length, room)) {
    return 0;
  }
  const std::optional<std::vector<std::string>> lines =
      model::LoadText(kArticle, &db.texts(), store_file);
  // Nobody else holds a lock on a local database.
  if (!lines.has_value()) fuzz::Broken("no text although nothing is locked");
  for (const std::string& line : *lines) {
    if (line.size() > 255) fuzz::Broken("a line over 255 bytes");
  }
  const bool outside = offset < 0 || length < 0 ||
                       std::int64_t(offset) + std::int64_t(length) > std::int64_t(image.size());
  if (outside && *lines != std::vector<std::string>{" "})
    fuzz::Broken("a row outside the file gave a text");
  if (ReadAll(store_file) != image) fuzz::Broken("reading changed the store file");
  return 0;
}
