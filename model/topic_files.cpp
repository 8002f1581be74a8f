#include "model/topic_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/paths.h"
#include "platform/streams/file_stream.h"

namespace model {

namespace {

constexpr int kEmptyListDelta = 8;

std::unique_ptr<streams::StringCollection> EmptyList() {
  return std::make_unique<streams::StringCollection>(0, kEmptyListDelta);
}

// Creates `path` empty when it does not exist. O_EXCL: a file that exists but could not be
// opened (no permission, a race with another station) is never truncated.
void CreateEmptyIfMissing(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::unique_ptr<streams::StringCollection> ReadCollectionFile(
    std::string_view name, const std::filesystem::path& directory,
    const streams::TypeRegistry& registry) {
  const std::string wanted = (directory / name.substr(0, kCollectionFileNameMax)).string();
  const std::string path = os::ResolveIgnoringCase(wanted);

  streams::FileStream file(path, streams::FileMode::kRead, streams::FileStream::kDefaultBufferSize);
  if (!file.ok()) {
    if (file.status().error_number() == ENOENT) CreateEmptyIfMissing(wanted);
    return EmptyList();
  }
  file.set_registry(registry);
  std::unique_ptr<streams::StringCollection> list = file.ReadObjectAs<streams::StringCollection>();
  (void)file.Close();  // read errors are never reported: the list read (or none) is the answer
  if (!list || !file.ok()) return EmptyList();
  return list;
}

std::optional<TopicStrings> TopicEntry(int n, const std::filesystem::path& directory,
                                       const streams::TypeRegistry& registry) {
  if (n < 0) return std::nullopt;
  const auto index = static_cast<std::size_t>(n);
  // Both files are read even when the first lacks the entry, so a missing one is always made.
  const auto files = ReadCollectionFile(kFileColName, directory, registry);
  const auto names = ReadCollectionFile(kNameColName, directory, registry);
  if (index >= files->size() || index >= names->size()) return std::nullopt;
  return TopicStrings{files->At(index), StripTildes(names->At(index))};
}

std::string StripTildes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '~') out.push_back(c);
  }
  return out;
}

}  // namespace model
