// The viewer's TextSource over the article text store: LoadText and SaveText on one store file
// with its index table, and the title lookup in that table.
//
// Two stores exist: "texts.res" indexed by "texts", and the private additions, "private.res"
// indexed by "privtexts". A database made without "privtexts" still opens; its private source
// has no index cursor, and the store then shows one blank line and says that private additions
// cannot be stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/reporter.h"
#include "platform/os/paths.h"
#include "tables/cursor.h"
#include "viewer/text_source.h"

namespace viewer {

inline constexpr std::string_view kTextsContainer = "texts.res";
inline constexpr std::string_view kPrivateContainer = "private.res";

// Where the store file `container` of the program's directory lives: in `directory`, or under
// the texts path of "morvalen.env" (line 8, code page 866) when that is not empty. It may be a DOS
// path (its drive mapped as os::MapDosPath does) or a native one; a relative one is taken from
// `directory`, where the program runs. Not ok when the drive is not mapped.
os::MappedPath StoreFilePath(const std::string& directory, std::string_view texts_path,
                             std::string_view container);

class StoreTextSource : public TextSource {
 public:
  // REQUIRES: `index` is null or a cursor with the "texts" layout ("texts" or "privtexts");
  // it and `reporter` outlive the source. `store_file` is a native path.
  StoreTextSource(tables::Cursor* index, std::string store_file,
                  const model::Reporter& reporter = model::NoReporter());

  std::optional<std::vector<std::string>> LoadText(ArticleNo article_number) override;
  streams::Status SaveText(const std::vector<std::string>& lines, ArticleNo article_number,
                           const std::string& title) override;
  // Field 5 of the index row of the article; empty without a row or without an index.
  std::string Title(ArticleNo article_number) override;

  tables::Cursor* index() const { return index_; }
  const std::string& store_file() const { return store_file_; }

 private:
  tables::Cursor* index_;  // not owned; null when the store has no index table
  std::string store_file_;
  const model::Reporter& reporter_;
};

}  // namespace viewer
