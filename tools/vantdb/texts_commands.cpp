/*
 * Carries out the texts and links commands: storing an article from a text file, printing one,
 * checking and repairing the store, exporting store files and rebuilding the link references.
 * RunTextsCommand picks the command, which parses its operands first, so that usage errors are
 * told before a database is opened. It then opens a TextsDatabase, whose cursors and reporter the
 * helpers share. Texts are code page 866 inside; they are converted from UTF-8 when files and
 * arguments are read, and back when something is printed. References are replaced inside a
 * transaction, from links resolved beforehand.
 */
#include "tools/vantdb/texts_commands.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "common/engine_settings.h"
#include "common/engine_settings_file.h"
#include "model/article_names.h"
#include "model/store_file.h"
#include "model/store_repair.h"
#include "model/table_lock.h"
#include "model/text_store.h"
#include "platform/os/command_line.h"
#include "platform/os/paths.h"
#include "platform/streams/collection_header.h"
#include "platform/streams/cp866.h"
#include "tables/cursor.h"
#include "tables/database.h"
#include "tables/engine.h"
#include "tools/vantdb/database_place.h"
#include "tools/vantdb/index_commands.h"
#include "viewer/link_markup.h"
#include "viewer/reference_list.h"
#include "viewer/store_text_source.h"

namespace vantdb {
namespace {

constexpr int kFirstMatch = static_cast<int>(tables::SearchMode::kFirstMatch);
// Counted in code page 866 bytes, after conversion: a line of 255 Cyrillic letters passes, though
// it takes 510 bytes in the UTF-8 file.
constexpr std::size_t kMaxLine = 255;

// "texts" fields.
constexpr int kArticleNo = 1;
// The place of a text in the store file: size bytes from offset on, within a room that must be at
// least as large as the size. FindProblems checks these rules.
constexpr int kOffset = 2;
constexpr int kSize = 3;
constexpr int kRoom = 4;
constexpr int kTitle = 5;

std::string Utf8(std::string_view cp866) { return streams::Cp866ToUtf8(cp866); }

// The database of DIR with the four cursors the texts need, its store file, and the messages
// of the store and the engine on `err`.
class TextsDatabase {
 public:
  // The callbacks hold `this`, so the object must stay where it was made; the commands keep it as
  // a local and pass it by reference. Warnings take the same way as notices, so both are printed
  // and counted.
  explicit TextsDatabase(std::ostream& err) : err_(err) {
    reporter_.notice = [this](std::string_view text) { Message(text); };
    reporter_.warning = reporter_.notice;
  }

  bool Open(const DatabasePlace& place) {
    const tables::NetReporter messages{reporter_.notice, reporter_.notice};
    if (!placed_.Open(place, err_, &messages)) return false;
    std::string detail;
    tables::ResultCode rc = tables::code::kOk;
    for (auto [name, cursor] :
         {std::pair{"texts", &texts_}, std::pair{"infto", &infto_},
          std::pair{"filename", &filename_}, std::pair{"numfile", &numfile_}}) {
      // After a failure the remaining cursors are not opened, so rc and detail still describe the
      // first one that failed.
      if (rc == tables::code::kOk) rc = placed_.database->OpenCursor(name, cursor, &detail);
    }
    if (rc == tables::code::kOk) return true;
    err_ << "vantdb: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    return false;
  }

  // The accessors dereference pointers that Open fills, so they may be used only after Open
  // returned true.
  tables::Database& database() { return *placed_.database; }
  tables::Cursor& texts() { return *texts_; }
  tables::Cursor& infto() { return *infto_; }
  tables::Cursor& filename() { return *filename_; }
  tables::Cursor& numfile() { return *numfile_; }
  // The store file of "texts", as the store opens it.
  const std::string& store_file() const { return placed_.texts_file; }
  // How messages name it.
  std::string store_name() const { return placed_.StoreName(placed_.texts_file); }
  // The same for "privtexts".
  const std::string& private_file() const { return placed_.private_file; }
  std::string private_name() const { return placed_.StoreName(placed_.private_file); }
  const model::Reporter& reporter() const { return reporter_; }
  // How many messages the store and the engine have given so far.
  int messages() const { return messages_; }

 private:
  // Prints a message on one line: centring marks are dropped and line ends become spaces. The
  // count matters as much as the print, because Get and Rebuild learn from it that a text was
  // loaded with something wrong.
  void Message(std::string_view cp866) {
    ++messages_;
    std::string text;
    for (char c : Utf8(cp866)) {
      if (c == model::kCentre) continue;
      text += c == '\n' ? ' ' : c;
    }
    err_ << "vantdb: " << text << "\n";
  }

