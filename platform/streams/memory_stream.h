// A stream over bytes in memory.
//
// Three ways to make one: empty and growable for writing (MemoryStream()), over an owned copy of
// some bytes that may be read, overwritten and extended (MemoryStream(std::string)), or over
// borrowed bytes for reading only (MemoryStream(Borrowed{view})); borrowed bytes must outlive the
// stream, and a write to them fails with InvalidArgument. Writing at a position before the end
// overwrites, at the end it appends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/streams/stream.h"

namespace streams {

// Marks bytes that a MemoryStream reads without copying.
struct Borrowed {
  std::string_view bytes;
};

class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string bytes) : owned_(std::move(bytes)) {}
  explicit MemoryStream(Borrowed borrowed) : borrowed_(borrowed.bytes), is_borrowed_(true) {}

  // All bytes of the stream, valid until the next write.
  std::string_view data() const { return is_borrowed_ ? borrowed_ : std::string_view(owned_); }
  // Moves the owned bytes out (a copy for borrowed ones); the stream is empty afterwards.
  std::string TakeData();

 protected:
  std::size_t DoRead(void* out, std::size_t n) override;
  void DoWrite(const void* data, std::size_t n) override;
  void DoSeek(std::uint64_t position) override { position_ = static_cast<std::size_t>(position); }
  std::uint64_t DoPosition() const override { return position_; }
  std::uint64_t DoSize() const override { return data().size(); }

 private:
  std::string owned_;
  std::string_view borrowed_;
  bool is_borrowed_ = false;
  std::size_t position_ = 0;
};

}  // namespace streams
