// Whether a text field, read as a get gives it and folded, holds a given folded text: the test
// the title search makes on every row it scans.
//
// Most rows of a scan hold no hit, and converting every title from UTF-8 costs more than SQLite
// needs to step over the row. So the matcher first looks at the bytes the database holds: a
// title can only hold the text if it holds, in UTF-8, one of the spellings of a piece of it (two
// neighbouring characters, or the one character of a one-character text: each of the characters
// that fold to it). Only a title it cannot rule out is converted, folded and searched. Which piece
// it looks for is chosen on the first rows it is given: the one the fewest of them hold. The
// answer is always the full test's; the pieces only save work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/title_index.h"

namespace tables {

class TextMatcher {
 public:
  // `folded` is code page 866, folded by `fold`; an empty text is held by every text.
  TextMatcher(const FoldMap& fold, std::string folded);

  // Whether `text` (code page 866, as got) holds the folded text once folded.
  bool HoldsConverted(std::string_view text);
  // Whether the text a field of `width` characters holds as UTF-8 `stored` (as the database
  // holds it) holds the folded text once converted, cut and folded.
  bool HoldsStored(std::string_view stored, std::size_t width);

  // Whether a text held as `stored` may hold the folded text: false only when it surely does not.
  // Before the matcher has chosen its piece (or when it found none worth looking for), true.
  bool MayHoldStored(std::string_view stored, std::size_t width) const {
    (void)width;
    return !filtering_ || MayHold(stored);
  }
  // Whether MayHoldStored rules anything out.
  bool filtering() const { return filtering_; }
  const std::string& folded() const { return folded_; }

 private:
  // How many rows the choice of the piece is made on.
  static constexpr int kSampleRows = 512;

  // The UTF-8 of one character, as a read would find it.
  struct Spelling {
    std::uint8_t bytes[3] = {};
    std::uint8_t length = 0;
  };

  // The spellings of the characters that fold to code page 866 byte `f`; none when some cannot
  // be listed (f is '?', which every character code page 866 lacks becomes).
  std::vector<Spelling> Spellings(std::uint8_t f) const;
  // Looks for these spellings from now on (`second` empty for a one-character text).
  void UseFirst(std::vector<Spelling> first, std::vector<Spelling> second);
  void Choose();
  // Whether `stored` holds a spelling of the piece. REQUIRES: filtering_.
  bool MayHold(std::string_view stored) const;
  // Whether a spelling of the piece's first character ends at data[at], and one of its second
  // follows.
  bool SpelledAt(const char* data, std::size_t size, std::size_t at) const;

  FoldMap fold_;
  std::string folded_;
  std::string converted_;  // room for one conversion
  // The piece looked for: spellings of its first character, and of its second (none for a
  // one-character text), and the last bytes of the first ones. No piece: every text is
  // converted.
  bool filtering_ = false;
  std::vector<Spelling> first_;
  std::vector<Spelling> second_;
  std::array<bool, 256> last_bytes_{};
  // The last bytes compared sixteen places at a time (vectors_): those of the first spellings,
  // and those of the second ones by their length, which is how far they end after the first.
  static constexpr std::size_t kMaxDistance = 3;
  bool vectors_ = false;
  std::array<std::uint8_t, 4> first_last_{};
  std::array<std::uint8_t, 4> second_last_[kMaxDistance + 1] = {};
  bool has_distance_[kMaxDistance + 1] = {};
  // The sample: for each start of a two-character piece, how many rows held it.
  int sampled_ = 0;
  std::vector<int> held_;
  bool chosen_ = false;
};

}  // namespace tables
