// The buffer that holds the text of an editor (editor.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The text of an editor: bytes with a gap at the place of the last edit, so that typing at one
// place moves nothing but the bytes typed. Positions are offsets into the text (the gap is not
// counted); 0 <= position <= size().
class GapBuffer {
 public:
  std::size_t size() const { return data_.size() - GapLength(); }
  // REQUIRES: p < size().
  char operator[](std::size_t p) const {
    return p < gap_start_ ? data_[p] : data_[p + GapLength()];
  }
  // The bytes of [from, to), clamped to the text.
  std::string Substr(std::size_t from, std::size_t to) const;
  std::string Text() const { return Substr(0, size()); }
  // Replaces [from, to) by text (both clamped to the text) and leaves the gap after it.
  void Replace(std::size_t from, std::size_t to, std::string_view text);
  // The text before the gap and after it; together they are the whole text.
  std::string_view BeforeGap() const { return {data_.data(), gap_start_}; }
  std::string_view AfterGap() const { return {data_.data() + gap_end_, data_.size() - gap_end_}; }

 private:
  std::size_t GapLength() const { return gap_end_ - gap_start_; }
  void MoveGap(std::size_t p);

  // data_[0, gap_start_) is the text before the gap, data_[gap_end_, size) the text after it.
  std::vector<char> data_;
  std::size_t gap_start_ = 0;
  std::size_t gap_end_ = 0;
};

}  // namespace ui
