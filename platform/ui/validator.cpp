/*
 * Judges text while it is typed and again when it is finished, and carries the rules to and from a
 * stream. The filter and range checks share a character set, and the range check then reads the
 * number. The picture check runs a backtracking matcher over the text and copies the corrected
 * text back, while the lookup check scans a list. A derived Store writes its base's part first,
 * and Load reads the fields in the same order, so the two must change together. The syntax state
 * of a picture is not stored but worked out again on loading.
 */
#include "platform/ui/validator.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>

#include "platform/streams/stream.h"

namespace ui {

namespace {

// Letters of code page 866: Latin and Cyrillic (including Ё ё).
bool IsLetter(std::uint8_t c) {
  // The bytes 0x80-0xAF and 0xE0-0xF1 hold the Cyrillic letters; those between them, 0xB0-0xDF,
  // are box-drawing characters and do not count.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) ||
         (c >= 0xE0 && c <= 0xF1);
}

// Lower-case Cyrillic lies in two blocks at different distances from the capitals, so each needs
// its own shift: 0xA0 becomes 0x80, but 0xE0 becomes 0x90. A byte that is not a lower-case letter
// comes back unchanged.
std::uint8_t ToUpper(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c >= 0xA0 && c <= 0xAF) return static_cast<std::uint8_t>(c - 0xA0 + 0x80);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<std::uint8_t>(c - 0xE0 + 0x90);
  if (c == 0xF1) return 0xF0;
  return c;
}

// True for an empty text, so a filter by itself does not demand input.
bool AllIn(std::string_view text, const streams::CharSet& set) {
  return std::all_of(text.begin(), text.end(),
                     [&](char c) { return set.Has(static_cast<std::uint8_t>(c)); });
}

}  // namespace

// --- Validator -------------------------------------------------------------------------------

bool Validator::IsValidInput(std::string&, bool) { return true; }

bool Validator::IsValid(std::string_view) const { return true; }

std::size_t Validator::Transfer(std::string&, std::span<std::uint8_t>, TransferMode) { return 0; }

void Validator::Store(streams::Stream& stream) const { stream.WriteU16(options_); }

void Validator::LoadBase(streams::Stream& stream) { options_ = stream.ReadU16(); }

// --- FilterValidator -------------------------------------------------------------------------

bool FilterValidator::IsValidInput(std::string& text, bool) { return AllIn(text, valid_chars_); }

bool FilterValidator::IsValid(std::string_view text) const { return AllIn(text, valid_chars_); }

std::string FilterValidator::ErrorText() const { return "Invalid character in input"; }

void FilterValidator::Store(streams::Stream& stream) const {
  Validator::Store(stream);
  stream.WriteCharSet(valid_chars_);
}

// Shared with RangeValidator::Load, whose data starts with the same two fields.
void FilterValidator::LoadFilter(streams::Stream& stream) {
  LoadBase(stream);
  valid_chars_ = stream.ReadCharSet();
}

std::unique_ptr<FilterValidator> FilterValidator::Load(streams::Stream& stream) {
  // std::make_unique cannot reach the protected constructor, hence the plain new.
  std::unique_ptr<FilterValidator> v(new FilterValidator());
  v->LoadFilter(stream);
  return v;
}

// --- RangeValidator --------------------------------------------------------------------------

streams::CharSet RangeValidator::CharsFor(std::int32_t min) {
  // The set depends on min alone, so a range of -5 to -1 still lets '+' be typed; IsValid then
  // rejects the value.
  return streams::CharSet::Of(min < 0 ? "+-0123456789" : "+0123456789");
}

RangeValidator::RangeValidator(std::int32_t min, std::int32_t max)
    : FilterValidator(CharsFor(min)), min_(min), max_(max) {}

