/*
 * Loads the topic list from two stored string collections, checks and applies edits in memory, and
 * writes both collections back. Reading pads the two lists to one length, and the edits keep them
 * so, because an index is a topic number in both. Adding and renaming share one check of the name,
 * which builds the menu text; an edit that is refused returns its message before anything is
 * changed. Nothing reaches the disk until Write, which serializes each list with the capacity and
 * duplicates flag it was read with and replaces the files one after the other.
 */
#include "builder/topic_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>

#include "builder/link_names.h"
#include "builder/messages.h"
#include "model/search_folding.h"
#include "model/topic_files.h"
#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"

namespace builder {

namespace {

// These defaults stand when there is no collection to read, so a list that starts from nothing is
// later written with a growth step of 8 and no duplicates flag.
struct StoredList {
  std::vector<std::string> entries;
  streams::CollectionCapacity capacity{0, 8};
  bool duplicates = false;
};

// Three cases return Ok and leave *out at its defaults: a missing file, an empty file and a stored
// null object.
streams::Status ReadList(const std::filesystem::path& directory, std::string_view name,
                         const streams::TypeRegistry& registry, StoredList* out) {
  const std::string path = os::FindFileIgnoringCase(directory.string(), std::string(name));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only ENOENT means "no list yet". Another error, such as a denied permission, has to stop the
    // reading.
    if (errno == ENOENT) return streams::Status::Ok();
    return streams::Status::IoError(path, errno);
  }
  // The extra parentheses around the first argument keep this from being parsed as the declaration
  // of a function.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return streams::Status::IoError(path, EIO);
  // The program itself leaves an empty file where one was missing.
  if (bytes.empty()) return streams::Status::Ok();
  streams::MemoryStream stream(streams::Borrowed{bytes});
  stream.set_registry(registry);
  std::unique_ptr<streams::StringCollection> list =
      stream.ReadObjectAs<streams::StringCollection>();
  // The stream's state is tested before the null pointer, otherwise a damaged file could pass for
  // a stored null object and read as an empty list.
  if (!stream.ok()) return streams::Status::Corrupt(path + ": " + stream.status().ToString());
  if (list == nullptr) return streams::Status::Ok();  // type id 0: no object, no topics
  out->entries = list->items();
  out->capacity = list->capacity();
  out->duplicates = list->duplicates();
  return streams::Status::Ok();
}

std::string CollectionBytes(const std::vector<std::string>& entries,
                            streams::CollectionCapacity capacity, bool duplicates) {
  streams::StringCollection list(0, capacity.delta, duplicates);
  // The position of an entry is its topic number, so all go in, empty ones included, in the order
  // of the vector.
  for (const std::string& entry : entries) list.AppendLoaded(std::string(entry));
  // `capacity` is a copy: growing it to the count changes what is written, not what the table
  // keeps.
  capacity.Fit(static_cast<int>(entries.size()));
  list.set_capacity(capacity);
  streams::MemoryStream out;
  out.WriteObject(list);
  return out.TakeData();
}

}  // namespace

// `error` holds the first failure. Each later step runs only while it is 0, except the close,
// which must happen in any case to free the descriptor.
streams::Status ReplaceFile(const std::string& path, std::string_view bytes) {
  // Beside the target, because a rename cannot cross from one file system to another.
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return streams::Status::IoError(temporary, errno);
  int error = 0;
  std::size_t written = 0;
  while (written < bytes.size()) {
    // A write may take fewer bytes than asked: if 4096 of 5000 go out, the next round writes the
    // remaining 904 from offset 4096.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // The data must be on the disk before the rename; otherwise a power failure could leave the new
  // name on incomplete contents.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return streams::Status::IoError(path, error);
  }
  // The rename itself lasts once the directory is on the disk.
  std::string directory;
  std::string name;
  os::SplitPath(path, &directory, &name);
  // A bare file name has no directory part, so "." is opened. Failures from here on are ignored:
  // the new file is already in place.
  const int dir_fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)::fsync(dir_fd);
    ::close(dir_fd);
  }
  return streams::Status::Ok();
}

// The table is built aside and moved to *out at the end, so a failure in either file leaves *out
// as it was.
streams::Status TopicTable::Read(const std::filesystem::path& directory,
                                 const streams::TypeRegistry& registry, TopicTable* out) {
  StoredList names;
  StoredList files;
  streams::Status status = ReadList(directory, model::kNameColName, registry, &names);
  if (status.ok()) status = ReadList(directory, model::kFileColName, registry, &files);
  if (!status.ok()) return status;
  TopicTable table;
  table.names_ = std::move(names.entries);
  table.files_ = std::move(files.entries);
  // With 3 names and 5 file strings both lists get 5 entries, and numbers 3 and 4 have an empty
  // name.
  const std::size_t size = std::max(table.names_.size(), table.files_.size());
  table.names_.resize(size);
  table.files_.resize(size);
  table.name_capacity_ = names.capacity;
  table.file_capacity_ = files.capacity;
  table.name_duplicates_ = names.duplicates;
  table.file_duplicates_ = files.duplicates;
  *out = std::move(table);
  return streams::Status::Ok();
}

