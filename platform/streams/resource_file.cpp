/*
 * Keeps records under unique keys in an image that may follow other blocks in its stream. The
 * image is a header, the records, an index and a trailer, with offsets counted from base_. Create
 * or Open has to succeed first. PutRaw appends a record at end_ and updates index_ in memory;
 * Remove changes only index_. Flush then writes a new index and trailer after everything else and
 * points the header at them last. Space taken by replaced records and old indexes is not reused.
 */
#include "platform/streams/resource_file.h"

#include <algorithm>
#include <string>

#include "platform/streams/collection_header.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"

namespace streams {

namespace {

constexpr std::string_view kImageSignature = "FBPR";
constexpr std::string_view kTrailerSignature = "FBBL";
// Signature, trailer offset and index offset, 4 bytes each. The trailer is a signature and the
// size of the whole image.
constexpr std::uint32_t kHeaderSize = 12;
constexpr std::uint32_t kTrailerSize = 8;
// Position, size and the length byte of an empty key.
constexpr std::size_t kMinIndexEntrySize = 4 + 4 + 1;
constexpr int kIndexDelta = 8;

std::string Offset(std::uint64_t offset) { return std::to_string(offset); }

// The 4 bytes of a signature with non-printing bytes shown as '?', for messages.
std::string Printable(std::string_view bytes) {
  std::string text;
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned, they fail the second.
  for (char c : bytes) text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return text;
}

}  // namespace

ResourceFile::ResourceFile(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}

// A failure of this last flush is lost, so call Close to learn of it. After Close there is nothing
// left to flush.
ResourceFile::~ResourceFile() {
  if (modified_ && status_.ok()) (void)Flush();
}

std::unique_ptr<ResourceFile> ResourceFile::OverFile(std::unique_ptr<FileStream> stream,
                                                     bool create, Status* status) {
  // The status is taken before the stream is moved away. Callers get either a usable file or
  // nullptr, with the reason in `status`.
  Status result = stream->status();
  std::unique_ptr<ResourceFile> file;
  if (result.ok()) {
    file = std::make_unique<ResourceFile>(std::move(stream));
    result = create ? file->Create() : file->Open();
    if (!result.ok()) file.reset();
  }
  if (status != nullptr) *status = result;
  return file;
}

std::unique_ptr<ResourceFile> ResourceFile::OpenFile(const std::string& path, FileMode mode,
                                                     Status* status) {
  // An existing image is opened, never emptied.
  if (mode == FileMode::kCreate) mode = FileMode::kReadWrite;
  return OverFile(std::make_unique<FileStream>(path, mode), false, status);
}

std::unique_ptr<ResourceFile> ResourceFile::CreateFile(const std::string& path, Status* status) {
  return OverFile(std::make_unique<FileStream>(path, FileMode::kCreate), true, status);
}

// Keeps the first failure, which later reads, writes and flushes then return. Errors that concern
// a single key or record are returned without passing through here.
Status ResourceFile::Fail(Status status) {
  if (status_.ok()) status_ = std::move(status);
  return status_;
}

Status ResourceFile::Create() {
  if (ready_) return Status::InvalidArgument("the resource file is open already");
  if (!stream_->ok()) return Fail(stream_->status());
  base_ = 0;
  index_offset_ = 0;
  trailer_offset_ = 0;
  end_ = kHeaderSize;
  limit_ = 0;
  delta_ = kIndexDelta;
  index_.clear();
  stream_->Seek(0);
  stream_->WriteBytes(kImageSignature);
  // Both offsets stay zero until the first Flush. Open refuses such a header, because an index
  // cannot start before byte 12.
  stream_->WriteU32(0);
  stream_->WriteU32(0);
  if (!stream_->ok()) return Fail(stream_->status());
  ready_ = true;
  // Set at once so that an image without resources still gets its index and trailer.
  modified_ = true;
  return Status::Ok();
}

Status ResourceFile::Open() {
  if (ready_) return Status::InvalidArgument("the resource file is open already");
  Stream& in = *stream_;
  if (!in.ok()) return Fail(in.status());
  const std::uint64_t size = in.Size();
  std::uint64_t position = 0;
  std::uint32_t length = 0;
  // Walks over the leading "FB" blocks until the image is found. A block's length leaves out its
  // own 8 bytes, so one at 0 with length 100 leads to 108. Since `next` is checked against the
  // size, the subtraction below cannot wrap.
  for (;;) {
    if (size - position < kTrailerSize) {
      return Fail(Status::Corrupt(position == 0 ? "not a resource file: too short"
                                                : "no resource image (FBPR) in the file"));
    }
    in.Seek(position);
    const std::string signature = in.ReadBytes(4);
    length = in.ReadU32();
    if (!in.ok()) return Fail(in.status());
    if (signature.compare(0, 2, "FB") != 0) {
      return Fail(Status::Corrupt("not a resource file: \"" + Printable(signature) +
                                  "\" instead of an \"FB\" block at offset " + Offset(position)));
    }
    if (signature == kImageSignature) break;
    const std::uint64_t next = position + kTrailerSize + length;
    if (next > size) {
      return Fail(Status::Corrupt("the block \"" + Printable(signature) + "\" at offset " +
                                  Offset(position) + " runs past the end of the file"));
    }
    position = next;
  }
  base_ = position;
  // In the image's own header the length field holds the trailer offset.
  const std::uint32_t trailer_offset = length;
  const std::uint32_t index_offset = in.ReadU32();
  if (!in.ok()) return Fail(Status::Corrupt("damaged header: " + in.status().message()));
  // Summed in 64 bits, as offsets near 4 GiB would wrap in 32.
  const std::uint64_t image_end = base_ + std::uint64_t{trailer_offset} + kTrailerSize;
  // ReadIndex relies on this order when it subtracts the index offset from the trailer offset.
  if (index_offset < kHeaderSize || index_offset > trailer_offset || image_end > size) {
    return Fail(Status::Corrupt("damaged header: index at " + Offset(index_offset) +
                                ", trailer at " + Offset(trailer_offset) + ", in a file of " +
                                Offset(size) + " bytes with the image at " + Offset(base_)));
  }
  in.Seek(base_ + trailer_offset);
  const std::string trailer = in.ReadBytes(4);
  const std::uint32_t image_size = in.ReadU32();
  if (!in.ok()) return Fail(in.status());
  // The trailer repeats the size of the image: with the trailer at 500 it must say 508.
  if (trailer != kTrailerSignature || image_size != std::uint64_t{trailer_offset} + kTrailerSize) {
    return Fail(Status::Corrupt("damaged trailer at offset " + Offset(base_ + trailer_offset) +
                                ": \"" + Printable(trailer) + "\" with size " + Offset(image_size) +
                                ", expected \"FBBL\" with size " +
                                Offset(std::uint64_t{trailer_offset} + kTrailerSize)));
  }
  Status status = ReadIndex(index_offset, trailer_offset);
  if (!status.ok()) return Fail(status);
  index_offset_ = index_offset;
  trailer_offset_ = trailer_offset;
  end_ = trailer_offset + kTrailerSize;
  ready_ = true;
  return Status::Ok();
}

Status ResourceFile::ReadIndex(std::uint32_t index_offset, std::uint32_t trailer_offset) {
  stream_->Seek(base_ + index_offset);
  const std::string bytes = stream_->ReadBytes(trailer_offset - index_offset);
  if (!stream_->ok()) return stream_->status();
  // Parsing from a copy in memory bounds the count check by the index's own bytes rather than by
  // the rest of the file.
  MemoryStream in(Borrowed{bytes});
  const CollectionHeader header = ReadCollectionHeader(in, kMinIndexEntrySize);
  // After a failed head the count is 0, so the loop is skipped and the error surfaces at the check
  // of the stream below.
  std::vector<ResourceEntry> entries(static_cast<std::size_t>(header.count));
  for (ResourceEntry& entry : entries) {
    entry.position = in.ReadU32();
    entry.size = in.ReadU32();
    entry.key = in.ReadPString();
  }
  in.ReadU8();  // duplicates: keys are unique whatever it says
  if (!in.ok()) return Status::Corrupt("damaged index: " + in.status().ToString());
  for (const ResourceEntry& entry : entries) {
    // A record holds at least its 2-byte type id and must end at or before the index.
    if (entry.position < kHeaderSize || entry.size < 2 ||
        std::uint64_t{entry.position} + entry.size > index_offset) {
      return Status::Corrupt("damaged index: resource \"" + entry.key + "\" of " +
                             Offset(entry.size) + " bytes at " + Offset(entry.position) +
                             " is not among the resources (12.." + Offset(index_offset) + ")");
    }
  }
  // Find does a binary search, so the order has to be that of CompareBytes. The stable sort keeps
  // equal keys in stored order, which makes the first of them the one that stays.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return CompareBytes(a.key, b.key) < 0; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const auto& a, const auto& b) { return a.key == b.key; }),
                entries.end());
  // Members change only after the whole index has passed its checks.
  index_ = std::move(entries);
  limit_ = header.capacity.limit;
  delta_ = header.capacity.delta;
  return Status::Ok();
}

