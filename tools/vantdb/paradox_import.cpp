/*
 * Builds a new database from a directory of Paradox tables and puts it in place as the last step
 * that can fail. ImportParadox reads every table into memory, writes them to a database in a
 * scratch directory inside DIR, compares the counts, makes the title index and checks the result.
 * Only then is the file renamed to its final name, so an earlier failure leaves an existing
 * database as it was, and the scratch directory removes itself. The helpers return false with a
 * text in *error, and ImportParadox does the printing.
 */
#include "tools/vantdb/paradox_import.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "tables/create_database.h"
#include "tables/layouts.h"
#include "tables/lock_file.h"
#include "tools/vantdb/index_commands.h"
#include "tools/vantdb/paradox_table.h"

namespace vantdb {
namespace {

namespace fs = std::filesystem;

// The engine's lock file beside the database (tables/README.md): its local lock excludes every
// other user of the database.
constexpr char kLockFileName[] = "morvalen.lck";
// SQLite adds these to a database's file name for its rollback journal and its write-ahead log.
constexpr const char* kUnfinishedWrites[] = {"-journal", "-wal"};

// The defaults stand for what the command line leaves out; `read` is passed unchanged to
// ReadParadoxTable.
struct Options {
  std::string source;
  std::string dir = ".";
  bool replace = false;
  ReadOptions read;
};

// Starts after args[0], the command's own name. Options and operands may be mixed in any order,
// and a repeated --codepage overrides the earlier one. On false, *options may be partly filled.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--replace") {
      options->replace = true;
    } else if (arg == "--cut") {
      options->read.cut_long = true;
    } else if (arg == "--codepage" || arg.starts_with("--codepage=")) {
      std::string value;
      if (arg == "--codepage") {
        if (i + 1 >= args.size()) {
          *error = "--codepage needs a number";
          return false;
        }
        // The next argument is taken whatever it looks like, so "--codepage --cut" fails as a bad
        // number instead of switching on --cut.
        value = args[++i];
      } else {
        value = arg.substr(std::strlen("--codepage="));
      }
      int number = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      // from_chars stops at the first character that is no digit, so `end` must have reached the
      // end of the value: "866x" is refused. An empty value sets `ec`, and the range test refuses
      // 0 and 70000.
      if (ec != std::errc() || end != value.data() + value.size() || number < 1 || number > 65535) {
        *error = "--codepage takes a code page number such as 866, not '" + value + "'";
        return false;
      }
      options->read.code_page = number;
    } else if (arg.starts_with("--")) {
      *error = "import-paradox does not know the option '" + arg + "'";
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty() || positional.size() > 2) {
    *error = "import-paradox takes SOURCE [DIR] [--replace] [--cut] [--codepage N]";
    return false;
  }
  options->source = positional[0];
  if (positional.size() == 2) options->dir = positional[1];
  return true;
}

// stat follows symbolic links, so a link to a directory passes.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a dangling symbolic link counts as a name already taken.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The .DB file of `table` in `source`, found without regard to case, as DOS wrote the names.
std::optional<std::string> FindTableFile(const std::string& source, std::string_view table,
                                         std::string* error) {
  const std::string wanted = std::string(table) + ".db";
  std::vector<std::string> found;
  std::error_code ec;
  // The overloads with `ec` do not throw. An error part-way ends the loop too, so `ec` is looked
  // at again before the names found so far are used.
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (SameNameIgnoringCase(name, wanted)) found.push_back(name);
  }
  if (ec) {
    *error = source + " cannot be read: " + ec.message();
    return std::nullopt;
  }
  if (found.empty()) {
    *error = "table " + std::string(table) + " is missing: " + source + " has no file " + wanted +
             " (in any case)";
    return std::nullopt;
  }
  // A case-sensitive file system can hold both "X.DB" and "x.db". Nothing tells which one is
  // current, so neither is chosen.
  if (found.size() > 1) {
    *error = "table " + std::string(table) + " is there twice: " + found[0] + " and " + found[1] +
             "; keep one of them";
    return std::nullopt;
  }
  // The name as it stands on disk is used, since `wanted` may differ from it in case.
  return source + "/" + found[0];
}

