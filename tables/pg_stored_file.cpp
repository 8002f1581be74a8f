/*
 * Keeps a store file on the server as a row with its size and a set of numbered pages, and turns
 * byte offsets into page ranges. The size decides what can be read; pages that are missing or
 * short are filled up with zeros by ReadPages. WriteAt and Truncate run inside the database's
 * Write and first lock the size row, which holds off other writers of the same file until the
 * transaction ends. They then change the pages and last the size, so that all of it commits or is
 * undone together.
 */
#include "tables/pg_stored_file.h"

#include <algorithm>
#include <vector>

#include "tables/pg_database.h"
#include "tables/pg_schema.h"

namespace tables {
namespace {

constexpr std::uint64_t kPage = pg::kStorePageBytes;

constexpr char kSize[] = "SELECT size FROM engine_store_files WHERE name = $1";
constexpr char kLockedSize[] = "SELECT size FROM engine_store_files WHERE name = $1 FOR UPDATE";
constexpr char kPages[] =
    "SELECT page, bytes FROM engine_store_pages WHERE name = $1 AND page BETWEEN $2::bigint"
    " AND $3::bigint ORDER BY page";
// Replaces the whole page, so the caller has to supply the bytes it wants kept as well as the new
// ones.
constexpr char kPutPage[] =
    "INSERT INTO engine_store_pages (name, page, bytes) VALUES ($1, $2::bigint, $3::bytea)"
    " ON CONFLICT (name, page) DO UPDATE SET bytes = excluded.bytes";
constexpr char kSetSize[] = "UPDATE engine_store_files SET size = $2::bigint WHERE name = $1";
constexpr char kDropPages[] =
    "DELETE FROM engine_store_pages WHERE name = $1 AND page >= $2::bigint";
// Two stations may create the same file at once: the second insert does nothing and both go on
// with the one row.
constexpr char kCreate[] =
    "INSERT INTO engine_store_files (name, size) VALUES ($1, 0) ON CONFLICT DO NOTHING";

}  // namespace

// Reading the size serves as the test for existence; its value is not used. *out stays null unless
// kOk is returned.
ResultCode PgStoredFile::Open(PgDatabase& database, std::string_view name, bool create,
                              std::unique_ptr<StoredFile>* out) {
  out->reset();
  std::unique_ptr<PgStoredFile> file(new PgStoredFile(database));
  file->name_ = std::string(name);
  std::uint64_t size = 0;
  ResultCode rc = file->Size(&size);
  if (rc == code::kCannotOpenFile && create) {
    // The -1 and the null row mean that no table or row bracket is taken, since a store file is
    // not one of the layout's tables.
    rc = database.Write(-1, nullptr, [&] {
      pg::Params params;
      params.AddText(name);
      return database.conn().Run(database.Cached(kCreate), params);
    });
    if (rc == code::kOk) rc = file->Size(&size);
  }
  if (rc != code::kOk) return rc;
  *out = std::move(file);
  return code::kOk;
}

ResultCode PgStoredFile::Size(std::uint64_t* size) { return ReadSize(false, size); }

// With `lock` the row stays locked until the transaction ends, so the size cannot change between
// this read and SetSize. Without that, two writers growing the file could start from the same size
// and the later one could set it too small.
ResultCode PgStoredFile::ReadSize(bool lock, std::uint64_t* size) {
  pg::Params params;
  params.AddText(name_);
  pg::Result result;
  const ResultCode rc =
      database_.conn().Run(database_.Cached(lock ? kLockedSize : kSize), params, &result);
  if (rc != code::kOk) return rc;
  if (result.rows() == 0) return code::kCannotOpenFile;  // none, or removed meanwhile
  *size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, result.Int64(0, 0)));
  return code::kOk;
}

// `first` and `last` are both included, and `last` must not be below `first`. *out gets whole
// pages, at most the last of which reaches past the file's end; cutting it to the size is left to
// the caller.
ResultCode PgStoredFile::ReadPages(std::uint64_t first, std::uint64_t last, std::string* out) {
  pg::Params params;
  params.AddText(name_);
  params.AddInt(static_cast<std::int64_t>(first));
  params.AddInt(static_cast<std::int64_t>(last));
  pg::Result result;
  const ResultCode rc = database_.conn().Run(database_.Cached(kPages), params, &result);
  if (rc != code::kOk) return rc;
  // Filled with zeros first, so a page without a row, or the rest of a short one, needs no further
  // step.
  out->assign((last - first + 1) * kPage, '\0');
  std::string bytes;
  for (int r = 0; r < result.rows(); ++r) {
    const auto page = static_cast<std::uint64_t>(result.Int64(r, 0));
    if (page < first || page > last || !pg::DecodeBytea(result.Text(r, 1), &bytes)) {
      return code::kDatabaseDamaged;
    }
    // A page longer than a page (written by another program) is read as far as a page goes.
    std::copy_n(bytes.data(), std::min<std::size_t>(bytes.size(), kPage),
                out->data() + (page - first) * kPage);
  }
  return code::kOk;
}

