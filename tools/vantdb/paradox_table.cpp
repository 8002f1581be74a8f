/*
 * Turns one Paradox table into rows of values in the order of a layout's fields, or into one error
 * line and an empty result. A TableReader does the work once: it opens the file, has the raw bytes
 * checked, and only then lets pxlib parse them. Next it checks pxlib's header against the file
 * size, picks the code page and ties each layout field to a table field. Every record then goes
 * through those ties, value by value, and the first bad value stops the read. Cut texts and
 * doubtful characters are counted on the way and become notes at the end.
 */
#include "tools/vantdb/paradox_table.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/streams/cp866.h"
#include "tables/record.h"
#include "tools/vantdb/paradox_precheck.h"
#include "tools/vantdb/px_document.h"

namespace vantdb {
namespace {

// Used when neither the options nor the header name a code page. TextDecoder also takes this
// number to mean that no iconv converter is needed.
constexpr int kDefaultCodePage = 866;
// pxlib counts dates as days from the first of January of the year 1, day 1 being that day;
// its own helpers take the serial day number, which starts 1721425 days earlier.
constexpr long kSerialDayOfDayZero = 1721425;
// The head of every data block: next block, previous block, bytes used after the first record.
constexpr int kBlockHeadBytes = 6;

// Serves messages and notes only; a type without a name here shows its number, so the message
// still tells what was found.
std::string TypeName(int type) {
  switch (type) {
    case pxfAlpha:
      return "Alpha";
    case pxfDate:
      return "Date";
    case pxfShort:
      return "Short";
    case pxfLong:
      return "Long";
    case pxfCurrency:
      return "Currency";
    case pxfNumber:
      return "Number";
    case pxfLogical:
      return "Logical";
    case pxfMemoBLOb:
      return "Memo";
    case pxfBLOb:
      return "Binary";
    case pxfFmtMemoBLOb:
      return "Formatted memo";
    case pxfOLE:
      return "OLE";
    case pxfGraphic:
      return "Graphic";
    case pxfTime:
      return "Time";
    case pxfTimestamp:
      return "Timestamp";
    case pxfAutoInc:
      return "Autoincrement";
    case pxfBCD:
      return "BCD";
    case pxfBytes:
      return "Bytes";
  }
  return "unknown (" + std::to_string(type) + ")";
}

// The bytes a field of a fixed-size type takes; 0 for the others.
int FixedSize(int type) {
  switch (type) {
    case pxfShort:
      return 2;
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
      return 4;
    case pxfNumber:
      return 8;
  }
  return 0;
}

// Judges the type alone, not the values. A Number field is accepted for a 16-bit integer, and a
// 40000 in it is refused later by the range check in ReadValue.
bool CanHold(tables::FieldType want, int type) {
  switch (want) {
    case tables::FieldType::kInt16:
    case tables::FieldType::kInt32:
      return type == pxfShort || type == pxfLong || type == pxfAutoInc || type == pxfNumber;
    case tables::FieldType::kDate:
      return type == pxfDate;
    case tables::FieldType::kText:
      return type == pxfAlpha;
  }
  return false;
}

std::string WhatItHolds(tables::FieldType want) {
  switch (want) {
    case tables::FieldType::kInt16:
      return "a 16-bit integer";
    case tables::FieldType::kInt32:
      return "a 32-bit integer";
    case tables::FieldType::kDate:
      return "a date";
    case tables::FieldType::kText:
      return "a text";
  }
  return "its value";
}

// Paradox stores a blank as a field of zero bytes, and pxlib's own test for it reads past the
// field on 64-bit machines, so the test is made here.
bool IsBlank(const char* data, int length) {
  // A stored zero is not blank: Paradox flips the sign bit of its numbers, so the Short 0 is kept
  // as 80 00.
  for (int i = 0; i < length; ++i) {
    if (data[i] != 0) return false;
  }
  return true;
}

// Texts of a table's code page to UTF-8: code page 866 by the program's own table (control bytes
// stay control characters, as the engine keeps them), any other through iconv.
class TextDecoder {
 public:
  TextDecoder() = default;
  // The object owns its iconv descriptor and closes it in the destructor; a copy would close it a
  // second time.
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  ~TextDecoder() {
    if (converter_ != kNone) iconv_close(converter_);
  }