  std::ostream& err_;
  model::Reporter reporter_;
  int messages_ = 0;
  PlacedDatabase placed_;
  // Closed before the database.
  std::unique_ptr<tables::Cursor> texts_, infto_, filename_, numfile_;
};

}  // namespace

// Finds the store file from the texts path in the engine settings of DIR. A missing settings file
// is accepted, while any other failure to read it is told on `err`. *store_file is set only on
// success.
bool StoreFileOf(const std::string& dir, std::string* store_file, std::ostream& err) {
  common::EngineSettings ignored;
  std::string texts_path;
  const common::SettingsStatus settings = common::ReadEngineSettings(dir, ignored, texts_path);
  // Without the file the texts lie in DIR.
  if (!settings.ok() && !(settings.IsIoError() && settings.error_number() == ENOENT)) {
    err << "vantdb: " << dir << "/" << common::kEngineSettingsFileName << ": "
        << settings.ToString() << "\n";
    return false;
  }
  const os::MappedPath store = viewer::StoreFilePath(dir, texts_path, viewer::kTextsContainer);
  if (!store.ok) {
    err << "vantdb: the texts path of " << common::kEngineSettingsFileName << ": " << store.error
        << "\n";
    return false;
  }
  *store_file = os::ResolveIgnoringCase(store.path);
  return true;
}

namespace {

// The whole text must be one positive number that fits 32 bits: "12" gives 12, while "", "12a",
// "+5", "0", "-3" and "2147483648" all give nullopt.
std::optional<std::int32_t> ParseArticleNo(const std::string& text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || at != end || value <= 0) return std::nullopt;
  return value;
}

// A UTF-8 text as code page 866; nullopt when a character has no code page 866 byte.
std::optional<std::string> ToCp866(std::string_view utf8) {
  int replaced = 0;
  // The '?' never reaches a caller: one replaced character is enough to refuse the whole text, so
  // nothing is stored with letters silently lost.
  std::string text = streams::Utf8ToCp866(utf8, '?', &replaced);
  if (replaced != 0) return std::nullopt;
  return text;
}

// The lines of a UTF-8 text file in code page 866. A last line end makes no empty line; an
// empty file gives one blank line, as an article without a text shows.
bool ReadTextFile(const std::string& file, std::vector<std::string>* lines, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "vantdb: " << file << ": cannot be opened\n";
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    err << "vantdb: " << file << ": cannot be read\n";
    return false;
  }
  std::size_t start = 0;
  int number = 0;
  // A bad line clears ok but does not end the loop, so one run tells all the bad lines. When the
  // result is false, *lines holds only the lines that passed and must not be stored.
  bool ok = true;
  // "a\n\nb\n" gives "a", "" and "b": after the last line end start equals the size and the loop
  // stops. Without that line end, end is the size, start goes one past it and the result is the
  // same.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    // Takes off the CR of a DOS line end, so that it is neither stored nor counted against
    // kMaxLine.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    std::optional<std::string> cp866 = ToCp866(line);
    if (!cp866.has_value()) {
      err << "vantdb: " << file << ":" << number
          << ": holds a character that code page 866 lacks, or is not UTF-8\n";
      ok = false;
    } else if (cp866->size() > kMaxLine) {
      err << "vantdb: " << file << ":" << number << ": " << cp866->size()
          << " characters, more than " << kMaxLine << "\n";
      ok = false;
    } else {
      lines->push_back(std::move(*cp866));
    }
    start = end + 1;
  }
  // Checked only when every line passed, since rejected lines are not in *lines and the count
  // would be too low.
  if (ok && lines->size() > static_cast<std::size_t>(streams::kMaxCollectionSize)) {
    err << "vantdb: " << file << ": " << lines->size() << " lines, more than "
        << streams::kMaxCollectionSize << "\n";
    ok = false;
  }
  // The blank line holds one space and is not an empty string.
  if (ok && lines->empty()) lines->push_back(" ");
  return ok;
}

bool HasTextsRow(tables::Cursor& texts, std::int32_t article) {
  // The search key is taken from the cursor's own record, so this overwrites whatever the record
  // held. Any result but kOk, an engine error included, counts as no row.
  texts.record().Clear();
  return texts.record().PutInt32(kArticleNo, article) == tables::code::kOk &&
         texts.Search(kFirstMatch, 1) == tables::code::kOk;
}

