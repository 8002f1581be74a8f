// The two directions of the mapping between article numbers and file names.
//
// Link markup names its target article by file name ("filename" table); an article written to a
// file is offered a name of its own ("numfile" table). These lookups are the only access the
// program makes to the two tables: they never lock, refresh or write, and search errors are not
// shown (a failed lookup reads as "not there").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tables/cursor.h"

namespace model {

// The article number of a file name (code page 866), or 0 when the name is not in "filename".
// REQUIRES: `filename` is a cursor on "filename". Changes its buffer and position.
std::int32_t ArticleNoOfFile(tables::Cursor& filename, std::string_view file_name);

// The file name (code page 866) of an article number, or empty when it is not in "numfile".
// REQUIRES: `numfile` is a cursor on "numfile". Changes its buffer and position.
std::string FileOfArticleNo(tables::Cursor& numfile, std::int32_t article_no);

}  // namespace model