  // Call it once per object, before Decode, and stop if it fails: after a failure converter_ is
  // kNone, which Decode takes for code page 866. Opening a second time would overwrite the
  // descriptor without closing it.
  bool Open(int code_page, std::string* error) {
    code_page_ = code_page;
    if (code_page == kDefaultCodePage) return true;
    const std::string name = "CP" + std::to_string(code_page);
    converter_ = iconv_open("UTF-8", name.c_str());
    if (converter_ != kNone) return true;
    *error = "code page " + std::to_string(code_page) +
             " cannot be converted on this system; give the right one with --codepage";
    return false;
  }

  std::string Decode(std::string_view bytes) {
    if (converter_ == kNone) return streams::Cp866ToUtf8(bytes);
    std::string out;
    // Puts the converter back in its initial shift state, so that a text ending in the middle of a
    // shift sequence cannot change how the next one is read.
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char buffer[256];
    while (in_left > 0) {
      char* to = buffer;
      std::size_t to_left = sizeof buffer;
      const std::size_t done = iconv(converter_, &in, &in_left, &to, &to_left);
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      // iconv has already moved `in` and `in_left` past what it converted, and that output was
      // appended above. E2BIG only says that the 256-byte buffer is full, so the loop goes on with
      // the rest. Any other error means that `in` stands at a byte that cannot be converted.
      if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // A byte the code page leaves undefined (or a sequence cut short).
      streams::AppendUtf8(out, 0xFFFD);
      ++undefined_;
      // Stepping over exactly one byte keeps the loop moving and saves what follows: in a
      // single-byte code page, an undefined byte between A and B gives A, U+FFFD, B.
      ++in;
      --in_left;
    }
    return out;
  }

  int code_page() const { return code_page_; }
  int undefined() const { return undefined_; }