// A directory of ours inside DIR, removed with whatever is in it unless the import moved the
// database out of it.
class ScratchDirectory {
 public:
  bool Make(const std::string& dir, std::string* error) {
    std::string pattern = dir + "/.vantdb-import-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place. `path_` is set only once that has
    // succeeded, so after a failure the destructor has nothing to remove.
    if (mkdtemp(pattern.data()) == nullptr) {
      *error = "cannot make a temporary directory in " + dir + ": " + std::strerror(errno);
      return false;
    }
    path_ = pattern;
    return true;
  }
  // Runs on every return from ImportParadox, also after success, when the database has already
  // left the directory. Errors are dropped, as a destructor has nobody to report them to.
  ~ScratchDirectory() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One table on its way from file to database. `layout` is borrowed and must outlive this;
// `written` stays 0 until WriteTables has committed and counted.
struct Table {
  const tables::TableLayout* layout;
  std::string file;
  ImportedTable data;
  long long written = 0;
};

std::string ValueText(const ImportedValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
  return "blank";
}

// Names the record in an error message. The key is taken to be the first `key_fields` fields of
// the layout, so `row` needs at least that many values. Key values 12 and "north" come out as the
// first field's name, 12, a comma, the second field's name and "north" in quotes.
std::string KeyText(const Table& table, const std::vector<ImportedValue>& row) {
  std::string text;
  for (int i = 0; i < table.layout->key_fields; ++i) {
    if (i > 0) text += ", ";
    text += std::string(table.layout->fields[static_cast<std::size_t>(i)].name) + " " +
            ValueText(row[static_cast<std::size_t>(i)]);
  }
  return text;
}

// sqlite3_close refuses to close while statements are still open. In WriteTables the statement
// owners are declared after the connection's, so they are finalized first.
struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

// Writes every row of `tables` into the new database at `path`, in one transaction, and counts
// what each table then holds. False with *error naming the table and record at fault.
bool WriteTables(const std::string& path, std::vector<Table>& tables, std::string* error) {
  sqlite3* raw = nullptr;
  // Without SQLITE_OPEN_CREATE the file must exist already; CreateDatabase has made it together
  // with its tables.
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // SQLite can hand out a connection even when opening fails. Owning it before `rc` is tested gets
  // it closed, and the message can still be read from it.
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  // Any return before COMMIT closes the connection with the transaction open, which rolls all of
  // it back.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    *error = path + ": " + (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
    return false;
  }
  for (Table& table : tables) {
    const tables::TableLayout& layout = *table.layout;
    std::string columns, marks;
    // Builds both lists in step, one mark for each column: fields a and b of table t give "INSERT
    // INTO t (a, b) VALUES (?, ?)". The names go in unquoted, which works because they come from
    // the layouts and not from the imported files.
    for (const tables::FieldLayout& field : layout.fields) {
      if (!columns.empty()) {
        columns += ", ";
        marks += ", ";
      }
      columns += field.name;
      marks += "?";
    }
    const std::string sql =
        "INSERT INTO " + std::string(layout.name) + " (" + columns + ") VALUES (" + marks + ")";
    sqlite3_stmt* raw_statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw_statement, nullptr) != SQLITE_OK) {
      *error = path + ": " + sqlite3_errmsg(db.get());
      return false;
    }
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> insert(raw_statement);
    for (std::size_t r = 0; r < table.data.rows.size(); ++r) {
      const std::vector<ImportedValue>& row = table.data.rows[r];
      // A statement must be reset before it is bound and run again; on the first round this does
      // nothing. Reset keeps the old bindings, so each row must carry a value for every field of
      // the layout.
      sqlite3_reset(insert.get());
      for (std::size_t f = 0; f < row.size(); ++f) {
        // SQLite numbers parameters from 1, the row's values start at 0.
        const int at = static_cast<int>(f) + 1;
        if (const auto* number = std::get_if<std::int64_t>(&row[f])) {
          sqlite3_bind_int64(insert.get(), at, *number);
        } else if (const auto* text = std::get_if<std::string>(&row[f])) {
          sqlite3_bind_text(insert.get(), at, text->data(), static_cast<int>(text->size()),
                            SQLITE_TRANSIENT);
        } else {
          // A blank field becomes NULL, which keeps it apart from 0 and from an empty text.
          sqlite3_bind_null(insert.get(), at);
        }
      }
      rc = sqlite3_step(insert.get());
      if (rc == SQLITE_DONE) continue;
      const std::string where = std::string(layout.name) + " (" + table.file + "): record " +
                                std::to_string(r + 1) + ": ";
      // The low byte of an SQLite result is its primary code, so the test also holds for extended
      // codes: 1555 & 0xFF is 19, SQLITE_CONSTRAINT.
      if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
        *error = where + "the key " + KeyText(table, row) + " is given twice";
      } else {
        *error = where + "cannot be written: " + sqlite3_errmsg(db.get());
      }
      return false;
    }
  }
  if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = path + ": " + sqlite3_errmsg(db.get());
    return false;
  }
  for (Table& table : tables) {
    // Counts the whole table, not just this run's inserts. The two agree only because the database
    // is new, and ImportParadox compares this count with the number of records read.
    const std::string sql = "SELECT count(*) FROM " + std::string(table.layout->name);
    sqlite3_stmt* raw_statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw_statement, nullptr) != SQLITE_OK) {
      *error = path + ": " + sqlite3_errmsg(db.get());
      return false;
    }
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> count(raw_statement);
    if (sqlite3_step(count.get()) != SQLITE_ROW) {
      *error = path + ": " + sqlite3_errmsg(db.get());
      return false;
    }
    table.written = sqlite3_column_int64(count.get(), 0);
  }
  return true;
}