ResultCode PgStoredFile::ReadAt(std::uint64_t offset, std::size_t n, std::string* out) {
  std::uint64_t size = 0;
  ResultCode rc = Size(&size);
  if (rc != code::kOk) return rc;
  // Testing the offset first keeps size - offset from wrapping, and comparing n with the
  // difference avoids an overflow in offset + n. A read that goes past the end fails as a whole
  // instead of returning fewer bytes.
  if (offset > size || n > size - offset) return code::kEndOfTable;
  out->clear();
  // Has to return before the page numbers are worked out: at offset 0, offset + n - 1 would wrap.
  if (n == 0) return code::kOk;
  const std::uint64_t first = offset / kPage;
  // Example: 4 bytes at offset 8190 end at byte 8193, so pages 0 and 1 are read and the result is
  // cut from position 8190.
  const std::uint64_t last = (offset + n - 1) / kPage;
  std::string pages;
  rc = ReadPages(first, last, &pages);
  if (rc != code::kOk) return rc;
  out->assign(pages, static_cast<std::size_t>(offset - first * kPage), n);
  return code::kOk;
}

ResultCode PgStoredFile::PutPage(std::uint64_t page, std::string_view bytes) {
  pg::Params params;
  params.AddText(name_);
  params.AddInt(static_cast<std::int64_t>(page));
  params.AddBytes(bytes);
  return database_.conn().Run(database_.Cached(kPutPage), params);
}

ResultCode PgStoredFile::SetSize(std::uint64_t size) {
  pg::Params params;
  params.AddText(name_);
  params.AddInt(static_cast<std::int64_t>(size));
  return database_.conn().Run(database_.Cached(kSetSize), params);
}

ResultCode PgStoredFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (bytes.empty()) return code::kOk;
  const PgDatabase::EndsBusyWait end_wait{&database_};
  // Write may undo this body and run it again when another transaction is in the way, so
  // everything is worked out anew from the size read inside it.
  return database_.Write(-1, nullptr, [&] {
    std::uint64_t size = 0;
    ResultCode rc = ReadSize(true, &size);
    if (rc != code::kOk) return rc;
    const std::uint64_t end = offset + bytes.size();
    const std::uint64_t first = offset / kPage;
    const std::uint64_t last = (end - 1) / kPage;
    // The pages as they are, then the new bytes over them; only the first and the last can be
    // partly kept, and a page past the old end holds nothing worth reading.
    std::string pages((last - first + 1) * kPage, '\0');
    const std::uint64_t stored_pages = (size + kPage - 1) / kPage;
    // Example: 400 bytes at 8000 in a file of 8100 end at 8400. Page 0 is read to keep its first
    // 8000 bytes; page 1 is not, as it lies past the one stored page. They are then stored with
    // 8192 and 208 bytes.
    for (std::uint64_t edge : first == last ? std::vector<std::uint64_t>{first}
                                            : std::vector<std::uint64_t>{first, last}) {
      // An edge page needs no reading when the new bytes cover it from its start to its end, or to
      // the end of the file.
      const bool whole = (edge == first ? offset % kPage == 0 : true) &&
                         (edge == last ? end % kPage == 0 || end >= size : true);
      if (whole || edge >= stored_pages) continue;
      std::string page;
      rc = ReadPages(edge, edge, &page);
      if (rc != code::kOk) return rc;
      std::copy(page.begin(), page.end(),
                pages.begin() + static_cast<std::ptrdiff_t>((edge - first) * kPage));
    }
    std::copy(bytes.begin(), bytes.end(),
              pages.begin() + static_cast<std::ptrdiff_t>(offset - first * kPage));
    const std::uint64_t new_size = std::max(size, end);
    for (std::uint64_t page = first; page <= last && rc == code::kOk; ++page) {
      // The last page of the file is kept only as long as the file goes.
      const std::uint64_t page_end = std::min((page + 1) * kPage, new_size);
      rc = PutPage(page,
                   std::string_view(pages).substr((page - first) * kPage, page_end - page * kPage));
    }
    if (rc == code::kOk && new_size != size) rc = SetSize(new_size);
    return rc;
  });
}

ResultCode PgStoredFile::Truncate(std::uint64_t size) {
  const PgDatabase::EndsBusyWait end_wait{&database_};
  return database_.Write(-1, nullptr, [&] {
    std::uint64_t old_size = 0;
    ResultCode rc = ReadSize(true, &old_size);
    if (rc != code::kOk || old_size == size) return rc;
    // Rounded up. Cutting 20000 bytes to 10000 keeps 2 pages, so those from number 2 on are
    // deleted and page 1 is shortened to 1808 bytes. When the file grows, only the size changes
    // and the added part reads as zeros.
    const std::uint64_t keep = (size + kPage - 1) / kPage;  // pages still holding bytes
    pg::Params params;
    params.AddText(name_);
    params.AddInt(static_cast<std::int64_t>(keep));
    rc = database_.conn().Run(database_.Cached(kDropPages), params);
    // The last page kept loses what lies past the new end, so that a later growth reads zeros.
    if (rc == code::kOk && size < old_size && size % kPage != 0) {
      std::string page;
      rc = ReadPages(keep - 1, keep - 1, &page);
      if (rc == code::kOk) rc = PutPage(keep - 1, std::string_view(page).substr(0, size % kPage));
    }
    if (rc == code::kOk) rc = SetSize(size);
    return rc;
  });
}

ResultCode PgStoredFile::Sync() {
  // Each write outside a transaction is committed when it returns, and the server's commit is
  // durable (synchronous_commit); inside RunInTransaction the writes become durable with its
  // commit, together with the rows that point at them.
  return code::kOk;
}

}  // namespace tables
