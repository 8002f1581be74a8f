#include "viewer/store_text_source.h"

#include <utility>

#include "cards/reference_list.h"
#include "store/text_store.h"

namespace viewer {

os::MappedPath StoreFilePath(const std::string& directory, std::string_view textsPath,
                             std::string_view container) {
  if (textsPath.empty()) {
    return {true,
            (directory.empty() ? std::string(".") : directory) + "/" + std::string(container),
            {}};
  }
  std::string dosPath(textsPath);
  if (dosPath.back() != '\\' && dosPath.back() != '/') dosPath += '\\';
  dosPath += container;
  os::MappedPath mapped = os::MapDosPath(dosPath);
  if (mapped.ok && !mapped.path.empty() && mapped.path.front() != '/' && !directory.empty() &&
      directory != ".") {
    mapped.path = directory + "/" + mapped.path;
  }
  return mapped;
}

StoreTextSource::StoreTextSource(tables::Cursor* index, std::string storeFile,
                                 const store::Reporter& reporter)
    : index_(index), storeFile_(std::move(storeFile)), reporter_(reporter) {}

std::optional<std::vector<std::string>> StoreTextSource::LoadText(ArticleNo articleNumber) {
  return store::LoadText(articleNumber, index_, storeFile_, reporter_);
}

streams::Status StoreTextSource::SaveText(const std::vector<std::string>& lines,
                                          ArticleNo articleNumber, const std::string& title) {
  return store::SaveText(lines, articleNumber, index_, storeFile_, title, reporter_);
}

std::string StoreTextSource::Title(ArticleNo articleNumber) {
  return index_ == nullptr ? std::string() : cards::ArticleTitle(*index_, articleNumber);
}

}  // namespace viewer
