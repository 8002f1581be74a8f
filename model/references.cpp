/*
 * Keeps the back references in "infto" and lists an article's referrers under their titles from
 * "texts". Each function fills the key fields of the cursor's own record and then searches or
 * inserts, so a call overwrites whatever record and position the caller had there.
 */
#include "model/references.h"

#include <algorithm>
#include <utility>

#include "platform/streams/cp866.h"

namespace model {

namespace {

// "infto" fields.
constexpr int kTargetNo = 1;
constexpr int kReferringNo = 2;
constexpr int kReferringTitle = 3;
// "texts" fields.
constexpr int kTextsArticleNo = 1;
constexpr int kTextsTitle = 5;

constexpr int kFirstMatch = static_cast<int>(tables::SearchMode::kFirstMatch);

}  // namespace

// The search finds the first title not less than the new one, so equal titles end up in the
// reverse of their insertion order.
void ReferenceItems::Insert(ReferenceItem item) {
  // Before the equal titles: std::string compares bytes as unsigned, the code page's order.
  auto at =
      std::lower_bound(items_.begin(), items_.end(), item.title,
                       [](const ReferenceItem& i, const std::string& t) { return i.title < t; });
  items_.insert(at, std::move(item));
}

tables::ResultCode AddReference(tables::Cursor& infto, ArticleNo referring, std::string_view title,
                                ArticleNo referenced) {
  tables::Record& record = infto.record();
  record.Clear();
  tables::ResultCode rc = record.PutInt32(kTargetNo, referenced);
  // Each step runs only while the code is still zero, so the first failure is returned and a
  // half-filled record is never inserted.
  if (rc == tables::code::kOk) rc = record.PutInt32(kReferringNo, referring);
  if (rc == tables::code::kOk) rc = record.PutText(kReferringTitle, title);
  if (rc == tables::code::kOk) rc = infto.Insert();
  return rc;
}

// Both key fields take part in the search, since the target alone could match the reference of
// another article and delete that one.
void RemoveReference(tables::Cursor& infto, ArticleNo referring, ArticleNo referenced) {
  tables::Record& record = infto.record();
  record.Clear();
  if (record.PutInt32(kTargetNo, referenced) != tables::code::kOk ||
      record.PutInt32(kReferringNo, referring) != tables::code::kOk ||
      infto.Search(kFirstMatch, 2) != tables::code::kOk) {
    return;
  }
  (void)infto.DeleteCurrent();
}

std::string ArticleTitle(tables::Cursor& texts, ArticleNo article) {
  tables::Record& record = texts.record();
  record.Clear();
  std::string title;
  bool blank = false;
  // The search only needs the article number; ReadCurrent then has to bring the row into the
  // record before its title can be taken.
  if (record.PutInt32(kTextsArticleNo, article) != tables::code::kOk ||
      texts.Search(kFirstMatch, 1) != tables::code::kOk ||
      texts.ReadCurrent() != tables::code::kOk ||
      record.GetText(kTextsTitle, &title, &blank) != tables::code::kOk) {
    return {};
  }
  return title;
}

// Searching by the target alone lands on its first row, and key order keeps its other rows right
// behind. With keys (5,2), (7,1), (7,4), (9,3) and article 7, the loop collects 1 and 4 and stops
// at target 9. The two cursors must be separate, as each title lookup moves `texts` during the
// walk over `infto`.
ReferenceItems CollectReferrers(tables::Cursor& infto, tables::Cursor& texts, ArticleNo article) {
  ReferenceItems items;
  tables::Record& record = infto.record();
  record.Clear();
  if (record.PutInt32(kTargetNo, article) != tables::code::kOk ||
      infto.Search(kFirstMatch, 1) != tables::code::kOk) {
    return items;
  }
  do {
    std::int32_t target = 0;
    std::int32_t referring = 0;
    bool blank = false;
    if (infto.ReadCurrent() != tables::code::kOk ||
        record.GetInt32(kTargetNo, &target, &blank) != tables::code::kOk || target != article ||
        record.GetInt32(kReferringNo, &referring, &blank) != tables::code::kOk) {
      break;
    }
    items.Insert({ArticleTitle(texts, referring), referring});
  } while (infto.Next() == tables::code::kOk);
  return items;
}

}  // namespace model