// The pointer is into index_ and holds only until the next PutRaw or Remove.
const ResourceEntry* ResourceFile::Find(std::string_view key) const {
  auto it = std::lower_bound(index_.begin(), index_.end(), key, [](const auto& entry, auto k) {
    return CompareBytes(entry.key, k) < 0;
  });
  return it != index_.end() && it->key == key ? &*it : nullptr;
}

// Fills in type ids on a copy by reading the first 2 bytes of each record. One that cannot be read
// gets 0, and the error is cleared so the remaining records can still be read.
std::vector<ResourceEntry> ResourceFile::Keys() {
  std::vector<ResourceEntry> entries = index_;
  for (ResourceEntry& entry : entries) {
    stream_->Seek(base_ + entry.position);
    entry.type_id = stream_->ReadU16();
    if (!stream_->ok()) {
      entry.type_id = 0;
      stream_->ClearError();
    }
  }
  return entries;
}

// Records put but not yet flushed can be read too, since index_ already points at them.
Status ResourceFile::ReadRaw(std::string_view key, std::string* bytes) {
  bytes->clear();
  if (!status_.ok()) return status_;
  if (!ready_) return Status::InvalidArgument("the resource file is not open");
  const ResourceEntry* entry = Find(key);
  if (entry == nullptr) return Status::NotFound("no resource \"" + std::string(key) + "\"");
  stream_->Seek(base_ + entry->position);
  *bytes = stream_->ReadBytes(entry->size);
  Status status = stream_->status();
  // The caller has the error by now; clearing it keeps other keys readable.
  stream_->ClearError();
  return status;
}