// Puts `value` under `key` in a two-field table keyed by field 1 ("filename", "numfile").
tables::ResultCode PutPair(tables::Cursor& cursor,
                           const std::function<tables::ResultCode(tables::Record&)>& put_key,
                           const std::function<tables::ResultCode(tables::Record&)>& put_value) {
  tables::Record& record = cursor.record();
  record.Clear();
  tables::ResultCode rc = put_key(record);
  if (rc != tables::code::kOk) return rc;
  // Any search result but kOk leads to the insert below, whose own result is then returned.
  const bool found = cursor.Search(kFirstMatch, 1) == tables::code::kOk;
  if (found) {
    // The row is read into the record before put_value changes it, so the update writes back its
    // other contents unchanged.
    rc = cursor.ReadCurrent();
    if (rc == tables::code::kOk) rc = put_value(record);
    return rc == tables::code::kOk ? cursor.UpdateCurrent() : rc;
  }
  // The search worked on the same record, so it is cleared and the key put again: the new row is
  // built from the key and the value alone.
  record.Clear();
  rc = put_key(record);
  if (rc == tables::code::kOk) rc = put_value(record);
  return rc == tables::code::kOk ? cursor.Insert() : rc;
}

// Writes the pair both ways, name to number in "filename" and number to name in "numfile", and
// stops if the first fails. Only the rows under this name and this number are touched, so a name
// the article had earlier keeps its row in "filename".
tables::ResultCode RegisterName(TextsDatabase& db, std::int32_t article, const std::string& name) {
  tables::ResultCode rc = PutPair(
      db.filename(), [&](tables::Record& r) { return r.PutText(1, name); },
      [&](tables::Record& r) { return r.PutInt32(2, article); });
  if (rc != tables::code::kOk) return rc;
  return PutPair(
      db.numfile(), [&](tables::Record& r) { return r.PutInt32(1, article); },
      [&](tables::Record& r) { return r.PutText(2, name); });
}

// The distinct articles the links of `stored` lines name, in the order first met. Targets that
// "filename" lacks are told on `err`.
std::vector<std::int32_t> LinkedArticles(TextsDatabase& db, std::int32_t article,
                                         const std::vector<std::string>& stored,
                                         std::ostream& err) {
  std::vector<std::int32_t> targets;
  // Two names can lead to one article, so the numbers are compared and not the names: links that
  // resolve to 7, 3 and 7 give 7, 3. A link to the article itself is kept like any other.
  std::set<std::int32_t> seen;
  std::set<std::string> unknown;
  for (const viewer::MarkedLink& link : viewer::FindLinks(stored)) {
    const std::int32_t target = model::ArticleNoOfFile(db.filename(), link.span.target);
    // Zero means that no article has the name. Such a link gives no reference, and the note
    // appears once per name in a call, however often the text repeats it.
    if (target == 0) {
      if (unknown.insert(link.span.target).second) {
        err << "note: article " << article << " links to \"" << Utf8(link.span.target)
            << "\", which is not in filename\n";
      }
      continue;
    }
    if (seen.insert(target).second) targets.push_back(target);
  }
  return targets;
}

// Deletes the references whose referring article `drop` says go.
tables::ResultCode DeleteReferences(tables::Cursor& infto,
                                    const std::function<bool(std::int32_t referrer)>& drop) {
  tables::ResultCode rc = infto.GoToBegin();
  // Next() moves to the first row too, as GoToBegin() does not stand on one. rc is tested before
  // Next() is called, so an error from reading or deleting a row ends the loop and is not
  // overwritten.
  while (rc == tables::code::kOk && (rc = infto.Next()) == tables::code::kOk) {
    rc = infto.ReadCurrent();
    std::int32_t referring = 0;
    bool blank = false;
    // Field 2 of "infto" is the referring article, the one whose text holds the link.
    if (rc == tables::code::kOk) rc = infto.record().GetInt32(2, &referring, &blank);
    if (rc == tables::code::kOk && drop(referring)) rc = infto.DeleteCurrent();
  }
  // Running off the end is how the loop finishes normally; any other code is a real failure, which
  // makes the caller's transaction fail.
  return rc == tables::code::kEndOfTable ? tables::code::kOk : rc;
}

// `title` is that of the referring article, the same for all its targets. Both callers delete the
// article's old references first, in the same transaction, so adding them again makes no doubles.
// The first failure ends the loop and is returned.
tables::ResultCode AddReferences(TextsDatabase& db, std::int32_t article, const std::string& title,
                                 const std::vector<std::int32_t>& targets) {
  for (std::int32_t target : targets) {
    const tables::ResultCode rc = model::AddReference(db.infto(), article, title, target);
    if (rc != tables::code::kOk) return rc;
  }
  return tables::code::kOk;
}

// True means failure, already told on `err`, so a caller can test the call and return at once.
bool EngineFailed(tables::ResultCode rc, std::string_view what, std::ostream& err) {
  if (rc == tables::code::kOk) return false;
  err << "vantdb: " << what << ": " << tables::ErrorReportText(rc) << "\n";
  return true;
}

// What `texts put` was asked to do. Without a title the article keeps the one it has; without a
// name "filename" and "numfile" are left alone.
struct PutArguments {
  std::int32_t article = 0;
  std::string file;
  DatabasePlace place;
  std::optional<std::string> title;  // code page 866
  std::optional<std::string> name;   // code page 866
};

