// The topic files as the builder reads, edits and writes them (builder::TopicTable): the input is
// the length of "FileCol.col" (16-bit little-endian), its bytes, then the bytes of "NameCol.col".
// The builder reads them or says why not; what it reads is what vantaro reads
// (model::ReadCollectionFile), entry for entry; what it writes reads back as it was; and a topic
// it adds or removes is there, or gone, after the files are written and read again.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builder/builder_app.h"
#include "builder/topic_table.h"
#include "model/topic_files.h"
#include "platform/streams/cp866.h"
#include "platform/streams/string_collection.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace streams::literals;

// At namespace scope, where clang 14 compiles it.
constexpr std::string_view kNewTopic = "Новая тема"_cp;

const streams::TypeRegistry& BuilderRegistry() {
  return fuzz::RegistryOf<builder::RegisterBuilderTypes>();
}

// A directory of this process, made once per name.
std::string Directory(const char* name) {
  std::string pattern = fuzz::ProcessFile(name) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

std::string Entry(const streams::StringCollection& list, int n) {
  return n < static_cast<int>(list.size()) ? list.At(static_cast<std::size_t>(n)) : std::string();
}

bool SameTopics(const builder::TopicTable& a, const builder::TopicTable& b) {
  if (a.size() != b.size()) return false;
  for (int n = 0; n < a.size(); ++n) {
    if (a.MenuText(n) != b.MenuText(n) || a.FileString(n) != b.FileString(n)) return false;
  }
  return true;
}

// Writes `table` into `directory` and reads it back.
builder::TopicTable WrittenAndRead(const builder::TopicTable& table, const std::string& directory) {
  if (!table.Write(directory).ok()) fuzz::Broken("the topic files cannot be written");
  builder::TopicTable again;
  if (!builder::TopicTable::Read(directory, BuilderRegistry(), &again).ok())
    fuzz::Broken("the topic files the builder wrote do not read");
  return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::string read_dir = Directory("topics-read");
  static const std::string write_dir = Directory("topics-written");
  const std::size_t file_col_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
  const std::string_view bytes = fuzz::Bytes(data + 2, size - 2);
  if (!fuzz::WriteFile(read_dir + "/FileCol.col", bytes.substr(0, file_col_size)) ||
      !fuzz::WriteFile(read_dir + "/NameCol.col", bytes.substr(file_col_size))) {
    return 0;
  }
  builder::TopicTable table;
  const streams::Status status = builder::TopicTable::Read(read_dir, BuilderRegistry(), &table);
  if (!status.ok()) {
    if (status.message().empty()) fuzz::Broken("topic files refused without a reason");
    return 0;
  }

  // vantaro reads the same entries.
  const auto files = model::ReadCollectionFile(model::kFileColName, read_dir, BuilderRegistry());
  const auto names = model::ReadCollectionFile(model::kNameColName, read_dir, BuilderRegistry());
  if (table.size() != static_cast<int>(std::max(files->size(), names->size())))
    fuzz::Broken("the builder counts other topics than the program");
  for (int n = 0; n < table.size(); ++n) {
    if (table.FileString(n) != Entry(*files, n) || table.MenuText(n) != Entry(*names, n))
      fuzz::Broken("the builder reads another topic than the program");
  }

  int previous = -1;
  for (int n : table.Numbers()) {
    if (n <= previous || !table.Exists(n)) fuzz::Broken("topic numbers out of order or absent");
    previous = n;
  }
  const int free = table.FreeNumber();
  if (table.Exists(free)) fuzz::Broken("a free number that a topic has");

  if (!SameTopics(WrittenAndRead(table, write_dir), table))
    fuzz::Broken("the written topic files read back as others");
  builder::TopicTable edited = table;
  if (free <= builder::kMaxTopic && edited.Add(free, kNewTopic, "").empty() &&
      !WrittenAndRead(edited, write_dir).Exists(free)) {
    fuzz::Broken("an added topic is not in the written files");
  }
  const std::vector<int> numbers = table.Numbers();
  if (!numbers.empty()) {
    edited = table;
    if (edited.Remove(numbers.front()).empty() &&
        WrittenAndRead(edited, write_dir).Exists(numbers.front())) {
      fuzz::Broken("a removed topic is still in the written files");
    }
  }
  return 0;
}