// Stricter than the inherited IsValidInput, which looks at characters alone and so lets an
// unfinished "-" stand while typing in a range that allows it.
bool RangeValidator::IsValid(std::string_view text) const {
  if (!FilterValidator::IsValid(text)) return false;
  // One optional sign and at least one digit; "1+2" or "+" are not numbers, whatever a lenient
  // scanner would make of them.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Catches the empty text as well as a lone sign.
  if (digits.empty()) return false;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value is at most 2^32 before the next multiplication and the
    // 64-bit arithmetic cannot overflow, however long the text is.
    if (value > (std::int64_t{1} << 32)) return false;  // far beyond any 32-bit range
  }
  // The sign comes last, so the loop works on the magnitude: "-12" gives 12, then -12.
  if (negative) value = -value;
  return value >= min_ && value <= max_;
}

std::string RangeValidator::ErrorText() const {
  // Two numbers of 11 characters make the longest message, 49 characters plus the final zero.
  char text[64];
  std::snprintf(text, sizeof text, "Value not in the range %ld to %ld", static_cast<long>(min_),
                static_cast<long>(max_));
  return text;
}

// The record holds four bytes, lowest first, in two's complement: 1000 is E8 03 00 00 and -1 is FF
// FF FF FF.
std::size_t RangeValidator::Transfer(std::string& text, std::span<std::uint8_t> record,
                                     TransferMode mode) {
  if ((options() & kVoTransfer) == 0) return 0;
  constexpr std::size_t kSize = 4;
  // With a record shorter than four bytes neither the text nor the record is touched, yet the size
  // is still returned.
  if (mode == TransferMode::kDataSize || record.size() < kSize) return kSize;
  if (mode == TransferMode::kGetData) {
    // Remains 0 when the text holds no number, because std::from_chars leaves it unchanged on
    // failure.
    long value = 0;
    // std::from_chars does not accept a leading '+', so it is stepped over; a '-' it reads itself.
    std::from_chars(text.data() + (!text.empty() && text[0] == '+'), text.data() + text.size(),
                    value);
    auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    for (std::size_t i = 0; i < kSize; ++i) record[i] = static_cast<std::uint8_t>(v >> (8 * i));
  } else {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < kSize; ++i) v |= std::uint32_t{record[i]} << (8 * i);
    text = std::to_string(static_cast<std::int32_t>(v));
  }
  return kSize;
}

void RangeValidator::Store(streams::Stream& stream) const {
  FilterValidator::Store(stream);
  stream.WriteI32(min_);
  stream.WriteI32(max_);
}

std::unique_ptr<RangeValidator> RangeValidator::Load(streams::Stream& stream) {
  std::unique_ptr<RangeValidator> v(new RangeValidator());
  // The stored character set is used as read, not rebuilt from min_.
  v->LoadFilter(stream);
  v->min_ = stream.ReadI32();
  v->max_ = stream.ReadI32();
  return v;
}

// --- PictureValidator ------------------------------------------------------------------------

namespace {

// Counts above the longest text an input line holds cannot change a match; the cap keeps a
// damaged picture such as "*60000[a]" from recursing sixty thousand levels deep.
constexpr int kMaxRepeat = 256;

// Matches a text against a picture by trying every way through it (pictures and texts are
// short). Each element calls its continuation with the text position after it; a continuation
// returns true to stop the search once the whole text matched the whole picture.
class PictureMatcher {
 public:
  using Cont = std::function<bool(std::size_t)>;

  // Keeps views of both strings, so they must outlive the matcher.
  PictureMatcher(std::string_view picture, std::string_view text) : pic_(picture), text_(text) {}

  // Runs the search. Afterwards complete() tells whether some way matched all of both;
  // otherwise prefix() whether the text is a valid beginning.
  void Run() {
    out_.clear();
    // The last continuation refuses a way that leaves text over, which sends the search back to
    // try another. out_ has to be copied here, because Char takes its characters off again as the
    // calls return.
    Alternatives(0, pic_.size(), 0, [this](std::size_t k) {
      if (k != text_.size()) return false;
      complete_ = true;
      result_ = out_;
      return true;
    });
  }