// A journal beside the database's name belongs to a write that was not finished; SQLite would
// play it back into whatever database comes to bear that name.
bool NoUnfinishedWrite(const std::string& target, std::string* error) {
  // Both ways of placing the database call this just before their rename. One file found is enough
  // to refuse, and the advice depends on whether the database itself is still there.
  for (const char* suffix : kUnfinishedWrites) {
    if (!Exists(target + suffix)) continue;
    *error =
        target + suffix +
        (Exists(target) ? " lies beside it: a write to the old database was not finished. Start "
                          "vantaro there once (it completes or undoes that write), or remove both "
                          "files, then import again"
                        : " lies there without its database; remove it, then import again");
    return false;
  }
  return true;
}

// Moves the finished database to `target`, which must not exist.
bool MoveIntoPlace(const std::string& from, const std::string& target, std::string* error) {
  if (!NoUnfinishedWrite(target, error)) return false;
  // RENAME_NOREPLACE tests the name and renames in one step, so a file that appeared since
  // ImportParadox looked is refused, not overwritten.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // EINVAL means the file system does not know the flag, ENOSYS that the kernel lacks the call;
  // EEXIST goes straight to the message below. After a successful link the file has two names, and
  // the one in the scratch directory goes when that is removed.
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without that rename: a hard link fails just as surely when the name is taken,
    // and where there are no hard links either, a plain rename after a last look has to do.
    if (link(from.c_str(), target.c_str()) == 0) return true;
    if ((errno == EPERM || errno == EOPNOTSUPP) && !Exists(target) &&
        rename(from.c_str(), target.c_str()) == 0) {
      return true;
    }
  }
  *error = errno == EEXIST
               ? target + " appeared during the import; it was not touched"
               : "cannot move the new database to " + target + ": " + std::strerror(errno);
  return false;
}