// Returns the exit code of a usage error, so that a command can report and leave in one statement.
int Usage(std::ostream& err, const std::string& problem) {
  return os::UsageError(err, "vantdb", problem);
}

// Where a command's database is: its directory operand (null when not given), or the server
// that --database names. nullopt after a usage error, told on `err`.
std::optional<DatabasePlace> PlaceOf(const std::string* dir, const TextsOptions& options,
                                     const std::string& command, std::ostream& err) {
  // With neither a directory nor --database the place stays at its defaults, and it is left to
  // Open to settle what that means.
  DatabasePlace place;
  if (options.database != nullptr) {
    if (dir != nullptr) {
      (void)Usage(err, command + " takes a directory or --database, not both");
      return std::nullopt;
    }
    place.connection = *options.database;
  } else if (dir != nullptr) {
    place.directory = *dir;
  }
  return place;
}

// The arguments of `texts put`, or the exit code of a usage error (already reported).
std::optional<int> ParsePut(const std::vector<std::string>& args, const TextsOptions& options,
                            PutArguments* put, std::ostream& err) {
  // The result reads the other way round from most: nullopt means that *put is filled and the
  // command may go on. The entries here and in `names` must keep the same order, as one index
  // serves both.
  const std::pair<const std::string*, std::optional<std::string>*> given[] = {
      {options.title, &put->title}, {options.name, &put->name}};
  const char* names[] = {"title", "name"};
  for (int i = 0; i < 2; ++i) {
    if (given[i].first == nullptr) continue;
    *given[i].second = ToCp866(*given[i].first);
    if (!given[i].second->has_value()) {
      return Usage(err, std::string("texts put: the ") + names[i] +
                            " holds a character that code page 866 lacks");
    }
  }
  // The count includes the two command words: args[2] is the number, args[3] the file and args[4]
  // the directory, if there is one.
  if (args.size() < 4 || args.size() > 5) return Usage(err, "texts put takes NUMBER FILE [DIR]");
  const std::optional<std::int32_t> article = ParseArticleNo(args[2]);
  if (!article.has_value()) {
    return Usage(err, "texts put: '" + args[2] + "' is not an article number (1 to " +
                          std::to_string(INT32_MAX) + ")");
  }
  // An empty name is refused because it would become a key in "filename"; an empty title is
  // accepted and stored as given.
  if (put->name.has_value() && put->name->empty())
    return Usage(err, "texts put: the name is empty");
  put->article = *article;
  put->file = args[3];
  const std::optional<DatabasePlace> place =
      PlaceOf(args.size() == 5 ? &args[4] : nullptr, options, "texts put", err);
  if (!place.has_value()) return os::kExitUsage;
  put->place = *place;
  return std::nullopt;
}

int Put(const std::vector<std::string>& args, const TextsOptions& options, std::ostream& out,
        std::ostream& err) {
  PutArguments put;
  if (const std::optional<int> usage = ParsePut(args, options, &put, err)) return *usage;
  std::vector<std::string> lines;
  // The file is read and checked in full before the database is opened, so a bad line leaves the
  // database untouched.
  if (!ReadTextFile(put.file, &lines, err)) return 1;
  TextsDatabase db(err);
  if (!db.Open(put.place)) return 1;

  if (put.name.has_value()) {
    // Checked before anything is stored. Zero means the name is free, and the article's own number
    // means it is being stored again under its name; only another article's number stops the
    // command.
    const std::int32_t owner = model::ArticleNoOfFile(db.filename(), *put.name);
    if (owner != 0 && owner != put.article) {
      err << "vantdb: the name \"" << Utf8(*put.name) << "\" belongs to article " << owner
          << "; nothing stored\n";
      return 1;
    }
  }
  // The one title serves both the "texts" row and the references written below, so the two agree.
  const std::string title = put.title.value_or(model::ArticleTitle(db.texts(), put.article));
  viewer::StoreTextSource source(&db.texts(), db.store_file(), db.reporter());
  const streams::Status saved = source.SaveText(lines, put.article, title);
  if (!saved.ok()) {
    err << "vantdb: article " << put.article << " not stored: " << saved.ToString() << "\n";
    return 1;
  }
  // The text is already stored at this point. A failure here ends the command with 1 before the
  // references are touched.
  if (put.name.has_value() &&
      EngineFailed(RegisterName(db, put.article, *put.name), "filename and numfile", err)) {
    return 1;
  }
  // Comes after RegisterName, so a link in the text to the article's own new name is already found
  // in "filename".
  const std::vector<std::int32_t> targets = LinkedArticles(db, put.article, lines, err);
  // Deleting and adding belong together: if adding a reference fails, the transaction brings the
  // old ones back, as the message below promises.
  const tables::ResultCode rc = db.database().RunInTransaction([&] {
    const tables::ResultCode deleted = DeleteReferences(
        db.infto(), [&](std::int32_t referrer) { return referrer == put.article; });
    return deleted != tables::code::kOk ? deleted : AddReferences(db, put.article, title, targets);
  });
  if (EngineFailed(rc, "infto (its references are as they were)", err)) return 1;
  // The word index takes the new text in now; the next search would take in what is left.
  if (!UpdateTextIndex(db.database(), db.texts(), db.store_file(), err)) {
    err << "note: the text index takes the article in at the next search\n";
  }
  out << "stored article " << put.article << ": " << lines.size()
      << (lines.size() == 1 ? " line, " : " lines, ") << targets.size()
      << (targets.size() == 1 ? " reference" : " references") << " in " << db.store_name() << "\n";
  return 0;
}

