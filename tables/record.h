// The record buffer of a cursor: one value per field of the table's layout.
//
// All reads and writes of a table pass through it. Values are held in the engine's form: integers
// as numbers, texts in code page 866 cut to the field's width, dates as day, month and year. A
// field is blank until something is put into it; an empty text puts a blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/layouts.h"
#include "tables/result_codes.h"

namespace tables {

class TextMatcher;

struct Date {
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::int16_t year = 0;
  bool operator==(const Date&) const = default;
};

// A valid calendar date (years 1 to 9999)?
bool IsValidDate(const Date& date);

// One field's value. kInvalid marks a stored value that does not fit the field's type (written by
// another program); reading it gives kStoredValueInvalid. A value a cursor read stays as the
// database holds it (kStored: `text` holds the UTF-8 of a text or the 'YYYY-MM-DD' of a date)
// until somebody gets it, so a field nobody asks for costs no conversion. kNotRead marks a field
// the read left out (Cursor::ReadOnlyFields).
struct FieldValue {
  enum class State : std::uint8_t { kBlank, kSet, kInvalid, kStored, kNotRead };
  State state = State::kBlank;
  std::int64_t number = 0;  // integers; dates as year * 10000 + month * 100 + day
  std::string text;         // texts, code page 866; kStored: as the database holds it
};

class Record {
 public:
  explicit Record(const TableLayout& layout);

  const TableLayout& layout() const { return *layout_; }
  int field_count() const { return static_cast<int>(values_.size()); }

  // Makes every field blank.
  void Clear();

  // Put field `field` (1-based). Integers go into either integer type (a 16-bit field refuses a
  // value outside its range with kValueOutOfRange); a date must be a valid calendar date; a text
  // is cut to the field's width; an empty text is blank, and so is the one-character text 0xFF in
  // a mark field ("MarkFirst", "MarkSecond"), which is how a blank mark reads. Other combinations
  // give kFieldTypeMismatch, a field number outside the layout kBadFieldNumber. On failure the
  // buffer is unchanged.
  [[nodiscard]] ResultCode PutInt16(int field, std::int16_t value);
  [[nodiscard]] ResultCode PutInt32(int field, std::int32_t value);
  [[nodiscard]] ResultCode PutDate(int field, const Date& value);
  [[nodiscard]] ResultCode PutText(int field, std::string_view cp866);

  // Get field `field`. *blank tells whether it was blank; a blank gives 0, an empty text or a zero
  // date, except a blank mark field ("MarkFirst", "MarkSecond"), which reads as the one-character
  // text 0xFF. A field the last read left out gives kFieldNotRead. Outputs are untouched on
  // failure.
  [[nodiscard]] ResultCode GetInt16(int field, std::int16_t* value, bool* blank) const;
  [[nodiscard]] ResultCode GetInt32(int field, std::int32_t* value, bool* blank) const;
  [[nodiscard]] ResultCode GetDate(int field, Date* value, bool* blank) const;
  [[nodiscard]] ResultCode GetText(int field, std::string* value, bool* blank) const;
  // Whether text field `field`, as GetText gives it, holds the matcher's text once folded
  // (tables/text_matcher.h). Fails as GetText does.
  [[nodiscard]] ResultCode TextHolds(int field, TextMatcher& matcher, bool* holds) const;

 private:
  friend class Cursor;

  // Converts every value still held as the database stored it into the engine's form, as a
  // get would see it (before the buffer is written or compared).
  void Settle();
  // Whether a field holds kNotRead.
  bool HasUnreadField() const;

  // Checks the field number and the field's type class; returns the value slot or nullptr.
  ResultCode Slot(int field, bool want_text, bool want_date, FieldValue** out);
  ResultCode ConstSlot(int field, bool want_text, bool want_date, const FieldValue** out) const;
  ResultCode GetInteger(int field, std::int64_t low, std::int64_t high, std::int64_t* value,
                        bool* blank) const;

  const TableLayout* layout_;
  std::vector<FieldValue> values_;
};

}  // namespace tables
