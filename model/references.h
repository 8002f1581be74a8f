// The back references between articles ("infto"): adding, removing and collecting them.
//
// An "infto" record is one reference: field 1 TargetNo (the referenced article), field 2
// ArticleNo (the referring one), field 3 the referring article's title; the key is fields 1 and
// 2. Titles of referring articles are read from "texts" (field 1 ArticleNo, field 5 Title).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/cursor.h"
#include "tables/result_codes.h"

namespace model {

using ArticleNo = std::int32_t;

struct ReferenceItem {
  std::string title;  // code page 866; empty when "texts" has no row for the article
  ArticleNo article = 0;
  bool operator==(const ReferenceItem&) const = default;
};

// Items sorted by title in byte order (code page 866). Equal titles are all kept; a new item
// goes before the items whose title equals its own.
class ReferenceItems {
 public:
  void Insert(ReferenceItem item);
  const std::vector<ReferenceItem>& items() const { return items_; }
  int size() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  const ReferenceItem& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<ReferenceItem> items_;
};

// Records that `referring` (titled `title`) refers to `referenced`. The program does not look at
// the result (a reference that is there already stays as it was); tools may.
tables::ResultCode AddReference(tables::Cursor& infto, ArticleNo referring, std::string_view title,
                                ArticleNo referenced);

// Removes the reference of `referring` to `referenced`; nothing when there is none. Errors are
// not shown.
void RemoveReference(tables::Cursor& infto, ArticleNo referring, ArticleNo referenced);

// The articles that refer to `article`, read in key order and sorted by their titles from
// "texts". A failed search or read ends the collection with what was found.
ReferenceItems CollectReferrers(tables::Cursor& infto, tables::Cursor& texts, ArticleNo article);

// The title of an article: field 5 of its "texts" row (or any table of that layout), empty
// when there is none. Search errors read as "no row". Moves the cursor.
std::string ArticleTitle(tables::Cursor& texts, ArticleNo article);

}  // namespace model