int Get(const std::vector<std::string>& args, const TextsOptions& options, std::ostream& out,
        std::ostream& err) {
  if (args.size() < 3 || args.size() > 4) return Usage(err, "texts get takes NUMBER [DIR]");
  const std::optional<std::int32_t> article = ParseArticleNo(args[2]);
  if (!article.has_value()) {
    return Usage(err, "texts get: '" + args[2] + "' is not an article number");
  }
  const std::optional<DatabasePlace> place =
      PlaceOf(args.size() == 4 ? &args[3] : nullptr, options, "texts get", err);
  if (!place.has_value()) return os::kExitUsage;
  TextsDatabase db(err);
  if (!db.Open(*place)) return 1;
  // Asked first so that a number without a row gets a plain message of its own, before the store
  // is read at all.
  if (!HasTextsRow(db.texts(), *article)) {
    err << "vantdb: article " << *article << " has no stored text\n";
    return 1;
  }
  viewer::StoreTextSource source(&db.texts(), db.store_file(), db.reporter());
  const std::optional<std::vector<std::string>> lines = source.LoadText(*article);
  // A damaged text loads as a blank line with a message: that is no text to print.
  if (!lines.has_value() || db.messages() != 0) return 1;
  for (const std::string& line : *lines) out << Utf8(line) << "\n";
  return 0;
}

// A copy of one "texts" row. The cursor has a single record that each read overwrites, so the rows
// are copied out before the store is searched for their texts.
struct TextsRow {
  std::int32_t article = 0;
  std::int32_t offset = 0;
  std::int32_t size = 0;
  std::int32_t room = 0;
  std::string title;
};

// Every "texts" row in key order; false after an engine error (told on err).
bool ReadTextsRows(tables::Cursor& texts, std::vector<TextsRow>* rows, std::ostream& err) {
  tables::ResultCode rc = texts.GoToBegin();
  while (rc == tables::code::kOk && (rc = texts.Next()) == tables::code::kOk) {
    rc = texts.ReadCurrent();
    TextsRow row;
    bool blank = false;
    const tables::Record& r = texts.record();
    if (rc == tables::code::kOk) rc = r.GetInt32(kArticleNo, &row.article, &blank);
    if (rc == tables::code::kOk) rc = r.GetInt32(kOffset, &row.offset, &blank);
    if (rc == tables::code::kOk) rc = r.GetInt32(kSize, &row.size, &blank);
    if (rc == tables::code::kOk) rc = r.GetInt32(kRoom, &row.room, &blank);
    if (rc == tables::code::kOk) rc = r.GetText(kTitle, &row.title, &blank);
    // A row is added only when all five fields were read; after an error the loop ends and the
    // caller gets false, with the earlier rows still in *rows.
    if (rc == tables::code::kOk) rows->push_back(std::move(row));
  }
  return !EngineFailed(rc == tables::code::kEndOfTable ? tables::code::kOk : rc, "texts", err);
}

