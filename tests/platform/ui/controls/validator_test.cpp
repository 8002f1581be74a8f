/*
 * Checks the input validators from two sides: their stored records and their judgement of text.
 * The stored-form tests load a fixture, compare its fields and store it back. The others build
 * validators directly and separate two questions: whether text may stand while it is being typed
 * (IsValidInput) and whether it is acceptable when finished (Valid). Text passed to IsValidInput,
 * Picture or Transfer may be rewritten, so those tests hand over a string variable.
 */
#include "platform/ui/validator.h"

#include <gtest/gtest.h>

#include "platform/streams/memory_stream.h"
#include "tests/platform/ui/controls/fixture.h"

namespace ui {
namespace {

using testing::ReadFixture;
using testing::StoreRecord;

// Registers the validator types one by one, together with the collection types, so these tests do
// not depend on the registration of the controls.
class ValidatorStoredForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(streams::RegisterCollectionTypes(registry_).ok());
    ASSERT_TRUE(registry_.Register<FilterValidator>(FilterValidator::kTypeId, "filter").ok());
    ASSERT_TRUE(registry_.Register<RangeValidator>(RangeValidator::kTypeId, "range").ok());
    ASSERT_TRUE(registry_.Register<PictureValidator>(PictureValidator::kTypeId, "picture").ok());
    ASSERT_TRUE(
        registry_.Register<StringLookupValidator>(StringLookupValidator::kTypeId, "lookup").ok());
  }

  // Loads a fixture as a T and checks that storing it gives the same bytes.
  template <typename T>
  std::unique_ptr<T> LoadAndRoundTrip(const std::string& name) {
    std::string bytes = ReadFixture(name);
    streams::MemoryStream in(bytes);
    in.set_registry(registry_);
    std::unique_ptr<T> v = in.ReadObjectAs<T>();
    EXPECT_TRUE(in.ok()) << in.status().ToString();
    EXPECT_EQ(in.Remaining(), 0u);
    // A failed load is only recorded here; null is returned and the calling test stops on it.
    if (v) {
      EXPECT_EQ(StoreRecord(*v), bytes) << name;
    }
    return v;
  }

  streams::TypeRegistry registry_;
};

TEST_F(ValidatorStoredForm, FilterLoadsItsCharactersAndStoresTheSameBytes) {
  auto v = LoadAndRoundTrip<FilterValidator>("filter-validator");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->options(), 0);
  EXPECT_EQ(v->valid_chars(), streams::CharSet::Of("0123456789A"));
}

TEST_F(ValidatorStoredForm, RangeLoadsSignedLimitsAndStoresTheSameBytes) {
  auto v = LoadAndRoundTrip<RangeValidator>("range-validator");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->min(), -5);
  EXPECT_EQ(v->max(), 100000);
  // The negative minimum is what puts the minus sign into the set.
  EXPECT_EQ(v->valid_chars(), streams::CharSet::Of("+-0123456789"));
}

TEST_F(ValidatorStoredForm, PictureLoadsOptionsAndPictureAndStoresTheSameBytes) {
  auto v = LoadAndRoundTrip<PictureValidator>("pxpicture-validator");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->options(), 5);
  EXPECT_EQ(v->picture(), "##-##");
  EXPECT_EQ(v->state(), Validator::State::kOk);
}

TEST_F(ValidatorStoredForm, StringLookupLoadsItsListAndStoresTheSameBytes) {
  auto v = LoadAndRoundTrip<StringLookupValidator>("string-lookup-validator");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->strings().size(), 2u);
  EXPECT_TRUE(v->IsValid("no"));
  EXPECT_TRUE(v->IsValid("yes"));
  EXPECT_FALSE(v->IsValid("maybe"));
}

TEST_F(ValidatorStoredForm, TruncatedRecordsFailWithoutAnObject) {
  for (const char* name :
       {"filter-validator", "range-validator", "pxpicture-validator", "string-lookup-validator"}) {
    std::string bytes = ReadFixture(name);
    // Each shorter, non-empty prefix must fail cleanly, with no object and an error on the stream.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      streams::MemoryStream in(bytes.substr(0, cut));
      in.set_registry(registry_);
      EXPECT_EQ(in.ReadObject(), nullptr) << name << " cut at " << cut;
      EXPECT_FALSE(in.ok()) << name << " cut at " << cut;
    }
  }
}