  // May be true together with prefix(), and then counts for more: "1" against "#[/]" first runs
  // out of text at '/', then matches with the optional part left out.
  bool complete() const { return complete_; }
  bool prefix() const { return prefix_; }
  // The text with the picture's case rules applied along the successful way.
  const std::string& result() const { return complete_ ? result_ : prefix_result_; }
  // A literal character the picture demands right after the text, or -1.
  int fill_char() const { return fill_char_; }

 private:
  // The position just past the bracket that closes the one at `open`.
  std::size_t Closing(std::size_t open) const {
    // One depth serves both kinds of bracket, since CheckSyntax refuses mismatched pairs. The
    // character after ';' is skipped, so "[;]]" closes at its last byte.
    int depth = 0;
    for (std::size_t i = open; i < pic_.size(); ++i) {
      char c = pic_[i];
      if (c == ';') {
        ++i;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) return i + 1;
      }
    }
    return pic_.size();
  }

  // The position after the element starting at i.
  std::size_t ElementEnd(std::size_t i) const {
    if (i >= pic_.size()) return i;
    char c = pic_[i];
    if (c == '[' || c == '{') return Closing(i);
    if (c == ';') return std::min(i + 2, pic_.size());
    // A repetition includes what it repeats: in "*3[ab]#" the element at 0 ends at 6, where '#'
    // stands.
    if (c == '*') {
      std::size_t j = i + 1;
      while (j < pic_.size() && pic_[j] >= '0' && pic_[j] <= '9') ++j;
      return ElementEnd(j);
    }
    return i + 1;
  }

  // pic_[b, e) holds alternatives separated by top-level commas.
  bool Alternatives(std::size_t b, std::size_t e, std::size_t k, const Cont& cont) {
    std::size_t start = b;
    // i goes up to e itself so that the last alternative is tried too, even an empty one: "a,"
    // offers "a" and then nothing. ElementEnd jumps over brackets and escapes, so their commas do
    // not split here.
    for (std::size_t i = b; i <= e;) {
      if (i == e || pic_[i] == ',') {
        if (Sequence(start, i, k, cont)) return true;
        start = i + 1;
        ++i;
      } else {
        i = ElementEnd(i);
      }
    }
    return false;
  }

  // The rest of the sequence runs inside the element's continuation, so a failure further on makes
  // this element try its next way. The lambda refers to this frame, which works because it is
  // called before the frame ends.
  bool Sequence(std::size_t i, std::size_t e, std::size_t k, const Cont& cont) {
    if (i >= e) return cont(k);
    std::size_t next = std::min(ElementEnd(i), e);
    return Element(i, k, [&](std::size_t k2) { return Sequence(next, e, k2, cont); });
  }

  bool Element(std::size_t i, std::size_t k, const Cont& cont) {
    char c = pic_[i];
    if (c == '[') {
      std::size_t end = Closing(i);
      // The content is tried before the way that leaves it out; end - 1 is the closing bracket.
      if (Alternatives(i + 1, end - 1, k, cont)) return true;
      return cont(k);
    }
    if (c == '{') {
      std::size_t end = Closing(i);
      return Alternatives(i + 1, end - 1, k, cont);
    }
    if (c == '*') {
      std::size_t j = i + 1;
      // -1 means no count was given. It must differ from 0, as "*0#" matches nothing and moves on
      // while "*#" repeats freely.
      int count = -1;
      while (j < pic_.size() && pic_[j] >= '0' && pic_[j] <= '9') {
        // Capped at each digit, so a long count cannot overflow: "*60000" goes 6, 60, 256, 256,
        // 256.
        count = std::min((count < 0 ? 0 : count) * 10 + (pic_[j] - '0'), kMaxRepeat);
        ++j;
      }
      if (j >= pic_.size()) return cont(k);
      return count < 0 ? Star(j, k, cont) : Repeat(j, count, k, cont);
    }
    if (c == ';') {
      if (i + 1 >= pic_.size()) return cont(k);
      return Char(static_cast<std::uint8_t>(pic_[i + 1]), true, k, cont);
    }
    return Char(static_cast<std::uint8_t>(c), false, k, cont);
  }

