/*
 * Holds one value per layout field, and lets the state of a value decide what a put or a get does
 * with it. Each typed put and get first goes through ConstSlot, which checks the field number and
 * the type class, so the later look-ups in the layout and in values_ stay in range. A value marked
 * kStored is converted on demand: a get converts it for its caller and leaves the slot alone,
 * while Settle replaces the slot itself. Puts check everything before they write, so a refused
 * value changes nothing in the buffer.
 */
#include "tables/record.h"

#include <limits>

#include "tables/field_conversion.h"
#include "tables/text_matcher.h"

namespace tables {
namespace {

bool IsInteger(FieldType t) { return t == FieldType::kInt16 || t == FieldType::kInt32; }

// A stored value in the engine's form. REQUIRES: from.state is kStored.
void Convert(const FieldLayout& field, const FieldValue& from, FieldValue* to) {
  // ParseDate writes straight into to->number, so the state alone tells whether that number
  // counts. The text of `to` is not touched here, which is why both callers pass a fresh
  // FieldValue.
  if (field.type == FieldType::kDate) {
    to->state =
        ParseDate(from.text, &to->number) ? FieldValue::State::kSet : FieldValue::State::kInvalid;
    return;
  }
  // A stored text is never empty (an empty one is blank when read), nor is its conversion.
  Utf8ToCp866Cut(from.text, static_cast<std::size_t>(field.width), &to->text);
  to->state = FieldValue::State::kSet;
}

}  // namespace

// The month is checked before it indexes kDays, so the table is never read outside its twelve
// entries. Century years are leap only when divisible by 400: 29 February passes for 2000 and
// fails for 1900.
bool IsValidDate(const Date& d) {
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int days = kDays[d.month - 1];
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  if (d.month == 2 && leap) days = 29;
  return d.day <= days;
}

Record::Record(const TableLayout& layout) : layout_(&layout), values_(layout.fields.size()) {}

void Record::Clear() {
  for (FieldValue& v : values_) {
    v.state = FieldValue::State::kBlank;
    v.number = 0;
    v.text.clear();
  }
}

// With both flags false an integer field is wanted, of either width. *out is written on success
// only, and the field number must be checked first because it indexes the layout.
ResultCode Record::ConstSlot(int field, bool want_text, bool want_date,
                             const FieldValue** out) const {
  if (field < 1 || field > field_count()) return code::kBadFieldNumber;
  const FieldType type = layout_->fields[field - 1].type;
  const bool ok = want_text   ? type == FieldType::kText
                  : want_date ? type == FieldType::kDate
                              : IsInteger(type);
  if (!ok) return code::kFieldTypeMismatch;
  *out = &values_[field - 1];
  return code::kOk;
}

// Shares the checks of ConstSlot. Casting const away is sound because this method is not const, so
// the record may be modified. On failure *out becomes null, so callers test the result before
// using it.
ResultCode Record::Slot(int field, bool want_text, bool want_date, FieldValue** out) {
  const FieldValue* slot = nullptr;
  const ResultCode rc = ConstSlot(field, want_text, want_date, &slot);
  *out = const_cast<FieldValue*>(slot);
  return rc;
}

// A 16-bit value fits both integer types, so the wider put needs no extra check.
ResultCode Record::PutInt16(int field, std::int16_t value) { return PutInt32(field, value); }

ResultCode Record::PutInt32(int field, std::int32_t value) {
  FieldValue* slot = nullptr;
  if (ResultCode rc = Slot(field, false, false, &slot); rc != code::kOk) return rc;
  // The range is tested before the slot is touched. 40000 is refused for a kInt16 field and
  // accepted for a kInt32 one.
  if (layout_->fields[field - 1].type == FieldType::kInt16 &&
      (value < std::numeric_limits<std::int16_t>::min() ||
       value > std::numeric_limits<std::int16_t>::max())) {
    return code::kValueOutOfRange;
  }
  slot->state = FieldValue::State::kSet;
  slot->number = value;
  return code::kOk;
}

ResultCode Record::PutDate(int field, const Date& value) {
  FieldValue* slot = nullptr;
  if (ResultCode rc = Slot(field, false, true, &slot); rc != code::kOk) return rc;
  if (!IsValidDate(value)) return code::kBadDate;
  slot->state = FieldValue::State::kSet;
  // 5 March 2024 becomes 20240305. Packed this way, dates compare as numbers in calendar order,
  // and GetDate can take the parts out again by division.
  slot->number = std::int64_t{value.year} * 10000 + value.month * 100 + value.day;
  return code::kOk;
}

ResultCode Record::PutText(int field, std::string_view cp866) {
  FieldValue* slot = nullptr;
  if (ResultCode rc = Slot(field, true, false, &slot); rc != code::kOk) return rc;
  const auto width = static_cast<std::size_t>(layout_->fields[field - 1].width);
  // Code page 866 uses one byte per character, so a cut at a byte count cannot split a character.
  // With width 3, "ABCDE" is kept as "ABC". The cut comes before the blank test, which therefore
  // judges the text as it will be held.
  cp866 = cp866.substr(0, std::min(width, cp866.size()));
  // A field whose blank reads as 0xFF takes that byte back as blank, so a card read and written
  // again keeps NULL in the table instead of gaining a no-break space.
  const bool blank =
      cp866.empty() || (layout_->fields[field - 1].blank_reads_as_ff && cp866 == "\xFF");
  // Blankness lies in the state, not in the text: after a 0xFF put into a mark field the slot is
  // kBlank although its text still holds that byte.
  slot->state = blank ? FieldValue::State::kBlank : FieldValue::State::kSet;
  slot->text.assign(cp866);
  return code::kOk;
}

// Fields in other states, kNotRead included, stay as they are. A date that cannot be parsed ends
// as kInvalid, so later gets report it without parsing again.
void Record::Settle() {
  for (std::size_t i = 0; i < values_.size(); ++i) {
    FieldValue& v = values_[i];
    if (v.state != FieldValue::State::kStored) continue;
    // A separate target is needed because the conversion reads v.text while it writes its output;
    // the swap then moves the result in without copying.
    FieldValue settled;
    Convert(layout_->fields[i], v, &settled);
    v.state = settled.state;
    v.number = settled.number;
    v.text.swap(settled.text);
  }
}

bool Record::HasUnreadField() const {
  for (const FieldValue& v : values_) {
    if (v.state == FieldValue::State::kNotRead) return true;
  }
  return false;
}

// The caller's type sets low and high, so the width of the field does not matter here: a kInt32
// field holding 40000 gives kValueOutOfRange to GetInt16 and succeeds through GetInt32.
ResultCode Record::GetInteger(int field, std::int64_t low, std::int64_t high, std::int64_t* value,
                              bool* blank) const {
  const FieldValue* slot = nullptr;
  if (ResultCode rc = ConstSlot(field, false, false, &slot); rc != code::kOk) return rc;
  switch (slot->state) {
    case FieldValue::State::kBlank:
      *value = 0;
      *blank = true;
      return code::kOk;
    case FieldValue::State::kInvalid:
    case FieldValue::State::kStored:  // integers are never held as stored
      return code::kStoredValueInvalid;
    case FieldValue::State::kNotRead:
      return code::kFieldNotRead;
    case FieldValue::State::kSet:
      break;
  }
  if (slot->number < low || slot->number > high) return code::kValueOutOfRange;
  *value = slot->number;
  *blank = false;
  return code::kOk;
}

// The locals keep *value and *blank untouched on failure, and the narrowing cast is exact because
// GetInteger has already checked the range.
ResultCode Record::GetInt16(int field, std::int16_t* value, bool* blank) const {
  std::int64_t v = 0;
  bool b = false;
  const ResultCode rc = GetInteger(field, std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max(), &v, &b);
  if (rc != code::kOk) return rc;
  *value = static_cast<std::int16_t>(v);
  *blank = b;
  return rc;
}

ResultCode Record::GetInt32(int field, std::int32_t* value, bool* blank) const {
  std::int64_t v = 0;
  bool b = false;
  const ResultCode rc = GetInteger(field, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max(), &v, &b);
  if (rc != code::kOk) return rc;
  *value = static_cast<std::int32_t>(v);
  *blank = b;
  return rc;
}

ResultCode Record::GetDate(int field, Date* value, bool* blank) const {
  const FieldValue* slot = nullptr;
  if (ResultCode rc = ConstSlot(field, false, true, &slot); rc != code::kOk) return rc;
  if (slot->state == FieldValue::State::kNotRead) return code::kFieldNotRead;
  // Declared outside the block below because slot may point to it until the end of the method. The
  // record is const here, so the converted date is not kept, and another get parses it again
  // unless Settle has run.
  FieldValue converted;
  if (slot->state == FieldValue::State::kStored) {
    Convert(layout_->fields[field - 1], *slot, &converted);
    slot = &converted;
  }
  if (slot->state == FieldValue::State::kInvalid) return code::kStoredValueInvalid;
  if (slot->state == FieldValue::State::kBlank) {
    *value = Date{};
    *blank = true;
    return code::kOk;
  }
  // 20240305 gives 2024, then 202403 % 100 = 3, then 5.
  value->year = static_cast<std::int16_t>(slot->number / 10000);
  value->month = static_cast<std::uint8_t>(slot->number / 100 % 100);
  value->day = static_cast<std::uint8_t>(slot->number % 100);
  *blank = false;
  return code::kOk;
}

ResultCode Record::GetText(int field, std::string* value, bool* blank) const {
  const FieldValue* slot = nullptr;
  if (ResultCode rc = ConstSlot(field, true, false, &slot); rc != code::kOk) return rc;
  if (slot->state == FieldValue::State::kNotRead) return code::kFieldNotRead;
  if (slot->state == FieldValue::State::kStored) {
    // Straight into the caller's string: a scan gets one field of every row this way.
    Utf8ToCp866Cut(slot->text, static_cast<std::size_t>(layout_->fields[field - 1].width), value);
    *blank = false;
    return code::kOk;
  }
  if (slot->state == FieldValue::State::kInvalid) return code::kStoredValueInvalid;
  if (slot->state == FieldValue::State::kBlank) {
    if (layout_->fields[field - 1].blank_reads_as_ff) {
      value->assign(1, '\xFF');
    } else {
      value->clear();
    }
    *blank = true;
    return code::kOk;
  }
  value->assign(slot->text);
  *blank = false;
  return code::kOk;
}

// A stored text goes to the matcher as UTF-8 together with the field's width, which spares the
// conversion. Other states take the way through GetText, so a blank mark field is matched as the
// text 0xFF and an unread field gives kFieldNotRead. *holds is written on success only.
ResultCode Record::TextHolds(int field, TextMatcher& matcher, bool* holds) const {
  const FieldValue* slot = nullptr;
  if (ResultCode rc = ConstSlot(field, true, false, &slot); rc != code::kOk) return rc;
  if (slot->state == FieldValue::State::kStored) {
    *holds =
        matcher.HoldsStored(slot->text, static_cast<std::size_t>(layout_->fields[field - 1].width));
    return code::kOk;
  }
  std::string text;
  bool blank = false;
  const ResultCode rc = GetText(field, &text, &blank);
  if (rc == code::kOk) *holds = matcher.HoldsConverted(text);
  return rc;
}

}  // namespace tables
