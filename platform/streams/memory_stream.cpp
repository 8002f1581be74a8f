/*
 * Reads and writes at one position in either an owned string or a borrowed view, with data()
 * choosing between them.
 */
#include "platform/streams/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace streams {

// The stream ends up owned and empty with its position at 0, so it can be written even if it was
// over borrowed bytes.
std::string MemoryStream::TakeData() {
  std::string bytes = is_borrowed_ ? std::string(borrowed_) : std::move(owned_);
  owned_.clear();
  borrowed_ = {};
  is_borrowed_ = false;
  position_ = 0;
  return bytes;
}

std::size_t MemoryStream::DoRead(void* out, std::size_t n) {
  const std::string_view bytes = data();
  const std::size_t available = position_ < bytes.size() ? bytes.size() - position_ : 0;
  const std::size_t count = std::min(n, available);
  if (count > 0) std::memcpy(out, bytes.data() + position_, count);
  position_ += count;
  return count;
}

void MemoryStream::DoWrite(const void* data, std::size_t n) {
  if (is_borrowed_) {
    SetError(Status::InvalidArgument("a stream over borrowed bytes is read-only"));
    return;
  }
  const char* bytes = static_cast<const char*>(data);
  // Writing 5 bytes at position 8 of 10 replaces the last 2 and extends the string to 13.
  const std::size_t overlap = std::min(n, owned_.size() - position_);
  owned_.replace(position_, overlap, bytes, n);
  position_ += n;
}

}  // namespace streams
