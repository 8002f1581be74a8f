/*
 * Opens a stored file and prints its keys, its strings or its object tree. ListFile, PrintStrings
 * and DumpFile all begin with OpenStoredFile, check its status, and then take a null `resources`
 * to mean a collection file. Resources are copied out one at a time by ReadRecord and parsed
 * through a MemoryStream that borrows the copy, so the string must outlive the stream.
 */
#include "tools/vantres/file_listing.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/streams/cp866.h"
#include "platform/streams/file_stream.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/string_list.h"
#include "tools/vantres/script_syntax.h"

namespace vantres {

namespace {

constexpr std::string_view kDefaultKey = "Strings";

}  // namespace

streams::Status OpenStoredFile(const std::string& path, const std::string* key, StoredFile* out) {
  streams::FileStream file(path, streams::FileMode::kRead);
  if (!file.ok()) return file.status();
  const std::uint64_t size = file.Size();
  // Asking for no more than the file holds lets files of 0 and 1 byte reach their own messages
  // below instead of failing as a short read.
  std::string head = file.ReadBytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, 2)));
  if (!file.ok()) return file.status();
  if (head == "FB") {
    (void)file.Close();  // only read from; nothing to lose
    streams::Status status;
    // Callers must look at the status before `resources`: after a failed open, a null pointer
    // would otherwise pass for a collection file.
    out->resources = streams::ResourceFile::OpenFile(path, streams::FileMode::kRead, &status);
    return status;
  }
  if (size == 0) return streams::Status::Truncated("empty file: it holds no object");
  // Besides the message, this keeps `size - 2` below from wrapping and guarantees the two bytes
  // that ListFile indexes.
  if (size < 2) return streams::Status::Truncated("a file of 1 byte cannot hold a type id");
  if (key != nullptr) {
    return streams::Status::InvalidArgument(
        "a collection file holds one object and no keys; leave the key out");
  }
  // Reading goes on after the two bytes already taken, which are put back in front to give the
  // whole record.
  std::string rest = file.ReadBytes(static_cast<std::size_t>(size - 2));
  if (!file.ok()) return file.status();
  out->object = head + rest;
  return streams::Status::Ok();
}

std::string ResourceName(std::string_view key) { return "resource " + QuoteText(key); }

streams::Status ReadRecord(streams::ResourceFile& resources, std::string_view key,
                           std::string* record) {
  // Asked first so that a missing key gets a message with the key quoted.
  if (!resources.Contains(key)) {
    return streams::Status::NotFound("no " + ResourceName(key) + " in the file");
  }
  return resources.ReadRaw(key, record);
}

namespace {

// Prints the texts of a stored string list or string collection (record = type id and fields).
streams::Status PrintRecordStrings(std::string_view record, std::string_view what,
                                   std::ostream& out) {
  streams::MemoryStream in(streams::Borrowed{record});
  const std::uint16_t id = in.ReadU16();
  if (!in.ok()) return in.status();
  std::vector<std::pair<int, std::string>> lines;
  if (id == streams::StringList::kTypeId) {
    // The type id is already consumed, so Load starts at the fields. A null result means failure,
    // with the reason in the stream's status.
    std::unique_ptr<streams::StringList> list = streams::StringList::Load(in);
    if (list == nullptr) return in.status();
    lines = list->Entries();
    // Rising numbers; of a number that two records cover, the first is what a lookup finds.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Needs the sort above, as unique drops only neighbours, and needs it stable so that the
    // earlier record's text comes first. Entries 5 "a", 3 "b", 5 "c" end as 3 "b", 5 "a".
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                lines.end());
  } else if (id == streams::StringCollection::kTypeId || id == streams::StrCollection::kTypeId) {
    // The two kinds differ in how they are loaded; after that, one pointer type serves both.
    std::unique_ptr<streams::StringCollection> collection =
        id == streams::StringCollection::kTypeId ? streams::StringCollection::Load(in)
                                                 : streams::StrCollection::Load(in);
    if (collection == nullptr) return in.status();
    for (std::size_t i = 0; i < collection->size(); ++i) {
      lines.emplace_back(static_cast<int>(i), collection->At(i));
    }
  } else if (id != 0) {  // type id 0 is no object: nothing to print
    return streams::Status::WrongType(std::string(what) + " holds an object of type " +
                                      std::to_string(id) +
                                      ", not a string list (52) or string collection (51)");
  }
  // Reached only when the whole object has loaded, so damage found while loading prints no lines.
  for (const auto& [number, text] : lines) {
    out << number << '\t' << streams::Cp866ToUtf8(text) << '\n';
  }
  return streams::Status::Ok();
}

}  // namespace