// Replaces `target` by the finished database while nobody uses it.
bool ReplaceInPlace(const std::string& from, const std::string& dir, const std::string& target,
                    std::string* error) {
  // Held until the function returns, so it covers the journal test, the permissions and the rename
  // together.
  std::unique_ptr<tables::LockFile> lock;
  std::string holder;
  const tables::ResultCode rc =
      tables::LockFile::Open(dir + "/" + kLockFileName, false, "vantdb", &lock, &holder);
  if (rc == tables::code::kDatabaseInUse) {
    *error = target + " is in use" + (holder.empty() ? std::string() : " by " + holder) +
             "; close the program there and import again";
    return false;
  }
  if (rc != tables::code::kOk) {
    *error = "cannot take the lock of " + target + ": " + tables::ErrorReportText(rc);
    return false;
  }
  // Asked only once the lock is held: before that, a journal could belong to a program still at
  // work.
  if (!NoUnfinishedWrite(target, error)) return false;
  // The new file takes the old one's permissions (a shared directory may need them).
  struct stat old;
  // The mask drops the file type bits: a mode of 0100664 gives 0664. When there is no old file,
  // the new one keeps its own permissions.
  if (stat(target.c_str(), &old) == 0) chmod(from.c_str(), old.st_mode & 07777);
  // rename swaps the name in one step, so whoever opens `target` finds either the old database or
  // the new one, never a gap. It works just as well when there was none to replace.
  if (rename(from.c_str(), target.c_str()) != 0) {
    *error = "cannot replace " + target + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// A rename is sure to outlast a power cut only when the directory itself has been flushed. Errors
// are ignored, as the database is already in place by then.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

int ImportParadox(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    err << "vantdb: " << error << "; see vantdb --help\n";
    return 2;  // bad usage, as every program says it
  }
  // Also prints that nothing was imported, so it may be used only while `target` has not been
  // changed.
  const auto fail = [&err](const std::string& text) {
    err << "vantdb: " << text << "\n"
        << "vantdb: nothing was imported\n";
    return 1;
  };
  if (!IsDirectory(options.source)) return fail(options.source + " is not a directory");
  if (!IsDirectory(options.dir)) return fail("directory " + options.dir + " does not exist");
  const std::string target = options.dir + "/" + std::string(tables::kDatabaseFileName);
  // This early look spares the work of an import that must be refused; MoveIntoPlace still guards
  // against a file that appears later.
  if (Exists(target) && !options.replace) {
    return fail(target +
                " already exists; it was not touched (--replace replaces it once the "
                "import has succeeded)");
  }

  std::vector<Table> tables;
  // The loop goes on after a missing table, so one run names all of them.
  bool missing = false;
  for (const tables::TableLayout& layout : tables::AllLayouts()) {
    if (!layout.required) continue;  // privtexts is new; Paradox databases have none
    std::optional<std::string> file = FindTableFile(options.source, layout.name, &error);
    if (!file.has_value()) {
      err << "vantdb: " << error << "\n";
      missing = true;
      continue;
    }
    // Keeps the address of the list's own element, so what AllLayouts gives must last until the
    // import ends.
    tables.push_back(Table{&layout, *file, {}});
  }
  if (missing) {
    err << "vantdb: nothing was imported\n";
    return 1;
  }
  // All tables are read before anything is made in DIR, so an unreadable source costs nothing
  // there.
  for (Table& table : tables) {
    if (!ReadParadoxTable(table.file, *table.layout, options.read, &table.data, &error)) {
      return fail(std::string(table.layout->name) + " (" + table.file + "): " + error);
    }
    for (const std::string& note : table.data.notes) {
      out << "note: " << table.layout->name << " (" << table.file << "): " << note << "\n";
    }
  }

  // Lies inside DIR so that the final rename stays within one file system; a rename across two
  // would fail.
  ScratchDirectory scratch;
  if (!scratch.Make(options.dir, &error)) return fail(error);
  std::string detail;
  if (tables::CreateDatabase(scratch.path(), &detail) != tables::code::kOk) return fail(detail);
  const std::string made = scratch.path() + "/" + std::string(tables::kDatabaseFileName);
  if (!WriteTables(made, tables, &error)) return fail(error);
  // If 500 records were read but the table holds 499, the import stops here, before the existing
  // database is touched.
  bool complete = true;
  for (const Table& table : tables) {
    if (table.written != static_cast<long long>(table.data.rows.size())) complete = false;
  }
  const auto print_counts = [&] {
    for (const Table& table : tables) {
      const auto read = static_cast<long long>(table.data.rows.size());
      out << table.layout->name << ": " << read << (read == 1 ? " record" : " records") << " read, "
          << table.written << " written\n";
    }
  };
  if (!complete) {
    // The counts normally come last, after the database is in place; here they show which table
    // falls short.
    print_counts();
    return fail("not every record was written");
  }
  // The title index comes from the tables alone. The word index needs the texts' store file,
  // which the import does not bring: vantaro makes it at its first search in the texts.
  std::ostringstream index_counts;
  // The counts collected in `index_counts` are not printed, while errors go straight to `err`. The
  // function's own handles are gone again when it returns, before the file is moved.
  if (!MakeSearchIndexes(scratch.path(), Indexes::kTitlesOnly, index_counts, err)) {
    return fail("the title index could not be made");
  }
  tables::SchemaReport report;
  // Comes after the index is made, so the check sees the database in its final state. Only the
  // first problem is shown.
  if (tables::CheckDatabase(scratch.path(), &report) != tables::code::kOk) {
    return fail("the new database does not check clean: " +
                (report.problems.empty() ? std::string("?") : report.problems.front()));
  }
  const bool placed = options.replace ? ReplaceInPlace(made, options.dir, target, &error)
                                      : MoveIntoPlace(made, target, &error);
  if (!placed) return fail(error);
  // From here on the import has succeeded, so nothing below may return through `fail`.
  SyncDirectory(options.dir);
  print_counts();
  out << "imported " << options.source << " into " << target << "\n";
  return 0;
}

}  // namespace vantdb
