/*
 * Works out where a text store file lies, and serves the viewer's text requests by passing them to
 * the model with the index cursor, file path and reporter that the source was built with.
 */
#include "viewer/store_text_source.h"

#include <utility>

#include "model/text_store.h"
#include "viewer/reference_list.h"

namespace viewer {

os::MappedPath StoreFilePath(const std::string& directory, std::string_view texts_path,
                             std::string_view container) {
  if (texts_path.empty()) {
    // For example, an empty directory and "texts.res" give "./texts.res".
    return {true,
            (directory.empty() ? std::string(".") : directory) + "/" + std::string(container),
            {}};
  }
  std::string dos_path(texts_path);
  // Either kind of slash at the end is kept, so "D:\DB" and "D:\DB\" both lead to
  // "D:\DB\texts.res".
  if (dos_path.back() != '\\' && dos_path.back() != '/') dos_path += '\\';
  dos_path += container;
  os::MappedPath mapped = os::MapDosPath(dos_path);
  // Only a relative result is put under `directory`: "db/texts.res" with "/srv/app" becomes
  // "/srv/app/db/texts.res". An empty directory or "." would add nothing.
  if (mapped.ok && !mapped.path.empty() && mapped.path.front() != '/' && !directory.empty() &&
      directory != ".") {
    mapped.path = directory + "/" + mapped.path;
  }
  return mapped;
}

StoreTextSource::StoreTextSource(tables::Cursor* index, std::string store_file,
                                 const model::Reporter& reporter)
    : index_(index), store_file_(std::move(store_file)), reporter_(reporter) {}

std::optional<std::vector<std::string>> StoreTextSource::LoadText(ArticleNo article_number) {
  return model::LoadText(article_number, index_, store_file_, reporter_);
}

streams::Status StoreTextSource::SaveText(const std::vector<std::string>& lines,
                                          ArticleNo article_number, const std::string& title) {
  return model::SaveText(lines, article_number, index_, store_file_, title, reporter_);
}

std::string StoreTextSource::Title(ArticleNo article_number) {
  // ArticleTitle takes a reference, so a missing index has to be caught here; loading and saving
  // pass the pointer on as it is.
  return index_ == nullptr ? std::string() : model::ArticleTitle(*index_, article_number);
}

}  // namespace viewer
