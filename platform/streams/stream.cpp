/*
 * Turns the raw DoRead, DoWrite and DoSeek of a stream into typed, little-endian values, strings,
 * shapes and whole objects. Reads end in ReadExact and writes in WriteBytes, and both do nothing
 * to the underlying data once the status has failed. Callers can therefore run through a series of
 * fields and test ok() at the end, since failed reads give zeros or empty strings. Objects travel
 * as a 16-bit type id followed by their own data, and the registry picks the loader that may call
 * back into ReadObject for nested objects.
 */
#include "platform/streams/stream.h"

#include <array>
#include <cstring>
#include <string>

namespace streams {

namespace {

std::string At(std::uint64_t position) { return " at offset " + std::to_string(position); }

}  // namespace

// Only the first failure is kept, because later ones are usually its consequences. Passing an ok
// status changes nothing, so it cannot clear a failure.
void Stream::SetError(Status error) {
  if (status_.ok() && !error.ok()) status_ = std::move(error);
}

std::uint64_t Stream::Remaining() const {
  const std::uint64_t size = Size();
  const std::uint64_t position = Position();
  // A position past the end gives 0; the plain subtraction would wrap to a huge unsigned count.
  return position < size ? size - position : 0;
}

void Stream::Seek(std::uint64_t position) {
  // The end itself is a valid target: with 100 bytes, 100 is accepted and 101 fails without
  // moving.
  if (position > Size()) {
    SetError(Status::InvalidArgument("seek to " + std::to_string(position) + " beyond the end (" +
                                     std::to_string(Size()) + " bytes)"));
    return;
  }
  DoSeek(position);
}

// Fills all `n` bytes or zeroes the whole buffer, so a partly read value never reaches the caller.
// `what` names the value in the error message.
bool Stream::ReadExact(void* out, std::size_t n, const char* what) {
  if (n == 0) return ok();
  if (!ok()) {
    std::memset(out, 0, n);
    return false;
  }
  const std::uint64_t start = Position();
  const std::size_t got = DoRead(out, n);
  if (got == n && ok()) return true;
  std::memset(out, 0, n);
  // If DoRead has already set an error, SetError keeps that one and this Truncated is dropped.
  SetError(Status::Truncated(std::string(what) + " of " + std::to_string(n) + " bytes" + At(start) +
                             ", " + std::to_string(got) + " left"));
  return false;
}

void Stream::ReadBytes(void* out, std::size_t n) { ReadExact(out, n, "data"); }

std::string Stream::ReadBytes(std::size_t n) {
  if (!ok()) return {};
  // Checked before the string is allocated, so a damaged length cannot demand memory for bytes the
  // stream does not hold.
  if (n > Remaining()) {
    SetError(Status::Truncated("data of " + std::to_string(n) + " bytes" + At(Position()) + ", " +
                               std::to_string(Remaining()) + " left"));
    return {};
  }
  std::string bytes(n, '\0');
  if (!ReadExact(bytes.data(), n, "data")) return {};
  return bytes;
}

void Stream::WriteBytes(const void* data, std::size_t n) {
  if (!ok() || n == 0) return;
  DoWrite(data, n);
}

std::uint8_t Stream::ReadU8() {
  std::uint8_t b = 0;
  ReadExact(&b, 1, "byte");
  return b;
}

std::uint16_t Stream::ReadU16() {
  std::array<std::uint8_t, 2> b{};
  ReadExact(b.data(), b.size(), "16-bit number");
  // The low byte comes first: 0x34 0x12 gives 0x1234.
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::int16_t Stream::ReadI16() { return static_cast<std::int16_t>(ReadU16()); }

std::uint32_t Stream::ReadU32() {
  std::array<std::uint8_t, 4> b{};
  ReadExact(b.data(), b.size(), "32-bit number");
  // Each byte is widened to unsigned before shifting; as a promoted int, a top byte of 0x80 or
  // more would run into the sign bit.
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

std::int32_t Stream::ReadI32() { return static_cast<std::int32_t>(ReadU32()); }

void Stream::WriteU8(std::uint8_t value) { WriteBytes(&value, 1); }

void Stream::WriteU16(std::uint16_t value) {
  const std::array<std::uint8_t, 2> b = {static_cast<std::uint8_t>(value),
                                         static_cast<std::uint8_t>(value >> 8)};
  WriteBytes(b.data(), b.size());
}

void Stream::WriteI16(std::int16_t value) { WriteU16(static_cast<std::uint16_t>(value)); }

void Stream::WriteU32(std::uint32_t value) {
  const std::array<std::uint8_t, 4> b = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  WriteBytes(b.data(), b.size());
}

void Stream::WriteI32(std::int32_t value) { WriteU32(static_cast<std::uint32_t>(value)); }

std::string Stream::ReadPString() {
  const std::uint8_t length = ReadU8();
  return ReadBytes(length);
}

void Stream::WritePString(std::string_view text) {
  // Tested before anything is written, because the length byte would wrap: 256 would be stored as
  // 0 and the text after it read as other data.
  if (text.size() > kMaxPStringLength) {
    SetError(
        Status::BadLength("text of " + std::to_string(text.size()) + " bytes is longer than 255"));
    return;
  }
  WriteU8(static_cast<std::uint8_t>(text.size()));
  WriteBytes(text);
}

std::string Stream::ReadLongString() {
  const std::uint16_t length = ReadU16();
  return ReadBytes(length);
}

void Stream::WriteLongString(std::string_view text) {
  if (text.size() > 0xFFFF) {
    SetError(Status::BadLength("text of " + std::to_string(text.size()) +
                               " bytes is longer than 65535"));
    return;
  }
  WriteU16(static_cast<std::uint16_t>(text.size()));
  WriteBytes(text);
}

CharSet Stream::ReadCharSet() {
  std::array<std::uint8_t, CharSet::kStoredSize> bytes{};
  ReadExact(bytes.data(), bytes.size(), "character set");
  return CharSet::FromBytes(bytes);
}

void Stream::WriteCharSet(const CharSet& set) {
  WriteBytes(set.bytes().data(), set.bytes().size());
}

Point Stream::ReadPoint() {
  Point point;
  // Separate statements fix the stored order, x before y, which WritePoint must match.
  point.x = ReadI16();
  point.y = ReadI16();
  return point;
}

void Stream::WritePoint(Point point) {
  WriteI16(static_cast<std::int16_t>(point.x));
  WriteI16(static_cast<std::int16_t>(point.y));
}

Rect Stream::ReadRect() {
  Rect rect;
  rect.a = ReadPoint();
  rect.b = ReadPoint();
  return rect;
}

void Stream::WriteRect(const Rect& rect) {
  WritePoint(rect.a);
  WritePoint(rect.b);
}

void Stream::WriteObject(const Streamable* object) {
  // Id 0 marks a null pointer, which is why a real object with that id is refused below:
  // ReadObject would return null and leave its data unread.
  if (object == nullptr) {
    WriteU16(0);
    return;
  }
  const std::uint16_t id = object->TypeId();
  if (id == 0) {
    SetError(Status::InvalidArgument("an object with type id 0 cannot be stored"));
    return;
  }
  WriteU16(id);
  object->Store(*this);
}

// Returns null both for a stored null and for a failure, so callers must look at ok() to tell them
// apart.
std::unique_ptr<Streamable> Stream::ReadObject() {
  const std::uint64_t start = Position();
  const std::uint16_t id = ReadU16();
  if (!ok() || id == 0) return nullptr;
  const TypeRegistry::Loader* loader = registry_->FindLoader(id);
  if (loader == nullptr) {
    SetError(
        Status::UnknownType("type id " + std::to_string(id) + At(start) + " is not registered"));
    return nullptr;
  }
  // depth_ counts the loaders now running on this stream. The limit stops damaged or endlessly
  // nested data from exhausting the call stack.
  if (depth_ >= kMaxObjectDepth) {
    SetError(Status::Corrupt("objects nested more than " + std::to_string(kMaxObjectDepth) +
                             " deep" + At(start)));
    return nullptr;
  }
  ++depth_;
  std::unique_ptr<Streamable> object = (*loader)(*this);
  --depth_;
  // An object whose loader hit a failure is destroyed here, as some of its fields may hold only
  // the zeros of failed reads.
  if (!ok()) return nullptr;
  // Without this, a loader that returns null would look like a stored null.
  if (object == nullptr) {
    SetError(Status::Corrupt("the loader of type id " + std::to_string(id) + At(start) +
                             " made no object"));
  }
  return object;
}

// Only records the error, and only if the stream was still ok.
void Stream::FailWrongType(std::uint16_t id) {
  SetError(Status::WrongType("an object of type id " + std::to_string(id) + " (" +
                             std::string(registry_->NameOf(id)) + ") is not of the kind needed"));
}

}  // namespace streams
