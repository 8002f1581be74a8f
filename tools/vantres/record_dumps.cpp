/*
 * Dumps the program's own stored records as named fields, in the order they lie in the stream.
 * AddRecordDumps puts one function per record type id into the table; a function reads from the
 * stream and prints a value only after checking that the read worked. Damage is left as an error
 * on the stream rather than returned, and card lists hand their nested objects back to
 * DumpContext.
 */
#include "tools/vantres/record_dumps.h"

#include <cstdint>
#include <string>

#include "tools/vantres/script_syntax.h"

namespace vantres {

namespace {

// A text in a fixed field: a length byte, then room for `room` characters (the bytes after the
// text are unspecified). A length past the room is damage.
void FixedText(streams::Stream& in, DumpContext& dump, std::string_view name, std::size_t room) {
  // The whole field is taken whatever the text's length, so the next field starts in the right
  // place: a 5-letter title still uses 61 bytes.
  const std::string field = in.ReadBytes(room + 1);
  if (!in.ok()) return;
  const auto length = static_cast<std::uint8_t>(field[0]);
  if (length > room) {
    in.SetError(streams::Status::Corrupt(std::string(name) + " length " + std::to_string(length) +
                                         " past its field of " + std::to_string(room)));
    return;
  }
  dump.Text(name, field.substr(1, length));
}

// The 137-byte image of a "carts" row, then the attribute byte.
void Card(streams::Stream& in, DumpContext& dump) {
  // The image adds up as 2 + 61 + 4 + 31 + 31 + 2 + 2 bytes for the fields up to the marks and 4
  // for the date.
  const int topic = in.ReadI16();
  if (in.ok()) dump.Field("topic", topic);
  FixedText(in, dump, "title", 60);
  const std::int32_t article = in.ReadI32();
  if (in.ok()) dump.Field("article", article);
  FixedText(in, dump, "info1", 30);
  FixedText(in, dump, "info2", 30);
  FixedText(in, dump, "markfirst", 1);
  FixedText(in, dump, "marksecond", 1);
  // Declarators run left to right, so the values are read in stored order; as arguments of one
  // call they might not be.
  const int day = in.ReadU8(), month = in.ReadU8(), year = in.ReadU16();
  const int attribute = in.ReadU8();
  if (!in.ok()) return;
  dump.Line("date: " + std::to_string(day) + "/" + std::to_string(month) + "/" +
            std::to_string(year));
  dump.Field("attribute", attribute);
}

void CardMark(streams::Stream& in, DumpContext& dump) {
  const std::int32_t article = in.ReadI32();
  const int attribute = in.ReadU8();
  if (!in.ok()) return;
  dump.Field("article", article);
  dump.Field("attribute", attribute);
}

// The min attribute, the marks, two string collections, then the cards as a sorted collection.
void CardList(streams::Stream& in, DumpContext& dump) {
  const int min_attribute = in.ReadU8();
  if (!in.ok()) return;
  dump.Field("minattribute", min_attribute);
  if (!dump.Object(in, "marks") || !dump.Object(in, "strings a") || !dump.Object(in, "strings b")) {
    return;
  }
  dump.Open("cards");
  const int count = CollectionHead(in, dump);
  for (int i = 0; i < count; ++i) {
    if (!dump.Object(in, "[" + std::to_string(i) + "]")) break;
  }
  // The byte after the items is read only when head, stream and dump all came through; Close below
  // runs either way, to match Open.
  if (count >= 0 && in.ok() && !dump.lost()) {
    const int duplicates = in.ReadU8();
    if (in.ok()) dump.Field("duplicates", duplicates);
  }
  dump.Close();
}

// A plain collection whose items are texts (length byte and characters).
void LinesCollection(streams::Stream& in, DumpContext& dump) {
  const int count = CollectionHead(in, dump);
  // A zero or negative count skips the loop without a read.
  for (int i = 0; i < count && in.ok(); ++i) {
    const std::string line = in.ReadPString();
    if (in.ok()) dump.Line("[" + std::to_string(i) + "] " + QuoteText(line));
  }
}

void FieldDescription(streams::Stream& in, DumpContext& dump) {
  const int number = in.ReadU16();
  if (in.ok()) dump.Field("number", number);
  FixedText(in, dump, "name", 32);
  const int type = in.ReadU8(), subtype = in.ReadU8(), length = in.ReadU16();
  if (!in.ok()) return;
  dump.Field("type", type);
  dump.Field("subtype", subtype);
  dump.Field("length", length);
}

}  // namespace

streams::Status AddRecordDumps(DumpTable& table) {
  struct Entry {
    std::uint16_t id;
    std::string_view name;
    DumpTable::Function function;
  };
  const Entry entries[] = {
      {658, "card mark", CardMark},
      {659, "card list", CardList},
      {2113, "field description", FieldDescription},
      {10000, "lines collection", LinesCollection},
      {12001, "card", Card},
  };
  // The first refused entry ends the registration, and its status is returned.
  for (const Entry& entry : entries) {
    streams::Status status = table.Add(entry.id, entry.name, entry.function);
    if (!status.ok()) return status;
  }
  return streams::Status::Ok();
}

}  // namespace vantres
