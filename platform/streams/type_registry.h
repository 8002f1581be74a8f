// The table of stream types of a program: type id -> loader.
//
// A program fills one registry at start-up (TypeRegistry::Default() is the process-wide one that
// streams use unless told otherwise); tests make fresh ones. Registering an id twice is refused
// with a DuplicateType status, never a silent replacement: the program treats it as a start-up
// failure. A loader reads the fields of its type from the stream (the type id is already read)
// and returns the object; when the stream fails while it reads, it may return nullptr or a
// partial object, which Stream::ReadObject then discards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/status.h"
#include "platform/streams/streamable.h"

namespace streams {

class Stream;

class TypeRegistry {
 public:
  using Loader = std::function<std::unique_ptr<Streamable>(Stream&)>;

  TypeRegistry() = default;
  TypeRegistry(const TypeRegistry&) = delete;
  TypeRegistry& operator=(const TypeRegistry&) = delete;

  // The registry of the program, empty until the program registers its types.
  static TypeRegistry& Default();

  // Enters `id` with its loader. `name` is for messages and tools (e.g. "string collection").
  // Fails with DuplicateType when `id` is already entered (the first entry stays), with
  // InvalidArgument for id 0 or an empty loader.
  Status Register(std::uint16_t id, std::string_view name, Loader loader);

  // Registers T::Load, a static function (Stream&) -> std::unique_ptr<T>.
  template <typename T>
  Status Register(std::uint16_t id, std::string_view name) {
    return Register(id, name,
                    [](Stream& stream) -> std::unique_ptr<Streamable> { return T::Load(stream); });
  }

  bool Contains(std::uint16_t id) const { return entries_.count(id) != 0; }
  // The loader of `id`, or nullptr. Valid until the registry is destroyed.
  const Loader* FindLoader(std::uint16_t id) const;
  // The name given at registration, or "" for an unknown id.
  std::string_view NameOf(std::uint16_t id) const;
  // The registered ids in increasing order.
  std::vector<std::uint16_t> Ids() const;

 private:
  struct Entry {
    std::string name;
    Loader loader;
  };
  std::map<std::uint16_t, Entry> entries_;
};

}  // namespace streams