  bool Repeat(std::size_t elem, int count, std::size_t k, const Cont& cont) {
    if (count == 0) return cont(k);
    return Element(elem, k, [&](std::size_t k2) { return Repeat(elem, count - 1, k2, cont); });
  }

  // Greedy: as many repetitions as match, then fewer.
  bool Star(std::size_t elem, std::size_t k, const Cont& cont) {
    // A repetition that used up no text is refused; without this "*[a]" would repeat an empty
    // match forever.
    if (Element(elem, k, [&](std::size_t k2) { return k2 > k && Star(elem, k2, cont); })) {
      return true;
    }
    return cont(k);
  }

  bool Char(std::uint8_t p, bool escaped, std::size_t k, const Cont& cont) {
    bool literal = escaped || (p != '#' && p != '?' && p != '&' && p != '@' && p != '!');
    // The text ended where the picture wants more, so it is a valid beginning. The first way to
    // get here sets the prefix result and the fill character, and later ones leave them alone.
    // Returning false lets the search go on to a complete match.
    if (k >= text_.size()) {
      if (!prefix_) {
        prefix_ = true;
        prefix_result_ = out_;
        fill_char_ = literal ? p : -1;
      }
      return false;
    }
    auto t = static_cast<std::uint8_t>(text_[k]);
    std::uint8_t shown = t;
    if (literal) {
      if (ToUpper(t) != ToUpper(p)) return false;
      shown = p;
    } else if (p == '#') {
      if (t < '0' || t > '9') return false;
    } else if (p == '?') {
      if (!IsLetter(t)) return false;
    } else if (p == '&') {
      if (!IsLetter(t)) return false;
      shown = ToUpper(t);
    } else if (p == '!') {
      shown = ToUpper(t);
    }
    // One character is added per text character used, so out_ stays as long as the matched part.
    // It comes off after the continuation, leaving out_ correct for the next way.
    out_.push_back(static_cast<char>(shown));
    bool done = cont(k + 1);
    out_.pop_back();
    return done;
  }

  std::string_view pic_;
  std::string_view text_;
  std::string out_;
  bool complete_ = false;
  std::string result_;
  bool prefix_ = false;
  std::string prefix_result_;
  int fill_char_ = -1;
};

}  // namespace

PictureValidator::PictureValidator(std::string_view picture, bool auto_fill) : picture_(picture) {
  if (auto_fill) SetOptions(kVoFill);
  CheckSyntax();
}

// brackets holds the closers still awaited, innermost last: "[{]}" fails at ']' because '}' is
// due.
void PictureValidator::CheckSyntax() {
  std::string brackets;
  for (std::size_t i = 0; i < picture_.size(); ++i) {
    char c = picture_[i];
    if (c == ';') {
      if (i + 1 >= picture_.size()) return SetSyntaxError();
      ++i;
    } else if (c == '*') {
      std::size_t j = i + 1;
      while (j < picture_.size() && picture_[j] >= '0' && picture_[j] <= '9') ++j;
      // A '*' needs something to repeat, so "*3" and "[*]" are errors.
      if (j >= picture_.size() || picture_[j] == ',' || picture_[j] == ']' || picture_[j] == '}') {
        return SetSyntaxError();
      }
    } else if (c == '[' || c == '{') {
      brackets.push_back(c == '[' ? ']' : '}');
    } else if (c == ']' || c == '}') {
      if (brackets.empty() || brackets.back() != c) return SetSyntaxError();
      brackets.pop_back();
    }
  }
  if (!brackets.empty()) SetSyntaxError();
}