// The range is tested first because MenuText indexes without a check. A menu text of nothing but
// "~" marks is no topic, and neither is an entry with only a file string.
bool TopicTable::Exists(int n) const {
  return n >= 0 && n < size() && !model::StripTildes(MenuText(n)).empty();
}

std::vector<int> TopicTable::Numbers() const {
  std::vector<int> numbers;
  for (int n = 0; n < size(); ++n) {
    if (Exists(n)) numbers.push_back(n);
  }
  return numbers;
}

std::string TopicTable::Name(int n) const { return model::StripTildes(MenuText(n)); }

// Ends at size() at the latest, where Exists is false. With 0 to kMaxTopic all taken the result
// exceeds kMaxTopic, and Add refuses it.
int TopicTable::FreeNumber() const {
  int n = 0;
  while (Exists(n)) ++n;
  return n;
}

int TopicTable::FindByName(std::string_view name) const {
  const std::string wanted = model::FoldForSearch(model::StripTildes(TrimBlanks(name)));
  for (int n = 0; n < size(); ++n) {
    if (Exists(n) && model::FoldForSearch(TrimBlanks(Name(n))) == wanted) return n;
  }
  return -1;
}

// `except` is the topic being renamed, so that its own name does not count as taken; Add passes
// -1. *menu_text is set only on success. A name without marks gets them around its first byte,
// which is one whole character in code page 866: "Замки" becomes "~З~амки".
std::string TopicTable::MenuTextFor(std::string_view name, int except,
                                    std::string* menu_text) const {
  const std::string typed(TrimBlanks(name));
  const std::string shown = model::StripTildes(typed);
  if (TrimBlanks(shown).empty()) return std::string(text::kEnterTopicName);
  if (shown.size() > kTopicNameMax) return text::TopicNameTooLong(kTopicNameMax);
  const int other = FindByName(typed);
  if (other >= 0 && other != except) return text::TopicNameTaken(other);
  *menu_text = typed.find('~') == std::string::npos
                   ? "~" + typed.substr(0, 1) + "~" + typed.substr(1)
                   : typed;
  return {};
}

std::string TopicTable::Add(int n, std::string_view name, std::string_view file_string) {
  if (n < 0 || n > kMaxTopic) {
    return text::TopicNumberRange(kMaxTopic);
  }
  if (Exists(n)) {
    return text::TopicNumberTaken(n, Name(n));
  }
  std::string menu_text;
  if (std::string problem = MenuTextFor(name, -1, &menu_text); !problem.empty()) return problem;
  const std::string file(TrimBlanks(file_string));
  if (file.size() > kEntryMax) return std::string(text::kFileStringTooLong);
  // Adding topic 5 to a table of 3 entries makes both lists 6 long, with 3 and 4 left empty.
  if (n >= size()) {
    names_.resize(static_cast<std::size_t>(n) + 1);
    files_.resize(static_cast<std::size_t>(n) + 1);
  }
  names_[static_cast<std::size_t>(n)] = menu_text;
  // Assigned even when empty, so a file string left under an unused number does not pass to the
  // new topic.
  files_[static_cast<std::size_t>(n)] = file;
  return {};
}

std::string TopicTable::Rename(int n, std::string_view name) {
  if (!Exists(n)) return text::NoTopic(n);
  std::string menu_text;
  if (std::string problem = MenuTextFor(name, n, &menu_text); !problem.empty()) return problem;
  names_[static_cast<std::size_t>(n)] = menu_text;
  return {};
}

// With topics 0, 1 and 2, removing 1 keeps the size at 3; removing 2 after that drops both empty
// entries and the size becomes 1.
std::string TopicTable::Remove(int n) {
  if (!Exists(n)) return text::NoTopic(n);
  names_[static_cast<std::size_t>(n)].clear();
  files_[static_cast<std::size_t>(n)].clear();
  TrimEmptyTail();
  return {};
}

// An entry goes only when it is empty in both lists, which keeps their lengths equal.
void TopicTable::TrimEmptyTail() {
  while (!names_.empty() && names_.back().empty() && files_.back().empty()) {
    names_.pop_back();
    files_.pop_back();
  }
}

streams::Status TopicTable::Write(const std::filesystem::path& directory) const {
  const std::string file_col =
      os::FindFileIgnoringCase(directory.string(), std::string(model::kFileColName));
  const std::string name_col =
      os::FindFileIgnoringCase(directory.string(), std::string(model::kNameColName));
  streams::Status status =
      ReplaceFile(file_col, CollectionBytes(files_, file_capacity_, file_duplicates_));
  if (status.ok()) {
    status = ReplaceFile(name_col, CollectionBytes(names_, name_capacity_, name_duplicates_));
  }
  return status;
}

}  // namespace builder