streams::Status ListFile(const std::string& path, std::ostream& out) {
  StoredFile file;
  streams::Status status = OpenStoredFile(path, nullptr, &file);
  if (!status.ok()) return status;
  if (file.resources == nullptr) {
    // The type id is stored low byte first: 34 00 gives 52. The casts keep a byte of 0x80 or more
    // from being sign-extended.
    out << (static_cast<std::uint8_t>(file.object[0]) | static_cast<std::uint8_t>(file.object[1])
                                                            << 8)
        << '\n';
    return streams::Status::Ok();
  }
  const std::vector<streams::ResourceEntry> entries = file.resources->Keys();
  // Keys returns only the entries, so a failure shows up in the file's status and is checked
  // before the first line goes out.
  if (!file.resources->status().ok()) return file.resources->status();
  for (const streams::ResourceEntry& entry : entries) {
    out << streams::Cp866ToUtf8(entry.key) << '\t' << entry.type_id << '\t' << entry.size << '\n';
  }
  return streams::Status::Ok();
}

streams::Status PrintStrings(const std::string& path, const std::string* key, std::ostream& out) {
  StoredFile file;
  streams::Status status = OpenStoredFile(path, key, &file);
  if (!status.ok()) return status;
  if (file.resources == nullptr) {
    return PrintRecordStrings(file.object, "the collection file", out);
  }
  // Only a view: it points into the caller's key or the constant, and both outlive its use.
  const std::string_view chosen = key != nullptr ? std::string_view(*key) : kDefaultKey;
  std::string record;
  status = ReadRecord(*file.resources, chosen, &record);
  if (!status.ok()) return status;
  return PrintRecordStrings(record, ResourceName(chosen), out);
}

streams::Status DumpFile(const std::string& path, const std::string* key, const DumpTable& table,
                         std::ostream& out) {
  StoredFile file;
  streams::Status status = OpenStoredFile(path, key, &file);
  if (!status.ok()) return status;
  if (file.resources == nullptr) {
    // Borrows the bytes in `file`, which lives until the dump returns.
    streams::MemoryStream in(streams::Borrowed{file.object});
    return DumpRecord(in, file.object.size(),
                      "collection file (" + std::to_string(file.object.size()) + " bytes)", table,
                      out);
  }
  std::vector<std::string> keys;
  if (key != nullptr) {
    keys.push_back(*key);
  } else {
    for (const streams::ResourceEntry& entry : file.resources->Keys()) keys.push_back(entry.key);
    // A key list that could not be read completely is not dumped in part.
    if (!file.resources->status().ok()) return file.resources->status();
  }
  // Every resource is dumped even after a damaged one; the first damage is the one reported.
  streams::Status first_failure;
  for (const std::string& k : keys) {
    std::string record;
    status = ReadRecord(*file.resources, k, &record);
    if (status.ok()) {
      streams::MemoryStream in(streams::Borrowed{record});
      status = DumpRecord(in, record.size(),
                          ResourceName(k) + " (" + std::to_string(record.size()) + " bytes)", table,
                          out);
      if (!status.ok()) {
        // The dump's message says what is wrong but not in which resource, so the name is put in
        // front. Whatever the original code was, the result is Corrupt.
        status = streams::Status::Corrupt(ResourceName(k) + ": " + status.ToString());
      }
    }
    // Ok results are copied too until a failure sticks. For ok, bad A, ok, bad B the function
    // returns A, though B's readable part was printed as well.
    if (first_failure.ok()) first_failure = status;
  }
  return first_failure;
}

}  // namespace vantres
