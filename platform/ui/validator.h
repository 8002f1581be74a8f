// Validators: the rules an input line checks its text against.
//
// An input line asks its validator twice: while the user types (IsValidInput, which may refuse
// a keystroke or complete the text, e.g. fill in literal characters of a picture) and when the
// dialog is about to close with OK (IsValid on the whole text). A validator draws nothing; when
// the final check fails the input line shows ErrorText() in an error box and keeps the focus.
//
// Every validator is stored under its classic type id (picture 80, filter 81, range 82, string
// lookup 83); the options word comes first, then the type's own fields.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/char_set.h"
#include "platform/streams/streamable.h"
#include "platform/streams/string_collection.h"

namespace ui {

// Validator options (stored).
inline constexpr std::uint16_t kVoFill = 0x0001;      // a picture fills in literal characters
inline constexpr std::uint16_t kVoTransfer = 0x0002;  // the validator moves the dialog data
inline constexpr std::uint16_t kVoOnAppend = 0x0004;  // check input only when typed at the end
inline constexpr std::uint16_t kVoReserved = 0x00F8;

// Direction of Validator::Transfer.
enum class TransferMode : std::uint8_t { kDataSize, kGetData, kSetData };

class Validator : public streams::Streamable {
 public:
  enum class State : std::uint8_t { kOk, kSyntax };  // kSyntax: the validator itself is broken

  ~Validator() override = default;

  std::uint16_t options() const { return options_; }
  void SetOptions(std::uint16_t options) { options_ = options; }
  State state() const { return state_; }

  // Whether a partly typed text may stand. `text` may be completed in place (a picture's literal
  // characters, upper-casing) unless suppress_fill. The default accepts anything.
  virtual bool IsValidInput(std::string& text, bool suppress_fill);
  // Whether the finished text is acceptable. The default accepts anything.
  virtual bool IsValid(std::string_view text) const;
  // What the error box says when IsValid fails (code page 866).
  virtual std::string ErrorText() const = 0;
  // True when the validator was built properly and the text passes IsValid.
  bool Valid(std::string_view text) const { return state_ == State::kOk && IsValid(text); }

  // With kVoTransfer, a validator may keep the dialog data in another form than the text (the
  // range validator: a 32-bit number). kDataSize returns that size; kGetData writes the text's
  // value to `record`, kSetData sets `text` from it, both returning the size. 0 means "not
  // handled: transfer the text as usual".
  virtual std::size_t Transfer(std::string& text, std::span<std::uint8_t> record,
                               TransferMode mode);

  // Writes the options word; derived types append their fields.
  void Store(streams::Stream& stream) const override;

 protected:
  Validator() = default;
  // Reads the options word.
  void LoadBase(streams::Stream& stream);
  void SetSyntaxError() { state_ = State::kSyntax; }

 private:
  std::uint16_t options_ = 0;
  State state_ = State::kOk;
};

// Only characters of a set may be typed.
class FilterValidator : public Validator {
 public:
  static constexpr std::uint16_t kTypeId = 81;

  explicit FilterValidator(const streams::CharSet& valid_chars) : valid_chars_(valid_chars) {}
  static std::unique_ptr<FilterValidator> Load(streams::Stream& stream);

  const streams::CharSet& valid_chars() const { return valid_chars_; }

  bool IsValidInput(std::string& text, bool suppress_fill) override;
  bool IsValid(std::string_view text) const override;
  std::string ErrorText() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 protected:
  FilterValidator() = default;
  void LoadFilter(streams::Stream& stream);

 private:
  streams::CharSet valid_chars_;
};

// A whole number from min to max. Only digits and the signs the range allows may be typed
// ("-" only when min < 0). The finished text must be one optional sign and digits, nothing else.
class RangeValidator : public FilterValidator {
 public:
  static constexpr std::uint16_t kTypeId = 82;

  RangeValidator(std::int32_t min, std::int32_t max);
  static std::unique_ptr<RangeValidator> Load(streams::Stream& stream);

  std::int32_t min() const { return min_; }
  std::int32_t max() const { return max_; }

  bool IsValid(std::string_view text) const override;
  // "Value not in the range <min> to <max>".
  std::string ErrorText() const override;
  std::size_t Transfer(std::string& text, std::span<std::uint8_t> record,
                       TransferMode mode) override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

  // The valid characters a range from min stores.
  static streams::CharSet CharsFor(std::int32_t min);

 private:
  RangeValidator() = default;
  std::int32_t min_ = 0;
  std::int32_t max_ = 0;
};

// The text must match a picture. Picture syntax:
//   #  a digit            ?  a letter            &  a letter, made upper case
//   @  any character      !  any character, made upper case
//   ;c the character c literally               *n x  x repeated n times (*x: any number)
//   [ ]  an optional part  { }  a group         ,  separates alternatives
//   any other character stands for itself (typed in either case, shown as in the picture).
// A picture with unbalanced brackets or a dangling ";" or "*" puts the validator in kSyntax.
class PictureValidator : public Validator {
 public:
  static constexpr std::uint16_t kTypeId = 80;

  enum class Match : std::uint8_t { kComplete, kIncomplete, kEmpty, kError };

  PictureValidator(std::string_view picture, bool auto_fill);
  static std::unique_ptr<PictureValidator> Load(streams::Stream& stream);

  const std::string& picture() const { return picture_; }

  // How far `text` matches the picture. With `fill`, literal characters the picture requires
  // next are appended; matched characters take the picture's case rules either way.
  Match Picture(std::string& text, bool fill) const;

  bool IsValidInput(std::string& text, bool suppress_fill) override;
  bool IsValid(std::string_view text) const override;
  std::string ErrorText() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 private:
  PictureValidator() = default;
  void CheckSyntax();

  std::string picture_;
};

// The text must be one of a list of strings (compared exactly).
class StringLookupValidator : public Validator {
 public:
  static constexpr std::uint16_t kTypeId = 83;

  explicit StringLookupValidator(const std::vector<std::string>& strings);
  // Takes the list as it is (a loaded list keeps its stored order and capacity).
  explicit StringLookupValidator(std::unique_ptr<streams::StringCollection> strings);
  static std::unique_ptr<StringLookupValidator> Load(streams::Stream& stream);

  // Never null.
  const streams::StringCollection& strings() const { return *strings_; }

  bool IsValid(std::string_view text) const override;
  std::string ErrorText() const override;

  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(streams::Stream& stream) const override;

 private:
  std::unique_ptr<streams::StringCollection> strings_;
};

}  // namespace ui
