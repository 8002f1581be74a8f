// The reading of one Paradox table by `vantdb import-paradox` (ReadParadoxTable) over damaged
// files. The first byte picks the table (its low six bits), whether long texts are cut (bit 6),
// and the form of the rest:
//
// - high bit clear: a damage script for a sound table of that layout, which pxlib's writer makes
//   once per run: two bytes (little-endian) to cut the file to (0xFFFF keeps it whole), then
//   groups of three, an offset (little-endian) and the byte to put there;
// - high bit set: the rest is the whole file.
//
// Whatever the bytes, the reader either refuses with a reason and no rows, or gives rows of one
// value per field that fit the layout: integers in range, texts of valid UTF-8 within the width,
// calendar dates, no blank key. A sound table with no damage reads whole.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/cp866.h"
#include "tables/layouts.h"
#include "tables/record.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/tools/vantdb/paradox_fixture.h"
#include "tools/vantdb/paradox_table.h"

namespace {

using namespace streams::literals;
using vantdb::ImportedValue;
using vantdb::testing::PxCell;
using vantdb::testing::PxDate;

constexpr int kRows = 30;  // two data blocks of every table

// The sound table of `layout`, as bytes.
const std::string& SoundTable(const tables::TableLayout& layout) {
  static std::vector<std::string>* images = new std::vector<std::string>(5);
  std::string& image = (*images)[static_cast<std::size_t>(layout.index)];
  if (!image.empty()) return image;
  vantdb::testing::PxTable table = vantdb::testing::StandardTable(layout.name);
  for (int r = 0; r < kRows; ++r) {
    std::vector<PxCell> row;
    for (const tables::FieldLayout& field : layout.fields) {
      switch (field.type) {
        case tables::FieldType::kInt16:
        case tables::FieldType::kInt32:
          row.emplace_back(std::int64_t{r - 3});
          break;
        case tables::FieldType::kDate:
          row.emplace_back(PxDate{1990 + r, 1 + r % 12, 28});
          break;
        case tables::FieldType::kText:
          row.emplace_back(std::string("Статья №"_cp) + std::to_string(r));
          break;
      }
    }
    if (r % 4 == 3) row.back() = PxCell{};  // some blanks
    table.rows.push_back(std::move(row));
  }
  const std::string path = fuzz::ProcessFile("paradox-sound");
  std::string error;
  if (!vantdb::testing::WriteParadoxTable(path, table, &error)) {
    std::fprintf(stderr, "cannot write the sound table: %s\n", error.c_str());
    std::abort();
  }
  std::ifstream in(path, std::ios::binary);
  image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return image;
}

unsigned Uint16At(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Well-formed UTF-8 (U+FFFD only as itself) of at most `width` characters?
bool FitsAsUtf8(std::string_view text, int width) {
  int characters = 0;
  while (!text.empty()) {
    char32_t c = 0;
    const std::size_t used = streams::DecodeUtf8(text, &c);
    if (c == 0xFFFD && text.substr(0, used) != "\xEF\xBF\xBD") return false;
    text.remove_prefix(used);
    ++characters;
  }
  return characters <= width;
}

void CheckValue(const tables::FieldLayout& field, bool key, const ImportedValue& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    if (key) fuzz::Broken("a blank key field");
    return;
  }
  switch (field.type) {
    case tables::FieldType::kInt16:
    case tables::FieldType::kInt32: {
      const auto* number = std::get_if<std::int64_t>(&value);
      if (number == nullptr) fuzz::Broken("an integer field without an integer");
      const bool small = field.type == tables::FieldType::kInt16;
      if (*number < (small ? INT16_MIN : INT32_MIN) || *number > (small ? INT16_MAX : INT32_MAX))
        fuzz::Broken("an integer out of its field's range");
      return;
    }
    case tables::FieldType::kText: {
      const auto* text = std::get_if<std::string>(&value);
      if (text == nullptr || text->empty()) fuzz::Broken("a text field without a text");
      if (!FitsAsUtf8(*text, field.width)) fuzz::Broken("a malformed text, or one too wide");
      return;
    }
    case tables::FieldType::kDate: {
      const auto* text = std::get_if<std::string>(&value);
      tables::Date date;
      int year = 0, month = 0, day = 0;
      if (text == nullptr || text->size() != 10 ||
          std::sscanf(text->c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3)
        fuzz::Broken("a date field without a date");
      date.year = static_cast<std::int16_t>(year);
      date.month = static_cast<std::uint8_t>(month);
      date.day = static_cast<std::uint8_t>(day);
      if (!tables::IsValidDate(date)) fuzz::Broken("a date no calendar has");
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::Bytes(data, size);
  if (input.empty()) return 0;
  const auto selector = static_cast<unsigned char>(input[0]);
  const tables::TableLayout& layout = tables::AllLayouts()[(selector & 0x3F) % 5];
  vantdb::ReadOptions options;
  options.cut_long = (selector & 0x40) != 0;
  std::string image;
  bool damaged = true;
  if (selector & 0x80) {
    image.assign(input.substr(1));
  } else {
    if (input.size() < 3) return 0;
    image = SoundTable(layout);
    const unsigned cut = Uint16At(input, 1);
    if (cut != 0xFFFF && cut < image.size()) image.resize(cut);
    std::size_t at = 3;
    damaged = cut != 0xFFFF || input.size() >= at + 3;
    for (; at + 3 <= input.size() && !image.empty(); at += 3) {
      image[Uint16At(input, at) % image.size()] = input[at + 2];
    }
  }
  static const std::string path = fuzz::ProcessFile("paradox-table");
  if (!fuzz::WriteFile(path, image)) return 0;

  vantdb::ImportedTable table;
  std::string error;
  if (!vantdb::ReadParadoxTable(path, layout, options, &table, &error)) {
    if (!damaged) fuzz::Broken("a sound table was refused");
    if (error.empty()) fuzz::Broken("a refused table without a reason");
    if (!table.rows.empty()) fuzz::Broken("rows from a refused table");
    return 0;
  }
  if (!damaged && table.rows.size() != kRows) fuzz::Broken("a sound table lost rows");
  for (const std::vector<ImportedValue>& row : table.rows) {
    if (row.size() != layout.fields.size()) fuzz::Broken("a row without one value per field");
    for (std::size_t f = 0; f < row.size(); ++f) {
      CheckValue(layout.fields[f], static_cast<int>(f) < layout.key_fields, row[f]);
    }
  }
  return 0;
}
