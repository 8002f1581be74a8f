#include "platform/ui/gap_buffer.h"

#include <algorithm>
#include <cstring>

namespace ui {

std::string GapBuffer::Substr(std::size_t from, std::size_t to) const {
  to = std::min(to, size());
  from = std::min(from, to);
  std::string out;
  out.reserve(to - from);
  if (from < gap_start_) {
    out.append(data_.data() + from, std::min(to, gap_start_) - from);
  }
  if (to > gap_start_) {
    const std::size_t a = std::max(from, gap_start_) + GapLength();
    out.append(data_.data() + a, to + GapLength() - a);
  }
  return out;
}

void GapBuffer::MoveGap(std::size_t p) {
  if (p < gap_start_) {
    const std::size_t k = gap_start_ - p;
    std::memmove(data_.data() + gap_end_ - k, data_.data() + p, k);
    gap_start_ = p;
    gap_end_ -= k;
  } else if (p > gap_start_) {
    const std::size_t k = p - gap_start_;
    std::memmove(data_.data() + gap_start_, data_.data() + gap_end_, k);
    gap_start_ += k;
    gap_end_ += k;
  }
}

void GapBuffer::Replace(std::size_t from, std::size_t to, std::string_view text) {
  to = std::min(to, size());
  from = std::min(from, to);
  MoveGap(from);
  gap_end_ += to - from;  // the deleted bytes stood just after the gap
  if (GapLength() < text.size()) {
    // Room for this insertion and a good deal of typing after it.
    const std::size_t after = data_.size() - gap_end_;
    const std::size_t capacity =
        gap_start_ + text.size() + std::max<std::size_t>(size() / 2, 256) + after;
    std::vector<char> grown(capacity);
    // (An empty vector's data() may be null, which memcpy must not see even for 0 bytes.)
    if (gap_start_ > 0) std::memcpy(grown.data(), data_.data(), gap_start_);
    if (after > 0) std::memcpy(grown.data() + capacity - after, data_.data() + gap_end_, after);
    data_ = std::move(grown);
    gap_end_ = capacity - after;
  }
  if (!text.empty()) std::memcpy(data_.data() + gap_start_, text.data(), text.size());
  gap_start_ += text.size();
}

}  // namespace ui