// The problems of the store: rows outside the file, damaged records, rows that overlap. Each
// is told on `err`; *damaged gets the articles concerned.
void FindProblems(TextsDatabase& db, const std::vector<TextsRow>& rows,
                  std::set<std::int32_t>* damaged, std::ostream& err) {
  std::unique_ptr<model::StoreFile> file;
  std::uint64_t file_size = 0;
  // If the store cannot be opened, file stays null and file_size 0. Every row then fails the test
  // of its place below, so a missing store shows as damage to each article and not as an empty
  // success.
  if (model::StoreFile::Open(db.texts(), db.store_file(), model::StoreFile::Mode::kRead,
                             model::StoreFile::Missing::kFail, &file)
          .ok()) {
    if (!file->Size(&file_size).ok()) file_size = 0;
  }
  const std::string file_name = db.store_name();
  const auto problem = [&](std::int32_t article, const std::string& what) {
    damaged->insert(article);
    err << "vantdb: article " << article << ": " << what << "\n";
  };
  std::vector<const TextsRow*> in_file;
  std::vector<model::StoredRow> places;
  for (const TextsRow& row : rows) {
    // Every row goes in, also one that fails the tests below, so overlaps are looked for among all
    // of them.
    places.push_back({row.article, row.offset, row.size, row.room});
    // Added in 64 bits: an offset of 2147483600 and a size of 100 end at 2147483700, which 32 bits
    // cannot hold. The cast to unsigned below is reached only when the offset is not negative and
    // the size is above zero, so it cannot turn a negative end into a huge one.
    const std::int64_t end = static_cast<std::int64_t>(row.offset) + row.size;
    if (row.offset < 0 || row.size <= 0 || static_cast<std::uint64_t>(end) > file_size) {
      problem(row.article, "points outside " + file_name + " (offset " +
                               std::to_string(row.offset) + ", size " + std::to_string(row.size) +
                               "; the file has " + std::to_string(file_size) + " bytes)");
    } else if (row.room < row.size) {
      problem(row.article, "its room of " + std::to_string(row.room) +
                               " bytes is smaller than its " + std::to_string(row.size) + " bytes");
    } else {
      in_file.push_back(&row);
    }
  }
  // Only rows whose place makes sense are loaded. The TextStore takes the file over, so `file`
  // must not be used after this.
  if (file != nullptr && !in_file.empty()) {
    model::TextStore texts(db.texts(), std::move(file));
    for (const TextsRow* row : in_file) {
      if (texts.Load(row->article).outcome != model::TextStore::LoadOutcome::kLoaded) {
        problem(row->article, "holds a damaged record at offset " + std::to_string(row->offset) +
                                  " of " + file_name);
      }
    }
  }
  for (const model::RowOverlap& overlap : model::FindOverlaps(places)) {
    const std::string bytes = "bytes " + std::to_string(overlap.from) + " to " +
                              std::to_string(overlap.to) + " of " + file_name;
    // Both articles count as damaged, but only the second gets a line, which names the first. As
    // *damaged is a set, an article with several problems still counts once in the total.
    damaged->insert(overlap.first);
    problem(overlap.second, overlap.records
                                ? "its record shares " + bytes + " with the record of article " +
                                      std::to_string(overlap.first)
                                : "it begins in the room of article " +
                                      std::to_string(overlap.first) + " (" + bytes + ")");
  }
}

// A count with its noun: 1 gives "1 text", 0 and 2 give "0 texts" and "2 texts".
std::string Texts(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " text" : " texts");
}

// Returns 0 only when every text came through. A failed repair gives 1, and so does a finished one
// that had to remove rows, so a script notices that texts were lost.
int Repair(TextsDatabase& db, std::ostream& out, std::ostream& err) {
  model::RepairOutcome outcome;
  const streams::Status status =
      model::RepairStore(db.database(), db.texts(), db.store_file(), &outcome);
  if (!status.ok()) {
    err << "vantdb: " << db.store_name() << " not repaired: " << status.ToString() << "\n";
    return 1;
  }
  // These articles overlapped another and lost nothing, so they are told on `out` and do not
  // change the exit code.
  for (const model::StoredRow& row : outcome.copied) {
    out << "article " << row.article << ": shared its bytes; it has a copy of its own now\n";
  }
  for (const model::StoredRow& row : outcome.unreadable) {
    err << "vantdb: article " << row.article << ": could not be read (offset " << row.offset
        << ", size " << row.size << "); its row is removed from texts\n";
  }
  out << db.store_name() << ": " << Texts(static_cast<std::size_t>(outcome.texts))
      << " copied into a fresh store";
  // An empty kept_file means that no old file was kept, so neither this line nor the one about
  // lost texts mentions one.
  if (!outcome.kept_file.empty()) out << "; the old file is kept as " << outcome.kept_file;
  out << "\n";
  if (!outcome.unreadable.empty()) {
    err << "vantdb: " << Texts(outcome.unreadable.size()) << " could not be read"
        << (outcome.kept_file.empty() ? "" : "; their bytes are in " + outcome.kept_file) << "\n";
    return 1;
  }
  return 0;
}