std::unique_ptr<Streamable> ResourceFile::Get(std::string_view key, Status* status) {
  std::string bytes;
  Status result = ReadRaw(key, &bytes);
  std::unique_ptr<Streamable> object;
  if (result.ok()) {
    // The object is read from its own bytes only, so a damaged record cannot run on into its
    // neighbour. The registry and user context come from the underlying stream.
    MemoryStream in(Borrowed{bytes});
    in.set_registry(stream_->registry());
    in.set_user_context(stream_->user_context());
    object = in.ReadObject();
    result = in.status();
    // A record with type id 0 reads without error but yields nullptr.
    if (result.ok() && object == nullptr) {
      result = Status::NotFound("resource \"" + std::string(key) + "\" holds no object");
    }
  }
  if (status != nullptr) *status = result;
  return object;
}

Status ResourceFile::Put(std::string_view key, const Streamable& object) {
  // The object is first stored in memory, so one that fails halfway leaves the file untouched.
  MemoryStream record;
  record.set_registry(stream_->registry());
  record.WriteObject(object);
  if (!record.ok()) return record.status();
  return PutRaw(key, record.data());
}

Status ResourceFile::PutRaw(std::string_view key, std::string_view record) {
  if (!status_.ok()) return status_;
  if (!ready_) return Status::InvalidArgument("the resource file is not open");
  if (key.size() > Stream::kMaxPStringLength) {
    return Status::BadLength("resource key of " + std::to_string(key.size()) +
                             " bytes is longer than 255");
  }
  if (record.size() < 2) return Status::BadLength("a resource record holds at least a type id");
  // Leaves room for the trailer and keeps offsets within 32 bits. Flush checks again once the
  // index size is known.
  if (std::uint64_t{end_} + record.size() + kTrailerSize > 0xFFFFFFFFu) {
    return Status::LimitExceeded("the resource file would pass 4 GiB");
  }
  // Replacing an existing key adds no entry, so it is allowed in a full index.
  if (Find(key) == nullptr && index_.size() >= static_cast<std::size_t>(kMaxCollectionSize)) {
    return Status::LimitExceeded("the resource file already holds " +
                                 std::to_string(kMaxCollectionSize) + " resources");
  }
  // The record goes after the current image. The header on file still leads to the old index and
  // the old records until Flush. If the write fails, end_ stays put and the next record starts at
  // the same place.
  stream_->Seek(base_ + end_);
  stream_->WriteBytes(record);
  if (!stream_->ok()) {
    // Nothing the index or the header points at was touched, so the file stays usable.
    Status status = stream_->status();
    stream_->ClearError();
    return status;
  }
  ResourceEntry entry{std::string(key), end_, static_cast<std::uint32_t>(record.size()), 0};
  // The search gives either the entry to replace or the place where a new one keeps the order.
  auto it = std::lower_bound(index_.begin(), index_.end(), key,
                             [](const auto& e, auto k) { return CompareBytes(e.key, k) < 0; });
  if (it != index_.end() && it->key == key) {
    *it = std::move(entry);
  } else {
    index_.insert(it, std::move(entry));
  }
  end_ += static_cast<std::uint32_t>(record.size());
  modified_ = true;
  return Status::Ok();
}

