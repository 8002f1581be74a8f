// A byte stream with little-endian primitives, stored object records and a sticky status.
//
// Stream is the base of MemoryStream and FileStream. Every read is bounds-checked: a read that
// would pass the end of the data, and every read after a failure, yields zeros (empty strings,
// null objects) and leaves the first failure in status(), which stays until ClearError(). Writes
// after a failure do nothing. So a loader may read all its fields and test status() once at the
// end. Objects are written as records (16-bit type id, then the fields) and read back through a
// TypeRegistry; an id the registry lacks gives no object and an UnknownType status. Nested object
// records are limited to kMaxObjectDepth levels, so damaged bytes cannot exhaust the stack.
//
// Loading context: a group that loads its subviews has to resolve references among them after
// the last one is read. The stream carries one untyped pointer for that, user_context(), which a
// loader may set for the loaders it calls (ScopedUserContext restores the outer value). The
// stream never looks at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams/char_set.h"
#include "platform/streams/status.h"
#include "platform/streams/streamable.h"
#include "platform/streams/type_registry.h"

namespace streams {

// A point as stored: X then Y, 16 bits signed each.
struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// A rectangle as stored: A.X, A.Y, B.X, B.Y, 16 bits signed each.
struct Rect {
  Point a;
  Point b;
  bool operator==(const Rect&) const = default;
};

class Stream {
 public:
  static constexpr int kMaxObjectDepth = 64;
  static constexpr std::size_t kMaxPStringLength = 255;

  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream() = default;

  // --- status ---

  const Status& status() const { return status_; }
  bool ok() const { return status_.ok(); }
  // Records `error` unless the stream has failed already: the first failure is the one reported.
  // An ok `error` is ignored.
  void SetError(Status error);
  // Forgets the failure, e.g. to go on after an unknown type in a file of independent records.
  void ClearError() { status_ = Status::Ok(); }

  // --- position ---

  std::uint64_t Position() const { return DoPosition(); }
  std::uint64_t Size() const { return DoSize(); }
  // Bytes from the position to the end (0 when the position is at or beyond the end).
  std::uint64_t Remaining() const;
  // Moves to `position`, which may be at most Size(); beyond it, InvalidArgument. Seeking works
  // after a failure too (the status stays), so a caller can still inspect other places.
  void Seek(std::uint64_t position);

  // --- raw bytes ---

  // Reads n bytes into out. On failure all n bytes of out are zero.
  void ReadBytes(void* out, std::size_t n);
  // Reads n bytes; on failure an empty string. n is checked against Remaining() first, so a
  // damaged length never allocates more than the data holds.
  std::string ReadBytes(std::size_t n);
  void WriteBytes(const void* data, std::size_t n);
  void WriteBytes(std::string_view bytes) { WriteBytes(bytes.data(), bytes.size()); }

  // --- little-endian integers ---

  std::uint8_t ReadU8();
  std::uint16_t ReadU16();
  std::int16_t ReadI16();
  std::uint32_t ReadU32();
  std::int32_t ReadI32();
  void WriteU8(std::uint8_t value);
  void WriteU16(std::uint16_t value);
  void WriteI16(std::int16_t value);
  void WriteU32(std::uint32_t value);
  void WriteI32(std::int32_t value);

  // --- texts and small records ---

  // A length byte, then that many bytes, code page 866 as is. An absent string reads as empty.
  std::string ReadPString();
  // Fails with BadLength (writing nothing) for a text longer than 255 bytes: cutting it would
  // store something else than the caller holds.
  void WritePString(std::string_view text);
  // A 16-bit length, then that many bytes (the items of the char-pointer string collection).
  std::string ReadLongString();
  void WriteLongString(std::string_view text);

  CharSet ReadCharSet();
  void WriteCharSet(const CharSet& set);
  Point ReadPoint();
  void WritePoint(Point point);
  Rect ReadRect();
  void WriteRect(const Rect& rect);

  // --- objects ---

  // Writes the record of `object`: its type id and its fields; a null object is type id 0 alone.
  void WriteObject(const Streamable* object);
  void WriteObject(const Streamable& object) { WriteObject(&object); }

  // Reads one record. Returns nullptr for type id 0 (status stays ok) and on failure: an id the
  // registry lacks (UnknownType), a loader that failed, records nested too deeply (Corrupt).
  // A partially loaded object is never returned.
  std::unique_ptr<Streamable> ReadObject();

  // ReadObject for a caller that needs a T: an object of another type is discarded and the
  // stream fails with WrongType. Type id 0 gives nullptr with the status ok.
  template <typename T>
  std::unique_ptr<T> ReadObjectAs() {
    std::unique_ptr<Streamable> object = ReadObject();
    if (!object) return nullptr;
    T* typed = dynamic_cast<T*>(object.get());
    if (typed == nullptr) {
      FailWrongType(object->TypeId());
      return nullptr;
    }
    object.release();
    return std::unique_ptr<T>(typed);
  }

  // The registry ReadObject uses; TypeRegistry::Default() unless set. The registry must outlive
  // the stream's reads.
  const TypeRegistry& registry() const { return *registry_; }
  void set_registry(const TypeRegistry& registry) { registry_ = &registry; }

  // The loading context (see the top of this file); nullptr unless set.
  void* user_context() const { return user_context_; }
  void set_user_context(void* context) { user_context_ = context; }

 protected:
  Stream() = default;

  // Reads up to n bytes at the position and advances it; returns how many were read. Fewer than
  // n only at the end of the data or on an I/O error, which the implementation reports with
  // SetError. Never called after a failure or with n == 0.
  virtual std::size_t DoRead(void* out, std::size_t n) = 0;
  // Writes n bytes at the position and advances it; failures go to SetError.
  virtual void DoWrite(const void* data, std::size_t n) = 0;
  // Moves to a position not beyond DoSize().
  virtual void DoSeek(std::uint64_t position) = 0;
  virtual std::uint64_t DoPosition() const = 0;
  virtual std::uint64_t DoSize() const = 0;

 private:
  // Reads exactly n bytes or fails with Truncated (zeros in out).
  bool ReadExact(void* out, std::size_t n, const char* what);
  void FailWrongType(std::uint16_t id);

  Status status_;
  const TypeRegistry* registry_ = &TypeRegistry::Default();
  void* user_context_ = nullptr;
  int depth_ = 0;
};

// Sets a stream's user context for the lifetime of this object and then restores the outer one.
class ScopedUserContext {
 public:
  ScopedUserContext(Stream& stream, void* context)
      : stream_(stream), saved_(stream.user_context()) {
    stream_.set_user_context(context);
  }
  ~ScopedUserContext() { stream_.set_user_context(saved_); }
  ScopedUserContext(const ScopedUserContext&) = delete;
  ScopedUserContext& operator=(const ScopedUserContext&) = delete;

 private:
  Stream& stream_;
  void* saved_;
};

}  // namespace streams
