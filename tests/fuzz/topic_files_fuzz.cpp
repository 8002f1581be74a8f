// The topic files as the program reads them (model::ReadCollectionFile and model::TopicEntry,
// through the program's registry): the input is the image of "FileCol.col" and of "NameCol.col"
// alike. Whatever the bytes, the reader gives a string collection, the one the bytes hold when
// they hold one and an empty one otherwise, and entry n of the topics is entry n of both files.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "model/topic_files.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/program_fuzz_support.h"

namespace {

// A directory of this process for the two files, made once.
const std::string& TopicDirectory() {
  static const std::string* directory = [] {
    std::string pattern = fuzz::ProcessFile("topics") + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return new std::string(pattern);
  }();
  return *directory;
}

bool SameEntries(const streams::StringCollection& a, const streams::StringCollection& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.At(i) != b.At(i)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& directory = TopicDirectory();
  const std::string_view bytes = fuzz::Bytes(data, size);
  if (!fuzz::WriteFile(directory + "/" + std::string(model::kFileColName), bytes) ||
      !fuzz::WriteFile(directory + "/" + std::string(model::kNameColName), bytes)) {
    return 0;
  }
  const streams::TypeRegistry& registry = fuzz::ProgramRegistry();
  const std::unique_ptr<streams::StringCollection> files =
      model::ReadCollectionFile(model::kFileColName, directory, registry);
  if (files == nullptr) fuzz::Broken("no collection from a topic file");

  // The same bytes read from memory: the collection they hold, or none.
  streams::MemoryStream memory(streams::Borrowed{bytes});
  memory.set_registry(registry);
  std::unique_ptr<streams::StringCollection> held =
      memory.ReadObjectAs<streams::StringCollection>();
  if (held != nullptr && memory.ok()) {
    if (!SameEntries(*files, *held)) fuzz::Broken("a topic file read as other entries");
  } else if (files->size() != 0) {
    fuzz::Broken("entries from a topic file that holds no collection");
  }

  const int count = static_cast<int>(files->size());
  for (int n : {-1, 0, 1, count - 1, count, count + 1}) {
    const std::optional<model::TopicStrings> entry = model::TopicEntry(n, directory, registry);
    const bool inside = n >= 0 && n < count;
    if (entry.has_value() != inside) fuzz::Broken("a topic entry inside or outside the files");
    if (!entry.has_value()) continue;
    const std::string& text = files->At(static_cast<std::size_t>(n));
    if (entry->file != text || entry->name != model::StripTildes(text))
      fuzz::Broken("a topic entry that is not the files' entry");
  }
  return 0;
}