int Check(const std::vector<std::string>& args, const TextsOptions& options, std::ostream& out,
          std::ostream& err) {
  if (args.size() > 3) return Usage(err, "texts check takes at most one directory");
  const std::optional<DatabasePlace> place =
      PlaceOf(args.size() == 3 ? &args[2] : nullptr, options, "texts check", err);
  if (!place.has_value()) return os::kExitUsage;
  TextsDatabase db(err);
  if (!db.Open(*place)) return 1;
  std::vector<TextsRow> rows;
  if (!ReadTextsRows(db.texts(), &rows, err)) return 1;
  std::set<std::int32_t> damaged;
  // Finding problems is not an error of the command itself: it fills `damaged`, and the emptiness
  // of that set decides what follows.
  FindProblems(db, rows, &damaged, err);
  if (damaged.empty()) {
    out << db.store_name() << ": " << Texts(rows.size()) << ", ok\n";
    return 0;
  }
  err << "vantdb: " << db.store_name() << ": " << damaged.size() << " of " << Texts(rows.size())
      << " damaged\n";
  // Repair is reached only when damage was found, so --repair on a sound store writes nothing. The
  // exit code is then that of the repair: 0 if all texts could be copied, although the check had
  // found damage.
  return options.repair ? Repair(db, out, err) : 1;
}

// Writes the bytes of the store file `store` of `index` into the new file `file`: into a
// scratch file beside it first, synced, which then takes the name (an existing file of that name
// is refused). Under table lock kind 2, so no save changes the store meanwhile.
bool ExportStore(tables::Cursor& index, const std::string& store, const std::string& store_name,
                 const std::string& file, std::ostream& out, std::ostream& err) {
  model::TableLock lock(index, 2);
  if (!lock.held()) {
    err << "vantdb: " << store_name << " is being saved by another station; try again\n";
    return false;
  }
  std::unique_ptr<model::StoreFile> from;
  std::uint64_t size = 0;
  streams::Status status = model::StoreFile::Open(index, store, model::StoreFile::Mode::kRead,
                                                  model::StoreFile::Missing::kFail, &from);
  // A store that does not exist yet is no failure: `from` stays null and size 0, nothing is
  // copied, and the export is an empty file.
  if (!status.ok() && status.error_number() == ENOENT) {
    status = streams::Status::Ok();
    out << "note: " << store_name << " does not exist; " << file << " is empty\n";
  } else if (status.ok()) {
    status = from->Size(&size);
  }
  if (!status.ok()) {
    err << "vantdb: " << status.ToString() << "\n";
    return false;
  }
  // mkstemp writes the real name over the six X, so scratch can be used as a path afterwards.
  // Lying in the directory of `file` keeps it on the same file system, without which link() fails.
  std::string scratch = file + ".XXXXXX";
  const int fd = ::mkstemp(scratch.data());
  if (fd < 0) {
    err << "vantdb: " << file << ": " << streams::Status::IoError("create", errno).ToString()
        << "\n";
    return false;
  }
  (void)::fchmod(fd, 0644);  // as the program's own store files
  ::close(fd);
  std::unique_ptr<model::StoreFile> to;
  status = model::StoreFile::OpenInDirectory(scratch, model::StoreFile::Mode::kReadWrite,
                                             model::StoreFile::Missing::kFail, &to);
  if (status.ok() && from != nullptr) status = CopyStoreBytes(*from, size, *to);
  // Each step runs only while status is ok, and nothing returns before the scratch name is
  // removed, so a failed copy, sync or link gets the same cleaning up as a success. The sync comes
  // before the link, so the final name is given only to bytes already on disk.
  if (status.ok()) status = to->Sync();
  to.reset();
  // link() refuses a name that exists, where rename() would replace it.
  if (status.ok() && ::link(scratch.c_str(), file.c_str()) != 0) {
    status = streams::Status::IoError(
        errno == EEXIST ? file + " exists; it is left as it is" : "name " + file, errno);
  }
  ::unlink(scratch.c_str());
  // Syncing the file does not cover its directory entry; this makes the new name last through a
  // crash too.
  if (status.ok()) status = model::StoreFile::SyncDirectoryOf(file);
  if (!status.ok()) {
    err << "vantdb: " << status.ToString() << "\n";
    return false;
  }
  // Only for the report: a count that cannot be read does not fail an export that is already
  // complete.
  std::int32_t rows = 0;
  (void)index.RecordCount(&rows);
  out << "exported " << store_name << " to " << file << ": " << size << " bytes, " << rows
      << (rows == 1 ? " row" : " rows") << " of " << index.layout().name << " point into it\n";
  return true;
}