Status ResourceFile::Remove(std::string_view key) {
  if (!status_.ok()) return status_;
  const ResourceEntry* entry = Find(key);
  if (entry == nullptr) return Status::NotFound("no resource \"" + std::string(key) + "\"");
  // Only the entry goes; the record's bytes stay in the file.
  index_.erase(index_.begin() + (entry - index_.data()));
  modified_ = true;
  return Status::Ok();
}

Status ResourceFile::Flush() {
  if (!status_.ok()) return status_;
  if (!ready_ || !modified_) return Status::Ok();
  // Grown on a copy, so a failed flush leaves limit_ and delta_ unchanged.
  CollectionCapacity capacity{limit_, delta_};
  capacity.Fit(static_cast<int>(index_.size()));
  MemoryStream index;
  WriteCollectionHeader(index, index_.size(), capacity);
  for (const ResourceEntry& entry : index_) {
    index.WriteU32(entry.position);
    index.WriteU32(entry.size);
    index.WritePString(entry.key);
  }
  // The duplicates byte, which ReadIndex reads and ignores.
  index.WriteU8(0);
  if (!index.ok()) return Fail(index.status());
  const std::uint32_t index_offset = end_;
  // After Create and one 20-byte record under a 1-byte key, end_ is 32 and the index takes 6 + 10
  // + 1 = 17 bytes. The trailer then lies at 49 and the image is 57 bytes long.
  const std::uint64_t trailer_offset = std::uint64_t{end_} + index.data().size();
  if (trailer_offset + kTrailerSize > 0xFFFFFFFFu) {
    return Status::LimitExceeded("the resource file would pass 4 GiB");
  }
  Stream& out = *stream_;
  out.Seek(base_ + index_offset);
  out.WriteBytes(index.data());
  out.WriteBytes(kTrailerSignature);
  out.WriteU32(static_cast<std::uint32_t>(trailer_offset + kTrailerSize));
  // Forces buffered bytes out now, so that a failed write shows before the header is touched.
  if (auto* file = dynamic_cast<FileStream*>(&out)) (void)file->Flush();
  if (!out.ok()) {
    // modified_ stays set and end_ unmoved, so a later Flush can try again at the same place.
    Status status = out.status();
    out.ClearError();
    return status;  // the old header still points at the old index
  }
  // The header goes last, so until here the file still reads as it was.
  out.Seek(base_);
  out.WriteBytes(kImageSignature);
  out.WriteU32(static_cast<std::uint32_t>(trailer_offset));
  out.WriteU32(index_offset);
  if (auto* file = dynamic_cast<FileStream*>(&out)) (void)file->Flush();
  // The header may be half written by now, so this failure sticks.
  if (!out.ok()) return Fail(out.status());
  limit_ = capacity.limit;
  delta_ = capacity.delta;
  index_offset_ = index_offset;
  trailer_offset_ = static_cast<std::uint32_t>(trailer_offset);
  // New records go behind this trailer, which keeps the index just written intact until the next
  // Flush.
  end_ = trailer_offset_ + kTrailerSize;
  modified_ = false;
  return Status::Ok();
}

// The file is closed even if the flush failed, and the flush's error takes precedence. Changes
// that could not be written are given up, and later reads and writes are refused.
Status ResourceFile::Close() {
  Status status = Flush();
  if (auto* file = dynamic_cast<FileStream*>(stream_.get())) {
    Status closed = file->Close();
    if (status.ok()) status = closed;
  }
  ready_ = false;
  modified_ = false;
  return status;
}

}  // namespace streams
