#include "tables/text_matcher.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/streams/cp866.h"
#include "tables/field_conversion.h"

namespace tables {
namespace {

constexpr std::uint8_t kUnknown = '?';

}  // namespace

TextMatcher::TextMatcher(const FoldMap& fold, std::string folded)
    : fold_(fold), folded_(std::move(folded)) {
  if (folded_.size() >= 2) held_.assign(folded_.size() - 1, 0);
}

std::vector<TextMatcher::Spelling> TextMatcher::Spellings(std::uint8_t f) const {
  std::vector<Spelling> spellings;
  if (f == kUnknown) return spellings;
  for (int b = 0; b < 256; ++b) {
    if (fold_[static_cast<std::size_t>(b)] != f) continue;
    // A read gives an ASCII byte for itself and every other byte for its character's UTF-8.
    const std::string cp866(1, static_cast<char>(b));
    const std::string utf8 = b < 0x80 ? cp866 : streams::Cp866ToUtf8(cp866);
    Spelling spelling;
    spelling.length = static_cast<std::uint8_t>(std::min<std::size_t>(utf8.size(), 3));
    for (std::size_t k = 0; k < spelling.length; ++k) {
      spelling.bytes[k] = static_cast<unsigned char>(utf8[k]);
    }
    spellings.push_back(spelling);
  }
  return spellings;
}

void TextMatcher::UseFirst(std::vector<Spelling> first, std::vector<Spelling> second) {
  first_ = std::move(first);
  second_ = std::move(second);
  filtering_ = !first_.empty() && (folded_.size() == 1 || !second_.empty());
  // The last bytes, at most four of each kind for comparing sixteen places at once: the first
  // spellings', and the second ones' by how far they end after the first. A place left over
  // repeats one in use, so that it finds nothing new.
  auto add = [](std::array<std::uint8_t, 4>& bytes, int& count, std::uint8_t b) {
    if (std::find(bytes.begin(), bytes.begin() + count, b) != bytes.begin() + count) return true;
    if (count == 4) return false;
    bytes[static_cast<std::size_t>(count++)] = b;
    return true;
  };
  vectors_ = true;
  int first_count = 0;
  int second_count[kMaxDistance + 1] = {};
  for (const Spelling& f : first_) {
    last_bytes_[f.bytes[f.length - 1]] = true;
    vectors_ = vectors_ && add(first_last_, first_count, f.bytes[f.length - 1]);
  }
  for (const Spelling& g : second_) {
    has_distance_[g.length] = true;
    vectors_ =
        vectors_ && add(second_last_[g.length], second_count[g.length], g.bytes[g.length - 1]);
  }
  for (int k = first_count; k < 4 && first_count > 0; ++k) {
    first_last_[static_cast<std::size_t>(k)] = first_last_[0];
  }
  for (std::size_t d = 1; d <= kMaxDistance; ++d) {
    for (int k = second_count[d]; k < 4 && second_count[d] > 0; ++k) {
      second_last_[d][static_cast<std::size_t>(k)] = second_last_[d][0];
    }
  }
  vectors_ = vectors_ && first_count > 0;
}

void TextMatcher::Choose() {
  if (folded_.size() == 1) {
    UseFirst(Spellings(static_cast<std::uint8_t>(folded_[0])), {});
    return;
  }
  // The piece the fewest sampled rows held, of those whose characters can all be listed; none
  // when even that one was in most rows (looking for it would cost more than it saves).
  int best = -1;
  for (std::size_t i = 0; i + 1 < folded_.size(); ++i) {
    if (static_cast<std::uint8_t>(folded_[i]) == kUnknown ||
        static_cast<std::uint8_t>(folded_[i + 1]) == kUnknown) {
      continue;
    }
    if (best < 0 || held_[i] < held_[static_cast<std::size_t>(best)]) best = static_cast<int>(i);
  }
  if (best < 0 || held_[static_cast<std::size_t>(best)] * 2 > sampled_) return;
  const auto piece = static_cast<std::size_t>(best);
  UseFirst(Spellings(static_cast<std::uint8_t>(folded_[piece])),
           Spellings(static_cast<std::uint8_t>(folded_[piece + 1])));
}

bool TextMatcher::SpelledAt(const char* data, std::size_t size, std::size_t at) const {
  // Every spelling of the first character that ends at `at`, then one of the second after it.
  for (const Spelling& first : first_) {
    const std::size_t length = first.length;
    if (at + 1 < length || first.bytes[length - 1] != static_cast<unsigned char>(data[at])) {
      continue;
    }
    const std::size_t start = at + 1 - length;
    bool same = true;
    for (std::size_t k = 0; k + 1 < length; ++k) {
      same = same && first.bytes[k] == static_cast<unsigned char>(data[start + k]);
    }
    if (!same) continue;
    if (second_.empty()) return true;
    for (const Spelling& second : second_) {
      if (size - (at + 1) < second.length) continue;
      bool follows = true;
      for (std::size_t k = 0; k < second.length; ++k) {
        follows = follows && second.bytes[k] == static_cast<unsigned char>(data[at + 1 + k]);
      }
      if (follows) return true;
    }
  }
  return false;
}

bool TextMatcher::MayHold(std::string_view stored) const {
  const char* const data = stored.data();
  const std::size_t size = stored.size();
  std::size_t at = 0;
#if defined(__SSE2__)
  // Sixteen places at a time: where the last byte of a first spelling stands and the last byte of
  // a second one stands `d` bytes further on. Every place found is checked in full by SpelledAt.
  if (vectors_ && size >= 16 + kMaxDistance) {
    auto splat = [](std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); };
    const __m128i f0 = splat(first_last_[0]), f1 = splat(first_last_[1]),
                  f2 = splat(first_last_[2]), f3 = splat(first_last_[3]);
    __m128i s[kMaxDistance + 1][4];
    for (std::size_t d = 1; d <= kMaxDistance; ++d) {
      for (std::size_t k = 0; k < 4; ++k) s[d][k] = splat(second_last_[d][k]);
    }
    auto any_of = [](__m128i block, const __m128i(&want)[4]) {
      return _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(block, want[0]), _mm_cmpeq_epi8(block, want[1])),
          _mm_or_si128(_mm_cmpeq_epi8(block, want[2]), _mm_cmpeq_epi8(block, want[3])));
    };
    const std::size_t limit = size - kMaxDistance;  // the loads at base + d stay inside
    for (std::size_t next = 0; next < limit;) {
      const std::size_t base = next + 16 <= limit ? next : limit - 16;  // the last block overlaps
      auto load = [&](std::size_t d) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + d));
      };
      const __m128i b0 = load(0);
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b0, f0), _mm_cmpeq_epi8(b0, f1)),
                                 _mm_or_si128(_mm_cmpeq_epi8(b0, f2), _mm_cmpeq_epi8(b0, f3)));
      if (!second_.empty()) {
        __m128i follows = _mm_setzero_si128();
        for (std::size_t d = 1; d <= kMaxDistance; ++d) {
          if (has_distance_[d]) follows = _mm_or_si128(follows, any_of(load(d), s[d]));
        }
        hit = _mm_and_si128(hit, follows);
      }
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      mask &= ~((1u << (next - base)) - 1);  // places an earlier block saw
      for (; mask != 0; mask &= mask - 1) {
        if (SpelledAt(data, size, base + static_cast<std::size_t>(__builtin_ctz(mask)))) {
          return true;
        }
      }
      next = base + 16;
    }
    at = limit;
  }
#endif
  for (; at < size; ++at) {
    if (last_bytes_[static_cast<unsigned char>(data[at])] && SpelledAt(data, size, at)) {
      return true;
    }
  }
  return false;
}

bool TextMatcher::HoldsConverted(std::string_view text) {
  converted_.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    converted_[i] = static_cast<char>(fold_[static_cast<unsigned char>(text[i])]);
  }
  return converted_.find(folded_) != std::string::npos;
}

bool TextMatcher::HoldsStored(std::string_view stored, std::size_t width) {
  if (folded_.empty()) return true;
  if (filtering_ && !MayHold(stored)) return false;
  Utf8ToCp866CutMapped(stored, width, fold_.data(), &converted_);
  const bool holds = converted_.find(folded_) != std::string::npos;
  if (sampled_ < kSampleRows) {
    ++sampled_;
    for (std::size_t i = 0; i < held_.size(); ++i) {
      if (converted_.find(folded_.data() + i, 0, 2) != std::string::npos) ++held_[i];
    }
    if (!chosen_ && (sampled_ == kSampleRows || held_.empty())) {
      chosen_ = true;
      Choose();
    }
  }
  return holds;
}

}  // namespace tables
