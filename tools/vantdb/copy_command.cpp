/*
 * Copies the rows and store files of one vantdb database into an empty one, then checks the
 * result. RunCopyCommand turns the operands into two places and hands them to a Copy, whose Run
 * opens both sides, copies and compares. A TableCopy holds the cursors of one table, a StoreCopy
 * the two sides of one store file; the steps fill and read these shared lists, so their order
 * matters. Where the target keeps its stores outside the database, they are written before the row
 * transaction and taken back by hand on failure; otherwise they are written inside it.
 */
#include "tools/vantdb/copy_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>

#include "model/store_file.h"
#include "platform/os/command_line.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "tables/record.h"
#include "tools/vantdb/database_place.h"
#include "tools/vantdb/index_commands.h"

namespace vantdb {
namespace {

namespace code = tables::code;
using model::StoreFile;
using streams::Status;
using tables::ResultCode;

int Usage(std::ostream& err, const std::string& problem) {
  return os::UsageError(err, "vantdb", problem);
}

// Puts every field of `from` that is not blank into `to`, by the layout's types.
ResultCode CopyFields(const tables::Record& from, tables::Record& to) {
  // The target cursor's record is filled again for each row and blank fields are skipped below, so
  // without this a blank could keep the previous row's value.
  to.Clear();
  const auto& fields = from.layout().fields;
  for (int f = 1; f <= static_cast<int>(fields.size()); ++f) {
    bool blank = false;
    ResultCode rc = code::kOk;
    switch (fields[static_cast<std::size_t>(f - 1)].type) {
      case tables::FieldType::kInt16: {
        std::int16_t value = 0;
        rc = from.GetInt16(f, &value, &blank);
        // A blank is left out rather than written as 0, so the target can still tell it from a
        // stored zero.
        if (rc == code::kOk && !blank) rc = to.PutInt16(f, value);
        break;
      }
      case tables::FieldType::kInt32: {
        std::int32_t value = 0;
        rc = from.GetInt32(f, &value, &blank);
        if (rc == code::kOk && !blank) rc = to.PutInt32(f, value);
        break;
      }
      case tables::FieldType::kDate: {
        tables::Date value;
        rc = from.GetDate(f, &value, &blank);
        if (rc == code::kOk && !blank) rc = to.PutDate(f, value);
        break;
      }
      case tables::FieldType::kText: {
        std::string value;
        rc = from.GetText(f, &value, &blank);
        if (rc == code::kOk && !blank) rc = to.PutText(f, value);
        break;
      }
    }
    if (rc != code::kOk) return rc;
  }
  return code::kOk;
}

// One of the six tables on both sides. A source without "privtexts" has no cursor for it.
struct TableCopy {
  const tables::TableLayout* layout = nullptr;
  std::unique_ptr<tables::Cursor> from;
  std::unique_ptr<tables::Cursor> to;
  std::int64_t copied = 0;
  std::string failure;  // what went wrong, for the message
};

// One store file on both sides: the path (or name) on each, and the source's file if it has one.
struct StoreCopy {
  std::string from_path;
  std::string to_path;
  std::unique_ptr<StoreFile> from;
  // Stays 0 when the source has no such file; otherwise OpenStores reads it once, and it is the
  // number of bytes to copy.
  std::uint64_t size = 0;
  bool made = false;  // the target's file was created by the copy (a directory's)
};

std::string Rows(std::int64_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

bool EngineFailed(ResultCode rc, const std::string& what, std::ostream& err) {
  if (rc == code::kOk) return false;
  err << "vantdb: " << what << ": " << tables::ErrorReportText(rc) << "\n";
  return true;
}

// Every row of the source table into the target, in key order, appended by batches.
ResultCode CopyRows(TableCopy& table) {
  if (table.from == nullptr) return code::kOk;
  // `read` follows the source and `rc` the target. The callback can only answer true or false, and
  // its false stands for the end of the table as well as for a failed read, so `read` keeps which
  // it was.
  ResultCode read = table.from->GoToBegin();
  std::int64_t given = 0;
  ResultCode rc = code::kOk;
  if (read == code::kOk) {
    rc = table.to->AppendAll(
        [&] {
          read = table.from->Next();
          if (read == code::kOk) read = table.from->ReadCurrent();
          if (read == code::kOk) read = CopyFields(table.from->record(), table.to->record());
          if (read != code::kOk) return false;
          ++given;
          return true;
        },
        &table.copied);
  }
  if (read != code::kOk && read != code::kEndOfTable) {
    // With 41 rows handed over, the row that failed is number 42.
    table.failure = "row " + std::to_string(given + 1) + " of " + std::string(table.layout->name) +
                    " in the source";
    return read;
  }
  if (rc != code::kOk) {
    // Rows go in by batches, so the failing one is known only as a range: with 200 copied and 250
    // given, the message says rows 201 to 250.
    table.failure = "rows " + std::to_string(table.copied + 1) + " to " + std::to_string(given) +
                    " of " + std::string(table.layout->name) + " in the target";
  }
  return rc;
}

// One run of the copy. The streams are held by reference and must outlive the object. A failed Run
// leaves its lists filled, so each copy needs a fresh object.
class Copy {
 public:
  Copy(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  int Run(const DatabasePlace& from, const DatabasePlace& to) {
    if (!from_.Open(from, err_) || !to_.Open(to, err_)) return 1;
    // TargetIsEmpty counts through the target cursors that OpenTables makes, and no row or store
    // byte is written until all three have passed.
    if (!OpenTables() || !TargetIsEmpty() || !OpenStores()) return 1;
    // "on the server ..." names a place; here it is what is copied.
    auto named = [](std::string place) {
      // Drops the three characters "on ", so "on the server x" becomes "the server x"; other text
      // is returned unchanged.
      return place.rfind("on ", 0) == 0 ? place.substr(3) : place;
    };
    out_ << "copying " << named(from_.where()) << " into " << named(to_.where()) << "\n";
    if (!CopyEverything()) return 1;
    const bool equal = Compare();
    // Asked now because Close resets the database pointer.
    const bool indexes = to_.database->keeps_search_indexes();
    const std::string target_directory = to.directory;
    // Files and cursors go before their databases.
    stores_.clear();
    tables_.clear();
    to_.Close();
    from_.Close();
    // A database file keeps the search indexes; they are made from what the copy wrote.
    if (indexes && !MakeSearchIndexes(target_directory, Indexes::kBoth, out_, err_)) {
      err_ << "vantdb: the copy is whole, but its search indexes were not made (vantdb index "
              "rebuild makes them)\n";
      return 1;
    }
    // A difference gives 1 although the rows are already committed and stay in the target.
    return equal ? 0 : 1;
  }

 private:
  bool OpenTables() {
    for (const tables::TableLayout& layout : tables::AllLayouts()) {
      TableCopy table;
      table.layout = &layout;
      const std::string name(layout.name);
      std::string detail;
      ResultCode rc = from_.database->OpenCursor(name, &table.from, &detail);
      // Only the source may lack a table, and only one that its layout does not mark as required;
      // the same result from the target below is an error.
      if (rc == code::kTableNotFound && !layout.required) {
        out_ << "note: " << from_.where() << " has no table " << name
             << "; the copy's stays empty\n";
        // A null `from` is how CopyRows and Compare recognise the missing table.
        table.from.reset();
      } else if (rc != code::kOk) {
        err_ << "vantdb: " << from_.where() << ": "
             << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
        return false;
      }
      rc = to_.database->OpenCursor(name, &table.to, &detail);
      if (rc != code::kOk) {
        err_ << "vantdb: " << to_.where() << ": "
             << (detail.empty() ? tables::ErrorReportText(rc) : detail)
             << " (the target is made by vantdb create)\n";
        return false;
      }
      tables_.push_back(std::move(table));
    }
    return true;
  }

  // Goes through all the tables and both stores before answering, so one run reports everything
  // that is in the way; only a failed count returns at once.
  bool TargetIsEmpty() {
    bool empty = true;
    for (TableCopy& table : tables_) {
      std::int32_t count = 0;
      if (EngineFailed(table.to->RecordCount(&count),
                       to_.where() + ": " + std::string(table.layout->name), err_)) {
        return false;
      }
      if (count != 0) {
        err_ << "vantdb: " << to_.where() << ": " << table.layout->name << " holds " << Rows(count)
             << "\n";
        empty = false;
      }
    }
    for (const std::string* path : {&to_.texts_file, &to_.private_file}) {
      std::unique_ptr<StoreFile> file;
      const Status status = StoreFile::Open(*to_.database, *path, StoreFile::Mode::kRead,
                                            StoreFile::Missing::kFail, &file);
      std::uint64_t size = 0;
      // Empty means a file of 0 bytes or no file at all (ENOENT on the next line). Other outcomes,
      // such as a file that cannot be opened, refuse the copy.
      if (status.ok() && file->Size(&size).ok() && size == 0) continue;
      if (!status.ok() && status.error_number() == ENOENT) continue;
      err_ << "vantdb: " << to_.StoreName(*path) << ": "
           << (status.ok() ? "holds " + std::to_string(size) + " bytes" : status.ToString())
           << "\n";
      empty = false;
    }
    if (!empty) {
      err_ << "vantdb: the target is not empty; copy only into a database just made by vantdb "
              "create\n";
    }
    return empty;
  }

  bool OpenStores() {
    const std::pair<const std::string*, const std::string*> paths[] = {
        {&from_.texts_file, &to_.texts_file}, {&from_.private_file, &to_.private_file}};
    for (const auto& [from_path, to_path] : paths) {
      StoreCopy store;
      store.from_path = *from_path;
      store.to_path = *to_path;
      const Status status =
          StoreFile::Open(*from_.database, store.from_path, StoreFile::Mode::kRead,
                          StoreFile::Missing::kFail, &store.from);
      // The source may lack the file: `from` then stays null and `size` 0, which WriteStore treats
      // like an empty store.
      if (!status.ok() && status.error_number() != ENOENT) {
        err_ << "vantdb: " << from_.StoreName(store.from_path) << ": " << status.ToString() << "\n";
        return false;
      }
      if (store.from != nullptr && !store.from->Size(&store.size).ok()) {
        err_ << "vantdb: " << from_.StoreName(store.from_path) << ": its size cannot be read\n";
        return false;
      }
      stores_.push_back(std::move(store));
    }
    return true;
  }

  // The target's store file of `store`, with the source's bytes.
  Status WriteStore(StoreCopy& store) {
    if (store.from == nullptr || store.size == 0) return Status::Ok();
    std::unique_ptr<StoreFile> file;
    // Must come before the open with kCreate, after which a file that was there and one just
    // created look the same.
    const bool existed = StoreFile::Open(*to_.database, store.to_path, StoreFile::Mode::kRead,
                                         StoreFile::Missing::kFail, &file)
                             .ok();
    Status status = StoreFile::Open(*to_.database, store.to_path, StoreFile::Mode::kReadWrite,
                                    StoreFile::Missing::kCreate, &file);
    if (!status.ok()) return status;
    // UndoStores deletes the files marked here. The mark is set before the bytes are written, so a
    // file whose copy breaks off halfway is deleted too.
    store.made = !existed && !file->in_database();
    status = CopyStoreBytes(*store.from, store.size, *file);
    // The transaction does not cover bytes outside the database, so they are synced before the
    // rows that point into them commit.
    if (status.ok() && !file->in_database()) status = file->Sync();
    return status;
  }

  // Takes back what WriteStore wrote into the directory, after a failure.
  void UndoStores() {
    for (StoreCopy& store : stores_) {
      std::unique_ptr<StoreFile> file;
      // A file the copy created is deleted; one that was there before is cut to 0 bytes, the size
      // TargetIsEmpty required of it.
      if (store.made) {
        (void)::unlink(store.to_path.c_str());
      } else if (!to_.database->keeps_store_files() &&
                 StoreFile::Open(*to_.database, store.to_path, StoreFile::Mode::kReadWrite,
                                 StoreFile::Missing::kFail, &file)
                     .ok()) {
        (void)file->Truncate(0);
      }
    }
  }

  bool CopyEverything() {
    const bool in_database = to_.database->keeps_store_files();
    // A directory's store files are written first: no row points into them before the rows
    // commit, and a failure removes them again.
    Status status;
    for (StoreCopy& store : stores_) {
      if (!in_database && status.ok()) status = WriteStore(store);
    }
    std::string failure;
    // A store failure becomes an I/O code here, so the transaction is not started.
    ResultCode rc = status.ok() ? code::kOk : code::kIoError;
    if (rc == code::kOk) {
      // A result other than kOk from the callback undoes what it wrote, rows and in-database
      // stores alike.
      rc = to_.database->RunInTransaction([&]() -> ResultCode {
        for (TableCopy& table : tables_) {
          const ResultCode copied = CopyRows(table);
          if (copied != code::kOk) {
            failure = table.failure;
            return copied;
          }
        }
        for (StoreCopy& store : stores_) {
          if (!in_database) break;
          status = WriteStore(store);
          // This code only makes the transaction fail; the text for the message stays in the outer
          // `status`.
          if (!status.ok()) return code::kIoError;
        }
        return code::kOk;
      });
    }
    if (rc == code::kOk) return true;
    if (!in_database) UndoStores();
    if (!status.ok()) {
      err_ << "vantdb: " << status.ToString() << "\n";
    } else {
      // `failure` is empty when no table reported an error but the transaction itself failed, for
      // instance at commit; the message then names the target.
      EngineFailed(rc, failure.empty() ? to_.where() : failure, err_);
    }
    err_ << "vantdb: nothing was copied; " << to_.where() << " is as it was\n";
    return false;
  }

  // Counts every table on both sides and compares the store files; prints both.
  bool Compare() {
    bool equal = true;
    for (TableCopy& table : tables_) {
      std::int32_t in_source = 0;
      std::int32_t in_target = 0;
      const std::string name(table.layout->name);
      // A table missing from the source keeps its count of 0, so the copy's count must be 0 too.
      if ((table.from != nullptr &&
           EngineFailed(table.from->RecordCount(&in_source), from_.where() + ": " + name, err_)) ||
          EngineFailed(table.to->RecordCount(&in_target), to_.where() + ": " + name, err_)) {
        equal = false;
        continue;
      }
      out_ << name << ": " << Rows(in_source) << " in the source, " << in_target
           << " in the copy\n";
      // Three numbers must agree: 120 rows in the source, 120 appended and 119 in the target is
      // reported as 119 rows of 120.
      if (in_source != in_target || table.copied != in_source) {
        err_ << "vantdb: " << name << ": the copy holds " << Rows(in_target) << " of " << in_source
             << "\n";
        equal = false;
      }
    }
    for (StoreCopy& store : stores_) {
      std::unique_ptr<StoreFile> copy;
      const Status opened = StoreFile::Open(*to_.database, store.to_path, StoreFile::Mode::kRead,
                                            StoreFile::Missing::kFail, &copy);
      std::uint64_t copied = 0;
      // This is the verdict when the target has no file: equal if the source has no bytes either,
      // different otherwise. SameStoreBytes replaces it when both files are open.
      bool same = store.from == nullptr || store.size == 0;
      Status status;
      if (opened.ok()) {
        status = copy->Size(&copied);
        if (status.ok() && store.from != nullptr)
          status = SameStoreBytes(*store.from, *copy, &same);
      } else if (opened.error_number() != ENOENT) {
        status = opened;
      }
      const std::string name = StoreFile::StoredName(store.to_path);
      if (!status.ok()) {
        err_ << "vantdb: " << to_.StoreName(store.to_path) << ": " << status.ToString() << "\n";
        equal = false;
        continue;
      }
      out_ << name << ": " << store.size << " bytes in the source, " << copied << " in the copy\n";
      if (!same) {
        err_ << "vantdb: " << name << ": the copy's bytes differ from the source's\n";
        equal = false;
      }
    }
    if (equal) {
      out_ << "copied: the copy holds what the source holds\n";
    } else {
      err_ << "vantdb: the copy differs from the source\n";
    }
    return equal;
  }

  std::ostream& out_;
  std::ostream& err_;
  // Members are destroyed in reverse order, so on an early return the stores and cursors below go
  // before the databases they belong to. Keep them declared after these two.
  PlacedDatabase from_;
  PlacedDatabase to_;
  std::vector<TableCopy> tables_;
  std::vector<StoreCopy> stores_;
};

}  // namespace

int RunCopyCommand(const std::vector<std::string>& args, const std::string* from_connection,
                   const std::string* to_connection, std::ostream& out, std::ostream& err) {
  // Each connection string replaces one directory operand: with --from-database alone, 1 is left
  // and args must be "copy TO".
  const std::size_t directories =
      2 - (from_connection != nullptr ? 1 : 0) - (to_connection != nullptr ? 1 : 0);
  if (args.size() != 1 + directories) {
    return Usage(err, directories == 2   ? "copy takes FROM and TO"
                      : directories == 1 ? "copy takes one directory besides the database option"
                                         : "copy takes no directory besides both database options");
  }
  // The variable would name one server for both sides.
  if (std::getenv("VANTARO_DATABASE") != nullptr) {
    err << "vantdb: VANTARO_DATABASE names one database for every directory; unset it and name "
           "a database on a server with --from-database or --to-database\n";
    return 1;
  }
  DatabasePlace from;
  DatabasePlace to;
  // args[0] is "copy". `next` moves only when a directory is taken, so a single directory is
  // args[1] whichever side it belongs to.
  std::size_t next = 1;
  if (from_connection != nullptr) {
    from.connection = *from_connection;
  } else {
    from.directory = args[next++];
  }
  if (to_connection != nullptr) {
    to.connection = *to_connection;
  } else {
    to.directory = args[next++];
  }
  // The connections are checked first because `directory` defaults to ".": a copy from a server
  // into "." has equal directories but two different databases.
  if (from.connection.empty() && to.connection.empty() && from.directory == to.directory) {
    return Usage(err, "copy: FROM and TO are the same directory");
  }
  Copy copy(out, err);
  return copy.Run(from, to);
}

}  // namespace vantdb