PictureValidator::Match PictureValidator::Picture(std::string& text, bool fill) const {
  // Comes before the test for empty text, so a broken picture refuses that too.
  if (state() != State::kOk) return Match::kError;
  if (text.empty()) return Match::kEmpty;
  // Each round may append one literal; a picture cannot demand more than its own length.
  for (std::size_t round = 0; round <= picture_.size() + 1; ++round) {
    // With fill, "12" against "##/##" gains '/' in the first round. In the second the picture
    // wants '#', which is no literal, so "12/" is returned as incomplete.
    PictureMatcher m(picture_, text);
    m.Run();
    if (m.complete()) {
      text = m.result();
      return Match::kComplete;
    }
    if (!m.prefix()) return Match::kError;
    // The prefix result is as long as the text, so this changes letter case and nothing else.
    text.replace(0, m.result().size(), m.result());
    if (!fill || m.fill_char() < 0 || text.size() >= 255) return Match::kIncomplete;
    text.push_back(static_cast<char>(m.fill_char()));
  }
  return Match::kIncomplete;
}

bool PictureValidator::IsValidInput(std::string& text, bool suppress_fill) {
  // suppress_fill stops the appending; the case rules are still applied to the text.
  bool fill = (options() & kVoFill) != 0 && !suppress_fill;
  return Picture(text, fill) != Match::kError;
}

bool PictureValidator::IsValid(std::string_view text) const {
  // Picture writes to its argument, so it gets a copy and the corrections are dropped.
  std::string copy(text);
  Match m = Picture(copy, false);
  // An incomplete text may stand during typing but not here, while an empty one passes.
  return m == Match::kComplete || m == Match::kEmpty;
}

std::string PictureValidator::ErrorText() const {
  if (state() == State::kSyntax) return "Error in picture format:\n " + picture_;
  return "Input does not conform to picture:\n " + picture_;
}

void PictureValidator::Store(streams::Stream& stream) const {
  Validator::Store(stream);
  stream.WritePString(picture_);
}

std::unique_ptr<PictureValidator> PictureValidator::Load(streams::Stream& stream) {
  std::unique_ptr<PictureValidator> v(new PictureValidator());
  v->LoadBase(stream);
  v->picture_ = stream.ReadPString();
  v->CheckSyntax();
  return v;
}

// --- StringLookupValidator -------------------------------------------------------------------

StringLookupValidator::StringLookupValidator(const std::vector<std::string>& strings)
    : strings_(std::make_unique<streams::StringCollection>()) {
  for (const std::string& s : strings) (void)strings_->Insert(std::string(s));
}

// A null list becomes an empty one, so IsValid and Store can use strings_ without a test. An empty
// list accepts no text.
StringLookupValidator::StringLookupValidator(std::unique_ptr<streams::StringCollection> strings)
    : strings_(strings ? std::move(strings) : std::make_unique<streams::StringCollection>()) {}

bool StringLookupValidator::IsValid(std::string_view text) const {
  // A loaded list may come from a careless writer, unsorted: look at every item.
  for (const std::string& s : strings_->items()) {
    if (s == text) return true;
  }
  return false;
}

std::string StringLookupValidator::ErrorText() const { return "Input not in valid-list"; }

void StringLookupValidator::Store(streams::Stream& stream) const {
  Validator::Store(stream);
  stream.WriteObject(strings_.get());
}

std::unique_ptr<StringLookupValidator> StringLookupValidator::Load(streams::Stream& stream) {
  // Read in a statement of its own because it precedes the list in the stream, while the list is
  // needed to construct the object.
  std::uint16_t options = stream.ReadU16();
  auto v =
      std::make_unique<StringLookupValidator>(stream.ReadObjectAs<streams::StringCollection>());
  v->SetOptions(options);
  return v;
}

}  // namespace ui