TEST(RangeValidator, StoresTheCharactersItsMinimumAllows) {
  // With a minimum of 0 or more no valid number can be negative, so the minus sign is left out of
  // the allowed characters; a plus sign is accepted either way.
  EXPECT_EQ(RangeValidator(8, 256).valid_chars(), streams::CharSet::Of("+0123456789"));
  EXPECT_EQ(RangeValidator(-1, 1).valid_chars(), streams::CharSet::Of("+-0123456789"));
}

TEST(RangeValidator, AcceptsOnlyWholeNumbersWithinItsLimits) {
  // Allowed characters alone are not enough: "+" and "1+2" pass the character set but are not
  // numbers. Leading zeros are accepted. The 14-digit text must be rejected and not wrap into the
  // range, and 2147483648 is one above the 32-bit maximum. The lowest limit is written as a
  // subtraction because 2147483648 does not fit an int literal.
  struct Case {
    std::int32_t min, max;
    const char* text;
    bool valid;
  } cases[] = {
      {8, 256, "8", true},
      {8, 256, "256", true},
      {8, 256, "7", false},
      {8, 256, "257", false},
      {8, 256, "300", false},
      {8, 256, "+16", true},
      {8, 256, "", false},
      {8, 256, "+", false},
      {8, 256, "1+2", false},
      {8, 256, "-8", false},
      {8, 256, "008", true},
      {-5, 5, "-5", true},
      {-5, 5, "-6", false},
      {-5, 5, "--1", false},
      {1, 64, "99999999999999", false},
      {-2147483647 - 1, 2147483647, "-2147483648", true},
      {-2147483647 - 1, 2147483647, "2147483648", false},
  };
  for (const Case& c : cases) {
    RangeValidator v(c.min, c.max);
    EXPECT_EQ(v.Valid(c.text), c.valid) << c.min << ".." << c.max << " \"" << c.text << "\"";
  }
}

TEST(RangeValidator, RefusesTheMinusSignWhileTypingWhenTheMinimumIsNotNegative) {
  RangeValidator positive(1, 64);
  std::string text = "-1";
  // The refusal comes from the character set and not from the limits, so the minus is stopped as
  // soon as it is typed.
  EXPECT_FALSE(positive.IsValidInput(text, false));
  text = "+12";
  EXPECT_TRUE(positive.IsValidInput(text, false));
  RangeValidator signed_range(-10, 10);
  text = "-1";
  EXPECT_TRUE(signed_range.IsValidInput(text, false));
}

TEST(RangeValidator, ErrorTextNamesTheLimits) {
  EXPECT_EQ(RangeValidator(8, 256).ErrorText(), "Value not in the range 8 to 256");
  EXPECT_EQ(RangeValidator(-5, 100000).ErrorText(), "Value not in the range -5 to 100000");
}

TEST(RangeValidator, TransfersA32BitNumberOnlyWithTheTransferOption) {
  RangeValidator v(0, 1000);
  std::string text = "513";
  std::uint8_t record[4] = {};
  // Without the option Transfer reports 0 bytes, which tells the caller that the validator does
  // not handle the data itself.
  EXPECT_EQ(v.Transfer(text, record, TransferMode::kGetData), 0u);
  v.SetOptions(kVoTransfer);
  EXPECT_EQ(v.Transfer(text, record, TransferMode::kDataSize), 4u);
  EXPECT_EQ(v.Transfer(text, record, TransferMode::kGetData), 4u);
  // 513 is 0x0201 and the number is stored low byte first, so the record starts with 01 02.
  EXPECT_EQ(record[0], 0x01);
  EXPECT_EQ(record[1], 0x02);
  std::uint8_t minus_two[4] = {0xFE, 0xFF, 0xFF, 0xFF};
  // kSetData works in the other direction, from record to text. FE FF FF FF is -2 as a signed
  // 32-bit number, and it replaces the old "513".
  EXPECT_EQ(v.Transfer(text, minus_two, TransferMode::kSetData), 4u);
  EXPECT_EQ(text, "-2");
}

TEST(FilterValidator, RefusesTextWithCharactersOutsideItsSet) {
  FilterValidator v(streams::CharSet::Of("abc"));
  std::string typed = "abca";
  EXPECT_TRUE(v.IsValidInput(typed, false));
  typed = "abd";
  EXPECT_FALSE(v.IsValidInput(typed, false));
  // Empty text contains no forbidden character, so the filter accepts it; the range validator
  // rejects it.
  EXPECT_TRUE(v.Valid(""));
  EXPECT_FALSE(v.Valid("x"));
}