int Export(const std::vector<std::string>& args, const TextsOptions& options, std::ostream& out,
           std::ostream& err) {
  if (args.size() < 3 || args.size() > 4) return Usage(err, "texts export takes [DIR] FILE");
  const std::optional<DatabasePlace> place =
      PlaceOf(args.size() == 4 ? &args[2] : nullptr, options, "texts export", err);
  if (!place.has_value()) return os::kExitUsage;
  // The file is the last operand in both forms: "export FILE" has three arguments, "export DIR
  // FILE" has four, with the directory in args[2].
  const std::string& file = args.back();
  // Told before anything is written. Otherwise the first export would create the file and the
  // second would be refused because it exists.
  if (options.private_file != nullptr && *options.private_file == file) {
    return Usage(err, "texts export: FILE and the --private file are one file");
  }
  TextsDatabase db(err);
  if (!db.Open(*place)) return 1;
  if (!ExportStore(db.texts(), db.store_file(), db.store_name(), file, out, err)) return 1;
  if (options.private_file == nullptr) return 0;
  std::unique_ptr<tables::Cursor> privtexts;
  std::string detail;
  // "privtexts" is opened only when --private asks for it. The export of "texts" is finished by
  // then, and its file stays if this part fails.
  const tables::ResultCode rc = db.database().OpenCursor("privtexts", &privtexts, &detail);
  if (rc != tables::code::kOk) {
    err << "vantdb: privtexts: " << (detail.empty() ? tables::ErrorReportText(rc) : detail) << "\n";
    return 1;
  }
  return ExportStore(*privtexts, db.private_file(), db.private_name(), *options.private_file, out,
                     err)
             ? 0
             : 1;
}

int Rebuild(const std::vector<std::string>& args, const TextsOptions& options, std::ostream& out,
            std::ostream& err) {
  if (args.size() < 2 || args[1] != "rebuild" || args.size() > 3) {
    return Usage(err, "links takes \"rebuild [DIR]\"");
  }
  const std::optional<DatabasePlace> place =
      PlaceOf(args.size() == 3 ? &args[2] : nullptr, options, "links rebuild", err);
  if (!place.has_value()) return os::kExitUsage;
  TextsDatabase db(err);
  if (!db.Open(*place)) return 1;
  std::vector<TextsRow> rows;
  if (!ReadTextsRows(db.texts(), &rows, err)) return 1;

  // Every text is read before anything is written; a text that cannot be read keeps the
  // references it had.
  viewer::StoreTextSource source(&db.texts(), db.store_file(), db.reporter());
  std::set<std::int32_t> unreadable;
  // Holds pointers into `rows`, so `rows` must not be changed from here on.
  std::vector<std::pair<const TextsRow*, std::vector<std::int32_t>>> links;
  std::size_t references = 0;
  for (const TextsRow& row : rows) {
    // Compared with the count just before this load, so a message about one text, or from the
    // opening, does not mark the next text as unreadable.
    const int before = db.messages();
    const std::optional<std::vector<std::string>> lines = source.LoadText(row.article);
    if (!lines.has_value() || db.messages() != before) {
      unreadable.insert(row.article);
      continue;
    }
    // A text without links is entered as well, with no targets: its old references must go, and
    // the report counts it among the texts read.
    links.emplace_back(&row, LinkedArticles(db, row.article, *lines, err));
    references += links.back().second.size();
  }
  const tables::ResultCode rc = db.database().RunInTransaction([&] {
    // Drops the references of every referrer not marked unreadable. That includes numbers that no
    // longer have a "texts" row, so references left by articles that are gone disappear here.
    tables::ResultCode result = DeleteReferences(
        db.infto(), [&](std::int32_t referrer) { return unreadable.count(referrer) == 0; });
    for (const auto& [row, targets] : links) {
      // After a failure the remaining articles are skipped and the code is returned, so the
      // transaction undoes the deletions too.
      if (result == tables::code::kOk)
        result = AddReferences(db, row->article, row->title, targets);
    }
    return result;
  });
  if (EngineFailed(rc, "infto (nothing was changed)", err)) return 1;
  out << "infto: " << references << (references == 1 ? " reference" : " references") << " from "
      << Texts(links.size()) << "\n";
  // The readable texts have their new references by now; the exit code of 1 only tells that the
  // rebuild is not complete.
  if (!unreadable.empty()) {
    err << "vantdb: " << Texts(unreadable.size())
        << " could not be read; their references are kept as they were\n";
    return 1;
  }
  return 0;
}

}  // namespace

// args[0] is the command word: "links" goes to Rebuild, and anything else is taken as "texts",
// with the action in args[1]. A missing action becomes an empty string, matches nothing and ends
// in the usage error.
int RunTextsCommand(const std::vector<std::string>& args, const TextsOptions& options,
                    std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "links") return Rebuild(args, options, out, err);
  const std::string action = args.size() > 1 ? args[1] : std::string();
  if (action == "put") return Put(args, options, out, err);
  if (action == "get") return Get(args, options, out, err);
  if (action == "check") return Check(args, options, out, err);
  if (action == "export") return Export(args, options, out, err);
  return Usage(err,
               "texts takes \"put NUMBER FILE [DIR]\", \"get NUMBER [DIR]\", \"check [DIR] "
               "[--repair]\" or \"export [DIR] FILE [--private FILE]\"");
}

}  // namespace vantdb
