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

struct Date {
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::int16_t year = 0;
  bool operator==(const Date&) const = default;
};

// A valid calendar date (years 1 to 9999)?
bool IsValidDate(const Date& date);

// One field's value. kInvalid marks a stored value that does not fit the field's type (written by
// another program); reading it gives kStoredValueInvalid.
struct FieldValue {
  enum class State : std::uint8_t { kBlank, kSet, kInvalid };
  State state = State::kBlank;
  std::int64_t number = 0;  // integers; dates as year * 10000 + month * 100 + day
  std::string text;         // texts, code page 866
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
  // text 0xFF. Outputs are untouched on failure.
  [[nodiscard]] ResultCode GetInt16(int field, std::int16_t* value, bool* blank) const;
  [[nodiscard]] ResultCode GetInt32(int field, std::int32_t* value, bool* blank) const;
  [[nodiscard]] ResultCode GetDate(int field, Date* value, bool* blank) const;
  [[nodiscard]] ResultCode GetText(int field, std::string* value, bool* blank) const;

 private:
  friend class Cursor;

  // Checks the field number and the field's type class; returns the value slot or nullptr.
  ResultCode Slot(int field, bool want_text, bool want_date, FieldValue** out);
  ResultCode ConstSlot(int field, bool want_text, bool want_date, const FieldValue** out) const;
  ResultCode GetInteger(int field, std::int64_t low, std::int64_t high, std::int64_t* value,
                        bool* blank) const;

  const TableLayout* layout_;
  std::vector<FieldValue> values_;
};

}  // namespace tables