 private:
  // This is also the value iconv_open returns on failure, so one test covers both "not opened" and
  // "failed". It is const and not constexpr because a reinterpret_cast is not allowed in a
  // constant expression.
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t converter_ = kNone;
  int code_page_ = kDefaultCodePage;
  int undefined_ = 0;
};

// Counts code points, not bytes, so a Cyrillic letter of two bytes counts as one. The loop relies
// on DecodeUtf8 taking at least one byte from a text that is not empty.
long Characters(std::string_view utf8) {
  long n = 0;
  while (!utf8.empty()) {
    char32_t c = 0;
    utf8.remove_prefix(streams::DecodeUtf8(utf8, &c));
    ++n;
  }
  return n;
}

// The first `width` characters of UTF-8 text; *cut tells whether anything was left off.
std::string CutToWidth(std::string text, int width, bool* cut) {
  // `rest` looks into `text`, so `text` must not change before the loop is done. With width 3,
  // five Cyrillic letters (10 bytes) stop at byte 6, and the resize falls between two characters.
  std::string_view rest = text;
  std::size_t at = 0;
  for (int n = 0; n < width && at < text.size(); ++n) {
    char32_t c = 0;
    at += streams::DecodeUtf8(rest.substr(at), &c);
  }
  *cut = at < text.size();
  if (*cut) text.resize(at);
  return text;
}

// U+FFFD is passed over because the decoder has already counted the bytes that became it; they
// would otherwise appear in two notes.
int LacksIn866(std::string_view utf8) {
  int lacking = 0;
  while (!utf8.empty()) {
    char32_t c = 0;
    utf8.remove_prefix(streams::DecodeUtf8(utf8, &c));
    if (c != 0xFFFD && streams::UnicodeToCp866(c) < 0) ++lacking;
  }
  return lacking;
}

// Expects a checked date with a year from 1 to 9999. Years are padded to four digits, so 7 March
// 95 gives "0095-03-07", ten characters that fit the buffer.
std::string FormatDate(const tables::Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string Plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A field of the layout and where the table keeps it.
struct Source {
  // Both pointers are borrowed: `field` from the caller's layout, `px` from the header pxlib
  // holds. Use `px` only while the document in Read exists.
  const tables::FieldLayout* field;
  const pxfield_t* px;
  int offset;    // in the record
  long cut = 0;  // texts cut to the layout's width
};

// Good for one Read: the sources, the counters and the decoder carry over and are not reset. Every
// failing method sets *error_ before it returns false, so callers only pass the false on.
class TableReader {
 public:
  TableReader(const tables::TableLayout& layout, const ReadOptions& options, ImportedTable* out,
              std::string* error)
      : layout_(layout), options_(options), out_(out), error_(error) {}

  bool Read(const std::string& path) {
    // Not PX_open_file, which wants to write the file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (file == nullptr) return Fail("cannot be opened: " + std::string(std::strerror(errno)));
    struct stat st;
    // On some systems a directory can be opened for reading too, and only a regular file has a
    // size to rely on; all later bounds rest on it. Asking the open stream, not the path, makes
    // sure the size belongs to the file being read.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
      return Fail("not a regular file");
    }
    file_size_ = st.st_size;
    if (!CheckBeforePxlib(file.get(), file_size_, error_)) return false;
    // The document goes before the file closes.
    PxDocument document;
    if (document.get() == nullptr) return Fail("pxlib failed: " + document.message());
    doc_ = document.get();
    // The return code alone is not enough: a message pxlib left in the document also counts as
    // failure, even when the call returned 0.
    if (PX_open_fp(doc_, file.get()) != 0 || document.has_message()) {
      return Fail("not a Paradox table pxlib can read: " +
                  (document.has_message() ? document.message() : std::string("no header")));
    }
    return ReadOpened(document);
  }

 private:
  bool Fail(std::string text) {
    *error_ = std::move(text);
    return false;
  }

  // Records are numbered from 0 in the code and from 1 in messages.
  bool FailRecord(int record, const Source& source, const std::string& text) {
    return Fail("record " + std::to_string(record + 1) + ", field " +
                std::string(source.field->name) + ": " + text);
  }

  bool ReadOpened(PxDocument& document) {
    const pxhead_t& head = *doc_->px_head;
    // Has to come first: the buffer size, the reserve and the field offsets below all use numbers
    // that this call has checked.
    if (!CheckHeader(head)) return false;
    int code_page = options_.code_page;
    // A code page given in the options wins over the header, and the header over the default. Zero
    // or less in the options means that none was given.
    if (code_page <= 0) {
      float stored = 0;
      if (PX_get_value(doc_, "codepage", &stored) == 0 && stored > 0) {
        code_page = static_cast<int>(stored);
      } else {
        code_page = kDefaultCodePage;
      }
    }
    // Must be open before MatchFields, which decodes the names of unused fields for its notes.
    if (!decoder_.Open(code_page, error_)) return false;
    out_->code_page = code_page;
    if (!MatchFields(head)) return false;

    std::vector<char> record(static_cast<std::size_t>(head.px_recordsize));
    // CheckHeader has shown that this many records fit in the file, so a damaged count cannot ask
    // for memory out of proportion to it.
    out_->rows.reserve(static_cast<std::size_t>(head.px_numrecords));
    for (int i = 0; i < head.px_numrecords; ++i) {
      int deleted = 0;
      // pxlib reports here where it took the record from. With records of 50 bytes in a file of
      // 4096, a record at 4050 would end at 4100 and is refused below.
      pxdatablockinfo_t where{};
      if (PX_get_record2(doc_, i, record.data(), &deleted, &where) == nullptr ||
          document.has_message()) {
        return Fail("record " + std::to_string(i + 1) + " cannot be read: " +
                    (document.has_message() ? document.message() : std::string("pxlib failed")));
      }
      // pxlib reads past the end of a truncated file without a word; the record must lie in it.
      if (where.recordpos < head.px_headersize ||
          static_cast<long long>(where.recordpos) + head.px_recordsize > file_size_) {
        return Fail("record " + std::to_string(i + 1) +
                    " lies beyond the end of the file; the file is cut short or damaged");
      }
      std::vector<ImportedValue> row;
      row.reserve(sources_.size());
      // Taken by reference, because ReadValue counts cut texts in the source and finds out from
      // its address whether it is a key field.
      for (Source& source : sources_) {
        ImportedValue value;
        if (!ReadValue(i, record.data(), source, &value)) return false;
        row.push_back(std::move(value));
      }
      // Some of pxlib's decoders are called without a look at their return codes; a message they
      // leave is caught here, before the row is kept.
      if (document.has_message()) {
        return Fail("record " + std::to_string(i + 1) + " cannot be read: " + document.message());
      }
      out_->rows.push_back(std::move(row));
    }
    AddNotes();
    return true;
  }

  bool CheckHeader(const pxhead_t& head) {
    if (head.px_filetype != pxfFileTypIndexDB && head.px_filetype != pxfFileTypNonIndexDB) {
      return Fail("not a Paradox table but another kind of Paradox file (type " +
                  std::to_string(static_cast<int>(head.px_filetype)) + ")");
    }
    if (head.px_headersize > file_size_) {
      return Fail("cut short: the header takes " + std::to_string(head.px_headersize) +
                  " bytes, the file has " + std::to_string(file_size_));
    }
    // Later steps divide by the record size and size vectors by these counts, so zero and negative
    // numbers must stop here.
    if (head.px_numfields <= 0 || head.px_fields == nullptr || head.px_recordsize <= 0 ||
        head.px_numrecords < 0 || head.px_headersize <= 0) {
      return Fail("damaged header");
    }
    // MatchFields adds up the same lengths to get the offsets. When the sum equals the record
    // size, every field lies inside the record buffer: lengths 4, 2 and 20 need records of exactly
    // 26 bytes.
    long long sum = 0;
    for (int i = 0; i < head.px_numfields; ++i) {
      const int length = head.px_fields[i].px_flen;
      if (length <= 0) return Fail("damaged header: a field of no bytes");
      sum += length;
    }
    if (sum != head.px_recordsize) {
      return Fail("damaged header: its fields take " + std::to_string(sum) +
                  " bytes, its records " + std::to_string(head.px_recordsize));
    }
    // A lower bound that leaves out block heads and unused space: 100 records of 50 bytes after a
    // header of 2048 need at least 7048 bytes.
    const long long needed =
        head.px_headersize + static_cast<long long>(head.px_numrecords) * head.px_recordsize;
    if (needed > file_size_) {
      return Fail(
          "cut short: the header counts " + Plural(head.px_numrecords, "record", "records") +
          " of " + std::to_string(head.px_recordsize) + " bytes, which need at least " +
          std::to_string(needed) + " bytes, but the file has " + std::to_string(file_size_));
    }
    // The blocks pxlib found must hold exactly the records the header counts, each no more than
    // fit in a block (pxlib only complains about this on the terminal, and reads on).
    const long long block_bytes = static_cast<long long>(head.px_maxtablesize) * 0x400;
    // The block size is in KiB. A block of 2 KiB with records of 50 bytes holds (2048 - 6) / 50 =
    // 40, rounded down.
    const long long per_block = (block_bytes - kBlockHeadBytes) / head.px_recordsize;
    long long in_blocks = 0;
    const auto* blocks = static_cast<const pxpindex_t*>(doc_->px_indexdata);
    // Without an index the sum stays 0, which passes only for a table whose header counts no
    // records. A block listed with no records is refused.
    for (int b = 0; blocks != nullptr && b < doc_->px_indexdatalen; ++b) {
      if (blocks[b].numrecords < 1 || blocks[b].numrecords > per_block) {
        return Fail("damaged: data block " + std::to_string(blocks[b].blocknumber) + " claims " +
                    Plural(blocks[b].numrecords, "record", "records"));
      }
      in_blocks += blocks[b].numrecords;
    }
    if (in_blocks != head.px_numrecords) {
      return Fail("damaged: the header counts " + Plural(head.px_numrecords, "record", "records") +
                  ", its data blocks hold " + std::to_string(in_blocks));
    }
    return true;
  }

  std::string FieldName(const pxfield_t& px) {
    return decoder_.Decode(px.px_fname != nullptr ? px.px_fname : "");
  }

  // Fills sources_ in the order of the layout, whatever order the table has. Rows get their column
  // order from this, and ReadValue its test for key fields.
  bool MatchFields(const pxhead_t& head) {
    std::vector<int> offsets(static_cast<std::size_t>(head.px_numfields));
    std::vector<bool> used(static_cast<std::size_t>(head.px_numfields), false);
    int offset = 0;
    for (int i = 0; i < head.px_numfields; ++i) {
      // Each field starts where the one before it ends: lengths 4, 2 and 20 give the offsets 0, 4
      // and 6.
      offsets[static_cast<std::size_t>(i)] = offset;
      offset += head.px_fields[i].px_flen;
    }
    for (const tables::FieldLayout& field : layout_.fields) {
      int found = -1;
      // The search runs on after a match, so that a second field of the same name is an error and
      // not silently ignored.
      for (int i = 0; i < head.px_numfields; ++i) {
        const char* name = head.px_fields[i].px_fname;
        if (name == nullptr || !SameNameIgnoringCase(name, field.name)) continue;
        if (found >= 0) {
          return Fail("the field " + std::string(field.name) + " is there twice");
        }
        found = i;
      }
      if (found < 0) return Fail("no field " + std::string(field.name));
      const pxfield_t& px = head.px_fields[found];
      if (!CanHold(field.type, px.px_ftype)) {
        return Fail("field " + std::string(field.name) + " is of the Paradox type " +
                    TypeName(px.px_ftype) + ", which cannot hold " + WhatItHolds(field.type));
      }
      // 0 means that the type has no fixed size, as with Alpha, and any length will do. For the
      // others, pxlib's decoders must get exactly the bytes their type takes.
      const int size = FixedSize(px.px_ftype);
      if (size != 0 && px.px_flen != size) {
        return Fail("damaged header: the " + TypeName(px.px_ftype) + " field " +
                    std::string(field.name) + " takes " + std::to_string(px.px_flen) + " bytes");
      }
      used[static_cast<std::size_t>(found)] = true;
      sources_.push_back(Source{&field, &px, offsets[static_cast<std::size_t>(found)]});
    }
    // A field the layout does not know loses data but does not stop the import, so it is named in
    // a note.
    for (int i = 0; i < head.px_numfields; ++i) {
      if (used[static_cast<std::size_t>(i)]) continue;
      out_->notes.push_back("field " + FieldName(head.px_fields[i]) + " (" +
                            TypeName(head.px_fields[i].px_ftype) +
                            ") is not used and was left out");
    }
    return true;
  }

  bool ReadValue(int record, const char* data, Source& source, ImportedValue* value) {
    const char* at = data + source.offset;
    const int length = source.px->px_flen;
    // The position in sources_ is the field's position in the layout, where the key fields come
    // first: with key_fields 2, positions 0 and 1 are key. `source` must therefore be an element
    // of sources_, never a copy.
    const bool key = &source - sources_.data() < layout_.key_fields;
    if (IsBlank(at, length)) {
      if (key) return FailRecord(record, source, "blank, but it is part of the key");
      *value = std::monostate{};
      return true;
    }
    // pxlib's decoders may change the bytes they are given: give them a copy.
    char bytes[256] = {};
    // The array starts out all zero, so an Alpha field of up to 255 bytes is followed by at least
    // one zero byte.
    std::memcpy(bytes, at, static_cast<std::size_t>(length));
    switch (source.field->type) {
      case tables::FieldType::kText: {
        char* text = nullptr;
        if (PX_get_data_alpha(doc_, bytes, length, &text) < 0) {
          return FailRecord(record, source, "pxlib cannot read the text");
        }
        std::string utf8;
        if (text != nullptr) {
          // Where the layout says so, a text of the single byte FF counts as blank. The test is
          // made on the raw bytes, since decoding would turn FF into an ordinary character (a
          // no-break space in code page 866).
          if (!source.field->blank_reads_as_ff || std::string_view(text) != "\xFF") {
            utf8 = decoder_.Decode(text);
          }
          // pxlib allocated this text, so it goes back through the document's own free function,
          // after Decode has made its own string.
          doc_->free(doc_, text);
        }
        // A text that starts with a zero byte, or that its code page makes nothing of (shift
        // codes alone), is blank as Paradox sees it.
        if (utf8.empty()) {
          if (key) return FailRecord(record, source, "blank, but it is part of the key");
          *value = std::monostate{};
          return true;
        }
        bool cut = false;
        // The width counts characters, not UTF-8 bytes. CutToWidth works on a copy, because the
        // message below still needs the length of the whole text.
        std::string kept = CutToWidth(utf8, source.field->width, &cut);
        if (cut && !options_.cut_long) {
          return FailRecord(
              record, source,
              "the text has " + std::to_string(Characters(utf8)) + " characters, more than the " +
                  std::to_string(source.field->width) + " it holds (--cut cuts such texts)");
        }
        if (cut) ++source.cut;
        utf8 = std::move(kept);
        // Counted after the cut, so the note speaks only of characters that are kept.
        lacking_ += LacksIn866(utf8);
        *value = std::move(utf8);
        return true;
      }
      case tables::FieldType::kDate: {
        long days = 0;
        PX_get_data_long(doc_, bytes, length, &days);
        int year = 0, month = 0, day = 0;
        // The cast to 32 bits restores the sign where long is wider. Day 1 becomes 1721426, 1
        // January of year 1; day 730120 becomes 2451545, 1 January 2000.
        PX_SdnToGregorian(static_cast<long>(static_cast<std::int32_t>(days)) + kSerialDayOfDayZero,
                          &year, &month, &day);
        tables::Date date;
        date.year = static_cast<std::int16_t>(year);
        date.month = static_cast<std::uint8_t>(month);
        date.day = static_cast<std::uint8_t>(day);
        // The year is tested as an int, before trust is put in the narrowed copy: 67536 would
        // become 2000 in 16 bits and look valid.
        if (year < 1 || year > 9999 || !tables::IsValidDate(date)) {
          return FailRecord(record, source,
                            "the stored value is no date between the years 1 and 9999");
        }
        *value = FormatDate(date);
        return true;
      }
      case tables::FieldType::kInt16:
      case tables::FieldType::kInt32: {
        std::int64_t number = 0;
        if (!ReadInteger(record, bytes, source, &number)) return false;
        // The layout sets the limits, not the Paradox type: 40000 from a Long field is refused for
        // a 16-bit integer, whose highest value is 32767.
        const bool small = source.field->type == tables::FieldType::kInt16;
        const std::int64_t low = small ? INT16_MIN : INT32_MIN;
        const std::int64_t high = small ? INT16_MAX : INT32_MAX;
        if (number < low || number > high) {
          return FailRecord(
              record, source,
              std::to_string(number) + " does not fit " + WhatItHolds(source.field->type));
        }
        *value = number;
        return true;
      }
    }
    return FailRecord(record, source, "unexpected field type");
  }

  // Blanks never get here, as ReadValue has dealt with them. The result is always 64 bits wide,
  // and the caller checks it against the field's range.
  bool ReadInteger(int record, char* bytes, const Source& source, std::int64_t* number) {
    const int length = source.px->px_flen;
    switch (source.px->px_ftype) {
      case pxfShort: {
        short value = 0;
        PX_get_data_short(doc_, bytes, length, &value);
        *number = value;
        return true;
      }
      case pxfLong:
      case pxfAutoInc: {
        long value = 0;
        // pxlib writes into a long, which may have 64 bits; the cast below takes the low 32 as a
        // signed number, so 4294967295 is read as -1.
        PX_get_data_long(doc_, bytes, length, &value);
        *number = static_cast<std::int32_t>(value);
        return true;
      }
      case pxfNumber: {
        double value = 0;
        // The limit of 9.0e15 below lies just under 2 to the power 53, and also keeps the cast to
        // 64 bits in range. Infinity equals its own floor, hence the separate test for finite
        // values. A stored 12.5 is refused, not rounded.
        PX_get_data_double(doc_, bytes, length, &value);
        // Whole numbers only, and none beyond what a double holds exactly.
        if (!std::isfinite(value) || std::floor(value) != value || std::fabs(value) > 9.0e15) {
          char text[64];
          std::snprintf(text, sizeof text, "%.10g", value);
          return FailRecord(record, source, std::string(text) + " is not a whole number");
        }
        *number = static_cast<std::int64_t>(value);
        return true;
      }
    }
    return FailRecord(record, source, "unexpected field type");
  }

  // Runs once after the last record, when the counters are complete. Cuts are told per field;
  // undefined and lacking characters are totals for the whole table.
  void AddNotes() {
    for (const Source& source : sources_) {
      if (source.cut == 0) continue;
      out_->notes.push_back("field " + std::string(source.field->name) + ": " +
                            Plural(source.cut, "text", "texts") + " longer than " +
                            std::to_string(source.field->width) + " characters " +
                            (source.cut == 1 ? "was" : "were") + " cut to that length");
    }
    if (decoder_.undefined() > 0) {
      out_->notes.push_back(Plural(decoder_.undefined(), "byte", "bytes") + " that code page " +
                            std::to_string(decoder_.code_page()) +
                            " leaves undefined became U+FFFD");
    }
    if (lacking_ > 0) {
      out_->notes.push_back(Plural(lacking_, "character", "characters") +
                            " that code page 866 lacks " + (lacking_ == 1 ? "was" : "were") +
                            " kept; vantaro shows them as \"?\" (if the texts are code page " +
                            "866 whatever the header says, import with --codepage 866)");
    }
  }

  // The layout and options are held by reference and must outlive the reader; ReadParadoxTable
  // keeps them for the whole call.
  const tables::TableLayout& layout_;
  const ReadOptions& options_;
  ImportedTable* out_;
  std::string* error_;
  pxdoc_t* doc_ = nullptr;
  long long file_size_ = 0;
  TextDecoder decoder_;
  // Not added to once MatchFields is done: ReadValue works out positions from element addresses,
  // which growth would change.
  std::vector<Source> sources_;
  long lacking_ = 0;
};

}  // namespace

// Folds the case of ASCII letters only, so "CARTS" matches "carts", while bytes from 0x80 up must
// be equal. Their case depends on the code page, which this function does not know.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, and a plain char above 0x7F
    // may be negative.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y && !(x < 0x80 && y < 0x80 && std::tolower(x) == std::tolower(y))) return false;
  }
  return true;
}

bool ReadParadoxTable(const std::string& path, const tables::TableLayout& layout,
                      const ReadOptions& options, ImportedTable* out, std::string* error) {
  *out = ImportedTable{};
  // The first reset drops whatever the caller's object held. The one after a failed read drops
  // rows and notes gathered before the error, so a caller never sees half a table.
  TableReader reader(layout, options, out, error);
  if (reader.Read(path)) return true;
  *out = ImportedTable{};
  return false;
}

}  // namespace vantdb
