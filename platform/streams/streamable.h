// The base of every object that can be written to a stream and read back by its type id.
//
// A stored object is a record: its 16-bit type id, then the fields its Store writes. Reading goes
// the other way through the TypeRegistry: the id picks a loader, the loader reads the same fields
// and makes the object. A type's Store and its loader must agree byte for byte; a derived type
// stores its base type's fields first, then its own.
#pragma once

#include <cstdint>

namespace streams {

class Stream;

class Streamable {
 public:
  Streamable() = default;
  Streamable(const Streamable&) = delete;
  Streamable& operator=(const Streamable&) = delete;
  virtual ~Streamable() = default;

  // The id this object is stored under; never 0 (0 marks an absent object).
  virtual std::uint16_t TypeId() const = 0;

  // Writes the fields of the object, without the type id. Failures go to the stream's status.
  virtual void Store(Stream& stream) const = 0;
};

}  // namespace streams
