/*
 * Looks up one table row by key: each function puts the key in field 1 of the cursor's own record,
 * searches, reads the row found and takes field 2.
 */
#include "model/article_names.h"

namespace model {

std::int32_t ArticleNoOfFile(tables::Cursor& filename, std::string_view file_name) {
  tables::Record& record = filename.record();
  record.Clear();
  std::int32_t article_no = 0;
  bool blank = false;
  // The steps depend on one another, so the first that fails stops the rest; an engine error gives
  // 0 just like an absent name.
  if (record.PutText(1, file_name) != tables::code::kOk ||
      filename.Search(static_cast<int>(tables::SearchMode::kFirstMatch), 1) != tables::code::kOk ||
      filename.ReadCurrent() != tables::code::kOk ||
      record.GetInt32(2, &article_no, &blank) != tables::code::kOk) {
    return 0;
  }
  return article_no;
}

std::string FileOfArticleNo(tables::Cursor& numfile, std::int32_t article_no) {
  tables::Record& record = numfile.record();
  record.Clear();
  std::string file_name;
  bool blank = false;
  if (record.PutInt32(1, article_no) != tables::code::kOk ||
      numfile.Search(static_cast<int>(tables::SearchMode::kFirstMatch), 1) != tables::code::kOk ||
      numfile.ReadCurrent() != tables::code::kOk ||
      record.GetText(2, &file_name, &blank) != tables::code::kOk) {
    return {};
  }
  return file_name;
}

}  // namespace model
