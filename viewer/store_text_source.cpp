#include "viewer/store_text_source.h"

#include <utility>

#include "model/text_store.h"
#include "viewer/reference_list.h"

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
                                 const model::Reporter& reporter)
    : index_(index), storeFile_(std::move(storeFile)), reporter_(reporter) {}

std::optional<std::vector<std::string>> StoreTextSource::LoadText(ArticleNo articleNumber) {
  return model::LoadText(articleNumber, index_, storeFile_, reporter_);
}

streams::Status StoreTextSource::SaveText(const std::vector<std::string>& lines,
                                          ArticleNo articleNumber, const std::string& title) {
  return model::SaveText(lines, articleNumber, index_, storeFile_, title, reporter_);
}

std::string StoreTextSource::Title(ArticleNo articleNumber) {
  return index_ == nullptr ? std::string() : model::ArticleTitle(*index_, articleNumber);
}

}  // namespace viewer
