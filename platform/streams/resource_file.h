// A resource file: objects stored under text keys, as the program's menus, dialogs and string
// list are.
//
// Layout (positions relative to BasePos, where the image starts in the file):
//
//   +0   "FBPR"
//   +4   4: offset of the trailer (= end of the index)
//   +8   4: offset of the index
//   +12  the resources, each an object record, in the order they were put
//   index:   count 2, limit 2, delta 2, count x { pos:4 size:4 key:pstring }, duplicates 1
//   trailer: "FBBL", 4: size of the whole image (trailer offset + 8)
//
// Keys sort by unsigned bytes, a prefix first; size counts the whole record with its type id.
// Opening finds the image by its signature, skipping other "FB" blocks before it (each "FB",
// two kind bytes, a 4-byte length L, and L more bytes up to the next block). Open checks the
// header, the trailer and every index entry against the file, so a damaged file fails at once
// with a Corrupt status that says what is wrong, and later reads stay inside the checked ranges.
//
// Put never overwrites what the last flushed index and header point at: new records go after the
// end of the image, and Flush writes the index and trailer behind them and the header last. A
// write that fails halfway therefore leaves the file as it was. Replaced records and old indexes
// stay in the file unreferenced. Flush (or Close, or the destructor, which cannot report) writes
// the index only when something changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/file_stream.h"
#include "platform/streams/status.h"
#include "platform/streams/stream.h"

namespace streams {

struct ResourceEntry {
  std::string key;
  std::uint32_t position = 0;  // of the record, relative to BasePos
  std::uint32_t size = 0;      // of the record, type id included
  std::uint16_t type_id = 0;   // filled in by Keys()
};

class ResourceFile {
 public:
  // Takes the stream; Open() or Create() must follow.
  explicit ResourceFile(std::unique_ptr<Stream> stream);
  ~ResourceFile();
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;

  // Opens the file at `path` (kRead or kReadWrite) and reads its image. Returns nullptr and the
  // reason in *status on failure.
  static std::unique_ptr<ResourceFile> OpenFile(const std::string& path, FileMode mode,
                                                Status* status);
  // Creates (or empties) the file at `path` and starts an empty image in it.
  static std::unique_ptr<ResourceFile> CreateFile(const std::string& path, Status* status);

  // Finds and checks the image in the stream.
  Status Open();
  // Starts an empty image at position 0 of an empty, writable stream.
  Status Create();

  // Ok, or the failure that made the file unusable (a damaged image, a failed write).
  const Status& status() const { return status_; }
  Stream& stream() { return *stream_; }
  // The registry Get loads through (the stream's; TypeRegistry::Default() unless set).
  void set_registry(const TypeRegistry& registry) { stream_->set_registry(registry); }
  std::uint64_t base_position() const { return base_; }

  std::size_t count() const { return index_.size(); }
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // The entries in key order, each with the type id its record begins with.
  std::vector<ResourceEntry> Keys();

  // Loads the object under `key` through the stream's registry. Returns nullptr with *status
  // NotFound for a missing key, or the reading failure (UnknownType, Truncated, ...). The
  // record's reader sees exactly the record's bytes. A failed Get leaves the file usable.
  std::unique_ptr<Streamable> Get(std::string_view key, Status* status = nullptr);
  template <typename T>
  std::unique_ptr<T> GetAs(std::string_view key, Status* status = nullptr) {
    std::unique_ptr<Streamable> object = Get(key, status);
    T* typed = dynamic_cast<T*>(object.get());
    if (object != nullptr && typed == nullptr) {
      if (status != nullptr) {
        *status = Status::WrongType("resource " + std::string(key) + " has type id " +
                                    std::to_string(object->TypeId()));
      }
      return nullptr;
    }
    object.release();
    return std::unique_ptr<T>(typed);
  }
  // The bytes of the record under `key` (type id first).
  Status ReadRaw(std::string_view key, std::string* bytes);

  // Stores `object` under `key` (at most 255 bytes), replacing an entry with that key.
  Status Put(std::string_view key, const Streamable& object);
  // Stores a record given as bytes; it must at least hold a type id.
  Status PutRaw(std::string_view key, std::string_view record);
  // Takes `key` out of the index (its bytes stay). NotFound when it is not there.
  Status Remove(std::string_view key);

  // Writes index, trailer and header when something changed, then flushes a file stream.
  Status Flush();
  // Flush, then close a file stream.
  Status Close();

 private:
  static std::unique_ptr<ResourceFile> OverFile(std::unique_ptr<FileStream> stream, bool create,
                                                Status* status);
  const ResourceEntry* Find(std::string_view key) const;
  Status ReadIndex(std::uint32_t index_offset, std::uint32_t trailer_offset);
  Status Fail(Status status);

  std::unique_ptr<Stream> stream_;
  Status status_;
  std::uint64_t base_ = 0;
  std::uint32_t index_offset_ = 0;    // where the flushed index starts
  std::uint32_t trailer_offset_ = 0;  // where the flushed trailer starts
  std::uint32_t end_ = 0;             // end of the last record put, relative to base_
  std::vector<ResourceEntry> index_;  // sorted by key
  int limit_ = 0;
  int delta_ = 0;
  bool modified_ = false;
  bool ready_ = false;
};

}  // namespace streams