TEST(PictureValidator, MatchesTextsAgainstPictures) {
  using M = PictureValidator::Match;
  // The rows show the picture language at work: # takes a digit, ? a letter, & a letter made upper
  // case, and ! any character made upper case. Brackets enclose an optional part, braces a choice,
  // * repeats and ; makes the next character literal. With "*3#" exactly three digits match, so a
  // fourth is an error. A matched literal takes the picture's case, which turns "NO" into "no".
  struct Case {
    const char* picture;
    const char* text;
    M match;
    const char* shown;  // the text after case rules
  } cases[] = {
      {"##-##", "12-34", M::kComplete, "12-34"},
      {"##-##", "12-3", M::kIncomplete, "12-3"},
      {"##-##", "12", M::kIncomplete, "12"},
      {"##-##", "1a", M::kError, "1a"},
      {"##-##", "12-345", M::kError, "12-345"},
      {"##-##", "", M::kEmpty, ""},
      {"&&&", "abc", M::kComplete, "ABC"},
      {"!@", "zz", M::kComplete, "Zz"},
      {"???", "a1", M::kError, "a1"},
      {"#[#]", "1", M::kComplete, "1"},
      {"#[#]", "12", M::kComplete, "12"},
      {"{yes,no}", "no", M::kComplete, "no"},
      {"{yes,no}", "NO", M::kComplete, "no"},
      {"{yes,no}", "y", M::kIncomplete, "y"},
      {"*#", "123456", M::kComplete, "123456"},
      {"*3#", "123", M::kComplete, "123"},
      {"*3#", "1234", M::kError, "1234"},
      {";#", "#", M::kComplete, "#"},
      {"[+,-]#", "-5", M::kComplete, "-5"},
  };
  for (const Case& c : cases) {
    PictureValidator v(c.picture, false);
    // Copied because Picture applies the case rules to the string it is given.
    std::string text = c.text;
    EXPECT_EQ(v.Picture(text, false), c.match) << c.picture << " \"" << c.text << "\"";
    EXPECT_EQ(text, c.shown) << c.picture << " \"" << c.text << "\"";
  }
}

TEST(PictureValidator, AutoFillAppendsTheLiteralsThePictureDemandsNext) {
  PictureValidator v("##-##", true);
  std::string text = "12";
  // After "12" the picture allows only the dash, so it is added without being typed.
  EXPECT_TRUE(v.IsValidInput(text, false));
  EXPECT_EQ(text, "12-");
  text = "12";
  EXPECT_TRUE(v.IsValidInput(text, true));  // suppressed: Backspace must not refill
  EXPECT_EQ(text, "12");
}

TEST(PictureValidator, FinishedTextMustBeCompleteOrEmpty) {
  PictureValidator v("##-##", false);
  EXPECT_TRUE(v.Valid("12-34"));
  EXPECT_TRUE(v.Valid(""));
  // A partial text such as "12" may stand during typing, but a finished one must fill the picture
  // or be empty.
  EXPECT_FALSE(v.Valid("12-3"));
}

TEST(PictureValidator, BrokenPicturesAreSyntaxErrorsAndRefuseEverything) {
  // Each picture breaks a different rule: an unclosed or unopened bracket, a mismatched pair, an
  // escape with nothing after it, or a repeat with nothing to repeat. The fault is known right
  // after construction, and from then on no text is accepted.
  for (const char* picture : {"[#", "#]", "{#]", "#;", "*", "*3", "{*,#}"}) {
    PictureValidator v(picture, false);
    EXPECT_EQ(v.state(), Validator::State::kSyntax) << picture;
    EXPECT_FALSE(v.Valid("1")) << picture;
    EXPECT_NE(v.ErrorText().find("Error in picture format"), std::string::npos);
  }
}

TEST(PictureValidator, HugeRepeatCountsOfEmptyMatchesDoNotExhaustTheStack) {
  // The optional part matches nothing 60000 times before # takes the "1". Nesting one call per
  // repeat would go 60000 levels deep.
  PictureValidator v("*60000[a]#", false);
  EXPECT_TRUE(v.Valid("1"));
}

TEST(StringLookupValidator, AcceptsOnlyListedTexts) {
  StringLookupValidator v({"yes", "no"});
  EXPECT_TRUE(v.Valid("yes"));
  // The comparison is case-sensitive.
  EXPECT_FALSE(v.Valid("Yes"));
  EXPECT_EQ(v.ErrorText(), "Input not in valid-list");
}

}  // namespace
}  // namespace ui
