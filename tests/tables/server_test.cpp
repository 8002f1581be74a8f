// What only a database on a server has: the setting that names it, a server that cannot be
// reached or goes away, other clients' transactions, station names as the server keeps them,
// the store files it keeps, and making and checking it.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/streams/cp866.h"
#include "process_support.h"
#include "tables/create_database.h"
#include "tables/pg_connection.h"
#include "tables/server_setting.h"
#include "test_support.h"

namespace tables {
namespace {

using namespace streams::literals;
using testing::AddCard;
using testing::ChildProcess;
using testing::Station;
using testing::TempDir;

// Writes the file by which a directory names its server, replacing one already there. The
// temporary stream closes at the end of the statement, so the text is on disk before the caller
// looks for it; binary mode keeps the line ends as given.
void WriteSetting(const TempDir& dir, const std::string& text) {
  std::ofstream(dir.File("morvalen.pg"), std::ios::binary) << text;
}

TEST(ServerSetting, TheDirectorysFileOrTheVariableNamesTheServer) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: none
    ResultCode expected;
    const char* conninfo;
  };
  // The file counts as a setting when exactly one line is left after comments and blank lines, and
  // that line must parse as a connection string. Spaces around it are dropped, so "
  // service=vantaro  " gives "service=vantaro". A directory without the file is no error: it means
  // a database file, told by an empty string.
  const Case cases[] = {
      {"no file: a database file", nullptr, code::kOk, ""},
      {"one line among comments", "# our server\n\n  service=vantaro  \n# end\n", code::kOk,
       "service=vantaro"},
      {"a URI", "postgresql://db.example/vantaro\n", code::kOk, "postgresql://db.example/vantaro"},
      {"only comments", "# nothing\n", code::kBadServerSetting, ""},
      {"two lines", "host=a\nhost=b\n", code::kBadServerSetting, ""},
      {"unreadable", "host='open\n", code::kBadServerSetting, ""},
      {"a password", "host=a password=secret\n", code::kBadServerSetting, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.file != nullptr) WriteSetting(dir, c.file);
    // Starting from a text no case expects shows that success without a file really empties the
    // string.
    std::string conninfo = "unchanged";
    std::string detail;
    EXPECT_EQ(FindServerSetting(dir.path(), &conninfo, &detail), c.expected) << detail;
    if (c.expected == code::kOk) {
      EXPECT_EQ(conninfo, c.conninfo);
    }
    // A setting with a password is refused, and the explanation must not repeat it; the check runs
    // for every case because it costs nothing.
    EXPECT_EQ(detail.find("secret"), std::string::npos) << detail;
  }
  // The variable wins over the file, and is refused as the file is.
  TempDir dir;
  WriteSetting(dir, "host=from-the-file\n");
  std::string conninfo;
  std::string detail;
  // The variable belongs to the whole process, so it is set after the loop above, whose cases
  // depend on the file alone. The checks from here on are EXPECT and not ASSERT, so that a failure
  // still reaches the unsetenv at the end; a variable left behind would decide the server for
  // later tests in this process.
  setenv(Database::kServerVariable, "host=from-the-variable", 1);
  EXPECT_EQ(FindServerSetting(dir.path(), &conninfo, &detail), code::kOk);
  EXPECT_EQ(conninfo, "host=from-the-variable");
  setenv(Database::kServerVariable, "host=x password=secret", 1);
  EXPECT_EQ(FindServerSetting(dir.path(), &conninfo, &detail), code::kBadServerSetting);
  EXPECT_EQ(detail.find("secret"), std::string::npos) << detail;
  unsetenv(Database::kServerVariable);
}

TEST(ServerSetting, APasswordNeverShowsInAConnectionStringShown) {
  // A password can stand as a plain keyword, inside a URI or between quotes. All three must come
  // out in keyword form with the value starred.
  for (const char* conninfo : {"host=h dbname=d password=secret", "postgresql://u:secret@h/d",
                               "password='secret' host=h"}) {
    const std::string shown = ShownConnection(conninfo);
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("password=***"), std::string::npos) << shown;
  }
  // The options come back in another order than they went in, so callers should not compare the
  // shown string with the original.
  EXPECT_EQ(ShownConnection("host=h dbname=d"), "dbname=d host=h");
  // A string that cannot be parsed is not echoed, because it is then unknown which part of it
  // might be a password.
  EXPECT_EQ(ShownConnection("host='x").find("x"), std::string::npos);
}

// A name is stored as PostgreSQL's application_name, which holds at most 63 bytes. Bytes beyond
// ASCII become a percent sign and two hex digits, and the percent sign itself is escaped as %25 so
// that decoding stays unambiguous. The four letters of the second case thus take 12 characters.
TEST(ServerSetting, StationNamesKeepEveryByteInWhatTheServerKeeps) {
  struct Case {
    std::string name;
    std::string encoded;
  };
  const Case cases[] = {
      {"anna@host", "anna@host"},
      {std::string("Анна"_cp), "%80%AD%AD%A0"},
      {"50% off", "50%25 off"},
      {std::string(70, 'x'), std::string(63, 'x')},
      // An escape that does not fit is left out whole.
      {std::string(61, 'x') + std::string("Ж"_cp), std::string(61, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pg::EncodeStationName(c.name), c.encoded);
    EXPECT_LE(pg::EncodeStationName(c.name).size(), 63u);
    // Just the short names are decoded back: the two long ones lost their ends when they were cut.
    if (c.name.size() <= 20) {
      EXPECT_EQ(pg::DecodeStationName(c.encoded), c.name);
    }
  }
  // A percent sign without two hex digits after it is passed through unchanged, so a name set by
  // some other program still reads as it was written.
  EXPECT_EQ(pg::DecodeStationName("%4"), "%4");
  EXPECT_EQ(pg::DecodeStationName("%zz"), "%zz");
}

// A database on the tests' server, made, and a directory that names it.
class ServerTest : public ::testing::Test {
 protected:
  // Without a configured server the tests are skipped, but a configured one that cannot be used is
  // a failure. Both macros return from this function alone, so a derived SetUp has to check for a
  // skip or failure before it uses db_.
  void SetUp() override {
    db_ = std::make_unique<testing::TestDatabase>(testing::EngineKind::kServer);
    if (!db_->configured()) GTEST_SKIP() << db_->why();
    ASSERT_TRUE(db_->available()) << db_->why();
    std::string detail;
    ASSERT_EQ(db_->Create(&detail), code::kOk) << detail;
  }
  // The user given here becomes the station's name on the server, by which the tests find its
  // session and the holder of a lock.
  common::EngineSettings Settings(const std::string& user) const {
    return testing::NetworkSettings(db_->dir(), user);
  }

  // Stations declared in a test, or as members of a derived fixture, are destroyed before this
  // base member, so their connections close before the database is taken away.
  std::unique_ptr<testing::TestDatabase> db_;
};

TEST_F(ServerTest, AServerThatCannotBeReachedOrHasNoSuchDatabaseIsNamedWithoutItsPassword) {
  struct Case {
    std::string conninfo;
    ResultCode expected;
  };
  // libpq takes a host that is an absolute path as a directory of Unix sockets. This one is empty,
  // so the connection fails without any network being involved.
  TempDir nowhere;
  const Case cases[] = {
      {"host=" + nowhere.path() + " connect_timeout=2", code::kServerUnreachable},
      {db_->conninfo() + " dbname=no_such_database", code::kServerDatabaseNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conninfo);
    TempDir dir;
    WriteSetting(dir, c.conninfo + "\n");
    Station s;
    // The engine and the database are opened one by one here, to get at the detail text of
    // Database::Open.
    ASSERT_EQ(Engine::Open(testing::LocalSettings(), &s.engine), code::kOk);
    std::string detail;
    EXPECT_EQ(Database::Open(*s.engine, dir.path(), &s.database, &detail), c.expected) << detail;
    EXPECT_NE(detail.find("database server"), std::string::npos) << detail;
    // A failed open leaves the pointer null, so a caller can test it.
    EXPECT_EQ(s.database, nullptr);
  }
  EXPECT_EQ(ErrorReportText(code::kServerUnreachable), "Cannot connect to the database server");
}

TEST_F(ServerTest, ALostConnectionGivesItsOwnCodeAndIsMadeAnewOnlyWhenNothingOfItWasHeld) {
  Station anna;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = anna.OpenCursor("carts");
  ASSERT_EQ(AddCard(*carts, 1, 1, "before"), code::kOk);
  // Ends anna's session from another connection, finding it by the station name. The datname
  // condition spares sessions of that name in other databases on the server. Cutting a second time
  // works only because the renewed connection carries the name again.
  auto cut = [&] {
    ASSERT_EQ(db_->Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                       " WHERE application_name = 'anna' AND datname = current_database()"),
              "");
  };
  cut();
  // The first operation after the cut reports the loss and is not repeated behind the caller's
  // back: card 2 is never stored, and the count below is 2, for cards 1 and 3.
  EXPECT_EQ(AddCard(*carts, 1, 2, "lost"), code::kServerConnectionLost);
  EXPECT_EQ(ErrorReportText(code::kServerConnectionLost),
            "Connection to the database server was lost");
  // Nothing was held: the next operation connects again, under the station's name.
  EXPECT_EQ(AddCard(*carts, 1, 3, "again"), code::kOk);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts"), "2");

  // A lock went with the session: the station is not left to believe it still holds it.
  ASSERT_EQ(carts->LockTable(1), code::kOk);
  cut();
  std::int32_t count = 0;
  // Asked twice on purpose: while the station still counts the lock as held, the loss is reported
  // again and no new connection is made. A silent reconnection would let it write as if the table
  // were still locked.
  EXPECT_EQ(carts->RecordCount(&count), code::kServerConnectionLost);
  EXPECT_EQ(carts->RecordCount(&count), code::kServerConnectionLost);
  // Giving up the lock succeeds although the server dropped it with the session. After that
  // nothing is held, and the next call connects again.
  ASSERT_EQ(carts->UnlockTable(1), code::kOk);
  EXPECT_EQ(carts->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 2);

  // So does a transaction: its writes are gone and it says so.
  EXPECT_EQ(anna.database->RunInTransaction([&] {
    // This write succeeds, and then the session that holds its transaction is ended, so the server
    // rolls it back.
    const ResultCode first = AddCard(*carts, 2, 1, "in the transaction");
    cut();
    EXPECT_EQ(AddCard(*carts, 2, 2, "after the cut"), code::kServerConnectionLost);
    // The body returns the code of its first write, which is success. The loss reported outside
    // therefore comes from RunInTransaction itself, which does not let a body hide it.
    return first;
  }),
            code::kServerConnectionLost);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts WHERE topic = 2"), "0");
}

TEST_F(ServerTest, TheHolderIsNamedByTheServerInTheStationsOwnLetters) {
  Station anna;
  ASSERT_EQ(anna.Open(Settings(std::string("Анна Петровна"_cp)), db_->dir()), code::kOk);
  Station boris;
  ASSERT_EQ(boris.Open(Settings("boris"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> a = anna.OpenCursor("texts");
  std::unique_ptr<Cursor> b = boris.OpenCursor("texts");
  ASSERT_EQ(a->LockTable(2), code::kOk);
  // Two different lock kinds are asked for, and the one already held keeps the other out. The
  // refused cursor then knows the holder's name.
  EXPECT_EQ(b->LockTable(1), code::kTableLocked);
  // The holder comes back decoded, in the same CP866 bytes that anna's settings gave. The encoded
  // form took 12 + 1 + 24 = 37 characters, so nothing was cut.
  EXPECT_EQ(b->lock_holder(), "Анна Петровна"_cp);
  // Other programs see it in the server's own list of sessions too.
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                          "'%80%AD%AD%A0 %8F%A5%E2%E0%AE%A2%AD%A0' AND datname = "
                          "current_database()"),
            "1");
}

// Reads card (1, 1) into the buffer and gives it a title of anna's.
void ReadCardAndRetitle(Cursor& carts) {
  // The key is searched for through the buffer: after the clear, fields 1 and 2 hold the key and
  // the search uses these two. The new title has to be put after ReadCurrent, which fills the
  // buffer from the table and would overwrite it.
  carts.record().Clear();
  ASSERT_EQ(carts.record().PutInt16(1, 1), code::kOk);
  ASSERT_EQ(carts.record().PutInt32(2, 1), code::kOk);
  ASSERT_EQ(carts.Search(0, 2), code::kOk);
  ASSERT_EQ(carts.ReadCurrent(), code::kOk);
  ASSERT_EQ(carts.record().PutText(3, "anna's"), code::kOk);
}

TEST_F(ServerTest, AWriteWaitsForAnotherClientsTransactionUpToTheBusyLimit) {
  Station anna;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = anna.OpenCursor("carts");
  ASSERT_EQ(AddCard(*carts, 1, 1, "one"), code::kOk);

  // Another client changes the card in a transaction it keeps open.
  PGconn* other = PQconnectdb(db_->conninfo().c_str());
  ASSERT_EQ(PQstatus(other), CONNECTION_OK);
  // True just for commands that return no rows, such as BEGIN, UPDATE and COMMIT; a SELECT would
  // count as failed.
  auto run = [other](const char* sql) {
    PGresult* r = PQexec(other, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
  };
  ASSERT_TRUE(run("BEGIN"));
  // The changed row stays locked by this session until its COMMIT further down, and everything up
  // to there runs against that lock.
  ASSERT_TRUE(run("UPDATE carts SET title = 'other' WHERE articleno = 1"));

  // A short limit makes the two expected timeouts quick.
  anna.engine->set_busy_limit(std::chrono::milliseconds(300));
  // An ASSERT inside the helper ends the helper alone; this wrapper makes the test stop too.
  ASSERT_NO_FATAL_FAILURE(ReadCardAndRetitle(*carts));
  EXPECT_EQ(carts->UpdateCurrent(), code::kDatabaseBusy);
  // Inside a transaction the write that waited too long undoes itself alone: the work goes on.
  std::unique_ptr<Cursor> texts = anna.OpenCursor("texts");
  EXPECT_EQ(anna.database->RunInTransaction([&] {
    texts->record().Clear();
    EXPECT_EQ(texts->record().PutInt32(1, 5), code::kOk);
    EXPECT_EQ(texts->Append(), code::kOk);
    // Another card goes in at once: the counter of "carts" is not held by the other's
    // transaction before its commit.
    EXPECT_EQ(AddCard(*carts, 2, 1, "another card"), code::kOk);
    // The card is found and read although the other client has changed it, because PostgreSQL
    // readers do not wait for row locks. The wait begins at UpdateCurrent.
    carts->record().Clear();
    EXPECT_EQ(carts->record().PutInt16(1, 1), code::kOk);
    EXPECT_EQ(carts->record().PutInt32(2, 1), code::kOk);
    EXPECT_EQ(carts->Search(0, 2), code::kOk);
    EXPECT_EQ(carts->ReadCurrent(), code::kOk);
    EXPECT_EQ(carts->record().PutText(3, "waits too long"), code::kOk);
    EXPECT_EQ(carts->UpdateCurrent(), code::kDatabaseBusy);
    // Success is returned despite the busy write, so the transaction commits what did work: the
    // record in "texts" and card (2, 1).
    return code::kOk;
  }),
            code::kOk);
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM texts"), "1");

  // With time enough, the write waits for the other's commit, telling the watcher.
  anna.engine->set_busy_limit(Engine::kBusyLimit);
  int waiting = 0;
  int ended = 0;
  // The first callback is told that a write is waiting and may be called repeatedly; the second is
  // told once that the wait has ended. The checks below accept one or more calls of the first and
  // exactly one of the second.
  anna.engine->set_busy_watcher(
      {[&](std::chrono::steady_clock::time_point) { ++waiting; }, [&] { ++ended; }});
  // The commit has to come from a second thread, because this one will be blocked in
  // UpdateCurrent. The delay gives the update time to start waiting.
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    run("COMMIT");
  });
  ASSERT_NO_FATAL_FAILURE(ReadCardAndRetitle(*carts));
  EXPECT_EQ(carts->UpdateCurrent(), code::kOk);
  // A libpq connection must not be used by two threads at once, so the connection is closed only
  // after the thread has ended.
  commit.join();
  PQfinish(other);
  EXPECT_GE(waiting, 1);
  EXPECT_EQ(ended, 1);
  // Anna's write came after the other's commit and replaced its title. The two cards counted next
  // are (1, 1) and the one added inside the transaction.
  EXPECT_EQ(db_->SqlValue("SELECT title FROM carts WHERE topic = 1 AND articleno = 1"), "anna's");
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts"), "2");
}

TEST_F(ServerTest, ATableLockWaitsForAnotherStationsTransactionButNotForItsLock) {
  Station anna;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> carts = anna.OpenCursor("carts");
  // Boris runs in a forked process and opens his own station there, so he has a connection of his
  // own. The child leaves through _exit, which skips the destructors of its copies of anna's
  // objects; running them would disturb the connection the parent still uses.
  ChildProcess boris([this](ChildProcess& self) {
    Station s;
    if (s.Open(Settings("boris"), db_->dir()) != code::kOk) return 1;
    std::unique_ptr<Cursor> c = s.OpenCursor("carts");
    const ResultCode rc = s.database->RunInTransaction([&] {
      const ResultCode added = AddCard(*c, 3, 1, "written");
      // Reported after the write but before the commit, so the parent goes on while the
      // transaction is certainly open. Receive then holds it open until the parent calls Release.
      self.Report("writing");
      self.Receive();
      return added;
    });
    // The exit code tells which step failed: 1 for opening the station, 2 for the transaction.
    return rc == code::kOk ? 0 : 2;
  });
  // If the child ends early, the pipe closes and this reads an empty line, so the test fails here
  // and does not hang.
  ASSERT_EQ(boris.Receive(), "writing");
  // The release comes from another thread because LockTable blocks this one, and the delay lets
  // the lock request begin its wait first.
  std::thread release([&boris] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    boris.Release();
  });
  EXPECT_EQ(carts->LockTable(1), code::kOk);  // once boris's writes are committed
  release.join();
  EXPECT_EQ(boris.Wait(), 0);
  EXPECT_EQ(db_->SqlValue("SELECT title FROM carts"), "written");

  Station clara;
  ASSERT_EQ(clara.Open(Settings("clara"), db_->dir()), code::kOk);
  std::unique_ptr<Cursor> c = clara.OpenCursor("carts");
  // Anna still holds her table lock. Unlike a running transaction, a held lock may last
  // indefinitely, so the request is refused at once with the holder's name, and a write is refused
  // the same way.
  EXPECT_EQ(c->LockTable(1), code::kTableLocked);
  EXPECT_EQ(c->lock_holder(), "anna");
  EXPECT_EQ(AddCard(*c, 4, 1, "refused"), code::kTableLocked);
}

// The store file as a plain string: what every read must give.
class StoredFileTest : public ServerTest {
 protected:
  // The base SetUp returns normally after a skip or a failed assertion, so this has to stop before
  // it touches a database that may not exist.
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(station_.Open(Settings("anna"), db_->dir()), code::kOk);
  }
  // Reads the whole file and compares it with the model.
  void ExpectHolds(StoredFile& file, const std::string& model) {
    std::uint64_t size = 0;
    ASSERT_EQ(file.Size(&size), code::kOk);
    // The size is settled first, so the read below asks for exactly what the file holds. For an
    // empty model it asks for zero bytes, which must succeed too.
    ASSERT_EQ(size, model.size());
    std::string bytes;
    ASSERT_EQ(file.ReadAt(0, model.size(), &bytes), code::kOk);
    // Compared as a condition, so that a failure does not print tens of thousands of bytes.
    EXPECT_TRUE(bytes == model) << "the file differs from what was written";
  }

  Station station_;
};

TEST_F(StoredFileTest, ReadsGiveWhatWritesAndCutsLeftAcrossPages) {
  Database& db = *station_.database;
  ASSERT_TRUE(db.keeps_store_files());
  std::unique_ptr<StoredFile> file;
  // With false a store file that does not exist is not made and the open fails; with true it is
  // created.
  EXPECT_EQ(db.OpenStoredFile("texts.res", false, &file), code::kCannotOpenFile);
  ASSERT_EQ(db.OpenStoredFile("texts.res", true, &file), code::kOk);
  EXPECT_EQ(file->name(), "texts.res");
  std::string model;
  // Makes a pattern that differs with the seed, so stale bytes from an earlier write show up. With
  // seed 1 the first two bytes are 7 and 138.
  auto bytes = [](std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7) % 256);
    return s;
  };
  struct Write {
    std::uint64_t offset;
    std::size_t n;  // 0: a cut to `offset`
  };
  // The steps build on each other. The write at 30000 leaves zeros from 9100 up. The cut to 29990
  // drops the ten bytes written there, and growing to 40001 must bring zeros back in their place,
  // not the old bytes. The write at 8191 has one byte on each side of offset 8192. After the cut
  // to nothing, the last write gives a file of 20 bytes whose first ten are zeros.
  const Write writes[] = {
      {0, 100},   {100, 9000},   {8000, 500}, {30000, 10},  // a gap reads as zeros
      {5, 20000}, {16384, 8192}, {29990, 0},  {40000, 1},   // cut inside a page, then grow
      {8191, 2},  {0, 0},        {10, 10},
  };
  int seed = 0;
  for (const Write& w : writes) {
    SCOPED_TRACE(::testing::Message() << "at " << w.offset << " n " << w.n);
    if (w.n == 0) {
      ASSERT_EQ(file->Truncate(w.offset), code::kOk);
      model.resize(w.offset);
    } else {
      const std::string data = bytes(w.n, ++seed);
      ASSERT_EQ(file->WriteAt(w.offset, data), code::kOk);
      // The model grows with zeros before the data goes in, the same rule the file has to follow
      // for a gap.
      if (model.size() < w.offset + w.n) model.resize(w.offset + w.n, '\0');
      model.replace(w.offset, w.n, data);
    }
    ExpectHolds(*file, model);
  }
  std::string out;
  // The file is 20 bytes long and this read would end at 21. A read that passes the end is refused
  // as a whole code, not answered as success with fewer bytes.
  EXPECT_EQ(file->ReadAt(15, 6, &out), code::kEndOfTable);
  EXPECT_EQ(file->Sync(), code::kOk);

  // Another station sees the same bytes.
  Station boris;
  ASSERT_EQ(boris.Open(Settings("boris"), db_->dir()), code::kOk);
  std::unique_ptr<StoredFile> seen;
  // Opened without permission to create, so success shows that boris found the file anna made.
  ASSERT_EQ(boris.database->OpenStoredFile("texts.res", false, &seen), code::kOk);
  ExpectHolds(*seen, model);
}

TEST_F(StoredFileTest, WritesInATransactionThatFailsAreUndoneAndFilesAreListedAndRemoved) {
  Database& db = *station_.database;
  std::unique_ptr<StoredFile> texts, notes;
  ASSERT_EQ(db.OpenStoredFile("texts.res", true, &texts), code::kOk);
  ASSERT_EQ(db.OpenStoredFile("private.res", true, &notes), code::kOk);
  ASSERT_EQ(texts->WriteAt(0, "kept"), code::kOk);
  EXPECT_EQ(db.RunInTransaction([&] {
    const ResultCode rc = texts->WriteAt(2, "undone and longer than before");
    // A successful write is turned into kInterrupted to make the transaction fail; a real failure
    // keeps its own code, and the check outside then tells the two apart.
    return rc == code::kOk ? code::kInterrupted : rc;
  }),
            code::kInterrupted);
  // Both the overwritten bytes and the added length must be undone, which leaves the four bytes of
  // "kept".
  ExpectHolds(*texts, "kept");

  std::vector<std::string> names;
  ASSERT_EQ(db.ListStoredFiles(&names), code::kOk);
  // The names come sorted, not in the order in which the files were made.
  EXPECT_EQ(names, (std::vector<std::string>{"private.res", "texts.res"}));
  ASSERT_EQ(db.RemoveStoredFile("private.res"), code::kOk);
  EXPECT_EQ(db.RemoveStoredFile("private.res"), code::kCannotOpenFile);
  ASSERT_EQ(db.ListStoredFiles(&names), code::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"texts.res"}));
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM engine_store_pages WHERE name = 'private.res'"),
            "0");
}

TEST_F(ServerTest, CreatingRefusesADatabaseThatHoldsTablesAndTheCheckFindsWhatIsWrong) {
  std::string detail;
  // SetUp has already made the tables, so creating them again is refused, and the detail names one
  // it found.
  EXPECT_EQ(CreateServerDatabase(db_->conninfo(), &detail), code::kDatabaseExists);
  EXPECT_NE(detail.find("carts"), std::string::npos) << detail;

  SchemaReport sound;
  EXPECT_EQ(CheckServerDatabase(db_->conninfo(), &sound), code::kOk);
  EXPECT_TRUE(sound.problems.empty());

  // Each statement causes a different finding: a table gone, a column with another width, a record
  // count that is off by one because the card went in while its trigger was disabled, a trigger
  // gone, and a store table gone.
  ASSERT_EQ(db_->Sql("DROP TABLE numfile; ALTER TABLE infto ALTER COLUMN title TYPE varchar(9);"
                     "ALTER TABLE carts DISABLE TRIGGER engine_carts_insert;"
                     "INSERT INTO carts (topic, articleno) VALUES (1, 1);"
                     "ALTER TABLE carts ENABLE TRIGGER engine_carts_insert;"
                     "DROP TRIGGER engine_texts_update ON texts; DROP TABLE engine_store_pages;"),
            "");
  SchemaReport report;
  EXPECT_NE(CheckServerDatabase(db_->conninfo(), &report), code::kOk);
  std::string all;
  // The problems are joined into one text, so the checks depend on neither their order nor their
  // number.
  for (const std::string& p : report.problems) all += p + "\n";
  for (const char* expected : {"numfile is missing", "infto", "carts holds 1 records",
                               "texts: the engine's bookkeeping is missing", "store's tables"}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " in:\n" << all;
  }
  SchemaReport repaired;
  // The last argument asks for repair, and what was done is told in notes. The return code is left
  // out of the test, which looks at the notes and at the corrected count of 1.
  CheckServerDatabase(db_->conninfo(), &repaired, true);
  std::string notes;
  for (const std::string& n : repaired.notes) notes += n + "\n";
  EXPECT_NE(notes.find("carts: the record count"), std::string::npos) << notes;
  EXPECT_NE(notes.find("texts: made the engine's bookkeeping"), std::string::npos) << notes;
  EXPECT_NE(notes.find("made the store's tables"), std::string::npos) << notes;
  EXPECT_EQ(db_->SqlValue("SELECT \"rows\" FROM engine_changes WHERE tablename = 'carts'"), "1");
}

// What a series of card writes leaves in engine_changes for "carts": its counter and rows, as
// another client reads them.
std::pair<std::string, std::string> CartsCounts(const testing::TestDatabase& db) {
  // The values are read over the test database's own access and not through a station, so writes
  // of an open transaction do not show in them.
  return {db.SqlValue("SELECT counter FROM engine_changes WHERE tablename = 'carts'"),
          db.SqlValue("SELECT \"rows\" FROM engine_changes WHERE tablename = 'carts'")};
}

// Appends cards (topic, 1..5), updates the second and deletes the third.
ResultCode SomeWrites(Cursor& carts, std::int16_t topic) {
  // Seven writes in all: five appends, one update and one delete, which leave four cards. The
  // tests below build on both numbers. The first code that is not kOk is returned, so a
  // surrounding transaction can fail with it.
  for (std::int32_t n = 1; n <= 5; ++n) {
    if (const ResultCode rc = AddCard(carts, topic, n, "card"); rc != code::kOk) return rc;
  }
  for (std::int32_t n : {2, 3}) {
    carts.record().Clear();
    if (ResultCode rc = carts.record().PutInt16(1, topic); rc != code::kOk) return rc;
    if (ResultCode rc = carts.record().PutInt32(2, n); rc != code::kOk) return rc;
    if (ResultCode rc = carts.Search(0, 2); rc != code::kOk) return rc;
    if (ResultCode rc = carts.ReadCurrent(); rc != code::kOk) return rc;
    if (n == 2) {
      if (ResultCode rc = carts.record().PutText(3, "changed"); rc != code::kOk) return rc;
      if (ResultCode rc = carts.UpdateCurrent(); rc != code::kOk) return rc;
    } else if (ResultCode rc = carts.DeleteCurrent(); rc != code::kOk) {
      return rc;
    }
  }
  return code::kOk;
}

TEST_F(ServerTest, ATransactionCountsItsWritesAsOneByOneAndOthersSeeThemOnlyAtItsCommit) {
  Station anna;
  Station boris;
  ASSERT_EQ(anna.Open(Settings("anna"), db_->dir()), code::kOk);
  ASSERT_EQ(boris.Open(Settings("boris"), db_->dir()), code::kOk);
  auto carts = anna.OpenCursor("carts");
  auto watching = boris.OpenCursor("carts");
  auto counter = [&] { return std::stoll(CartsCounts(*db_).first); };

  const std::int64_t start = counter();
  ASSERT_EQ(SomeWrites(*carts, 1), code::kOk);
  const std::int64_t one_by_one = counter() - start;
  EXPECT_EQ(one_by_one, 7);
  // Sets the point from which boris's HasChanged counts; without it, the writes just made would
  // already show as a change.
  ASSERT_EQ(watching->Refresh(), code::kOk);

  const auto before = CartsCounts(*db_);
  bool changed = true;
  ASSERT_EQ(anna.database->RunInTransaction([&] {
    EXPECT_EQ(SomeWrites(*carts, 2), code::kOk);
    // A write that fails stands in its own savepoint and counts nothing.
    EXPECT_EQ(AddCard(*carts, 2, 1, "again"), code::kKeyViolation);
    std::int32_t count = 0;
    EXPECT_EQ(carts->RecordCount(&count), code::kOk);
    // Four cards are left from topic 1 and four from topic 2. The station sees its own uncommitted
    // writes in the count, while the counts read from outside stay as they were.
    EXPECT_EQ(count, 8);
    EXPECT_EQ(carts->HasChanged(&changed), code::kOk);
    EXPECT_FALSE(changed) << "its own writes";
    EXPECT_EQ(CartsCounts(*db_), before) << "nothing shows before the commit";
    // Boris is asked while anna's transaction is still open, and must not learn of it yet.
    EXPECT_EQ(watching->HasChanged(&changed), code::kOk);
    EXPECT_FALSE(changed);
    return code::kOk;
  }),
            code::kOk);
  // Seven writes one by one and seven in a transaction add 14; the refused duplicate adds nothing.
  EXPECT_EQ(counter() - start, 2 * one_by_one);
  EXPECT_EQ(CartsCounts(*db_).second, "8");
  // The commit moves the pending counts into engine_changes and leaves no rows behind.
  EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM engine_pending"), "0");
  ASSERT_EQ(watching->HasChanged(&changed), code::kOk);
  EXPECT_TRUE(changed);
  ASSERT_EQ(carts->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);

  // Undone whole: nothing counted, and the next transaction starts from nothing pending.
  const auto committed = CartsCounts(*db_);
  // A new starting point for boris, so that a change found below could come only from the
  // transaction that is undone.
  ASSERT_EQ(watching->Refresh(), code::kOk);
  EXPECT_EQ(anna.database->RunInTransaction([&] {
    EXPECT_EQ(SomeWrites(*carts, 3), code::kOk);
    return code::kInterrupted;
  }),
            code::kInterrupted);
  EXPECT_EQ(CartsCounts(*db_), committed);
  ASSERT_EQ(watching->HasChanged(&changed), code::kOk);
  EXPECT_FALSE(changed);
  ASSERT_EQ(anna.database->RunInTransaction([&] { return AddCard(*carts, 4, 1, "one"); }),
            code::kOk);
  // Just the one append counts. Had the undone transaction left its seven writes pending, this
  // would be 8.
  EXPECT_EQ(counter(), std::stoll(committed.first) + 1);
  std::int32_t count = 0;
  ASSERT_EQ(carts->RecordCount(&count), code::kOk);
  EXPECT_EQ(count, 9);
}

TEST_F(ServerTest, OtherClientsTransactionsAreCountedThroughSavepointsAndTruncation) {
  struct Case {
    const char* what;
    const char* sql;
    std::int64_t counter;  // added
    const char* rows;
  };
  // The cases run in order on one table, each starting from the rows the one before left: 0, 2, 2,
  // 1. Changes are counted by row, so the first adds 2 inserts and 2 updates; what happened after
  // the savepoint is gone. A truncation counts once however many rows it removes, which gives 1 +
  // 1 + 1 = 3 in the third.
  const Case cases[] = {
      {"a savepoint rolled back",
       "BEGIN; INSERT INTO carts (topic, articleno) VALUES (1, 1), (1, 2); SAVEPOINT s;"
       " INSERT INTO carts (topic, articleno) VALUES (1, 3); DELETE FROM carts;"
       " ROLLBACK TO SAVEPOINT s; UPDATE carts SET title = 'x'; COMMIT;",
       4, "2"},
      {"rolled back", "BEGIN; DELETE FROM carts; ROLLBACK;", 0, "2"},
      {"truncated between writes",
       "BEGIN; INSERT INTO carts (topic, articleno) VALUES (2, 1); TRUNCATE carts;"
       " INSERT INTO carts (topic, articleno) VALUES (3, 1); COMMIT;",
       3, "1"},
      {"one statement", "DELETE FROM carts", 1, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = CartsCounts(*db_);
    ASSERT_EQ(db_->Sql(c.sql), "");
    const auto after = CartsCounts(*db_);
    EXPECT_EQ(std::stoll(after.first) - std::stoll(before.first), c.counter);
    EXPECT_EQ(after.second, c.rows);
    // The kept row count is also compared with the real one, so a mistake shared by the
    // expectation and the bookkeeping would show.
    EXPECT_EQ(db_->SqlValue("SELECT count(*) FROM carts"), c.rows);
  }
}

TEST_F(ServerTest, ADatabaseMadeBeforePendingCountsIsBroughtUpToDate) {
  // As a database made before: the function counted every write at once, and no engine_pending.
  ASSERT_EQ(db_->Sql("DROP TABLE engine_pending;"
                     "CREATE OR REPLACE FUNCTION engine_count_changes() RETURNS trigger"
                     " LANGUAGE plpgsql AS $b$ BEGIN UPDATE engine_changes"
                     " SET counter = counter + 1 WHERE tablename = TG_TABLE_NAME;"
                     " RETURN NULL; END $b$;"),
            "");
  SchemaReport report;
  // Without the repair argument the check just reports, so the table is still absent when the
  // station opens below.
  EXPECT_EQ(CheckServerDatabase(db_->conninfo(), &report), code::kBookkeepingFailed);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("engine_pending"), std::string::npos) << report.problems[0];

  Station s;
  ASSERT_EQ(s.Open(Settings("anna"), db_->dir()), code::kOk);
  auto carts = s.OpenCursor("carts");
  // Opening the station and its cursor has made the table. to_regclass gives null for an unknown
  // name and not an error, so the query has an answer either way.
  EXPECT_EQ(db_->SqlValue("SELECT to_regclass('engine_pending') IS NOT NULL"), "t");
  const auto before = CartsCounts(*db_);
  ASSERT_EQ(s.database->RunInTransaction([&] { return SomeWrites(*carts, 1); }), code::kOk);
  // The renewed bookkeeping counts as a new database does: seven writes and four cards left.
  EXPECT_EQ(std::stoll(CartsCounts(*db_).first) - std::stoll(before.first), 7);
  EXPECT_EQ(CartsCounts(*db_).second, "4");

  // The check's repair makes what is missing, and then finds nothing wrong.
  ASSERT_EQ(db_->Sql("DROP TABLE engine_pending CASCADE"), "");
  SchemaReport repaired;
  CheckServerDatabase(db_->conninfo(), &repaired, true);
  // A single note means the repair touched nothing else.
  ASSERT_EQ(repaired.notes.size(), 1u);
  EXPECT_NE(repaired.notes[0].find("engine_pending"), std::string::npos) << repaired.notes[0];
  // A fresh report keeps findings of the earlier checks out of this one.
  SchemaReport sound;
  EXPECT_EQ(CheckServerDatabase(db_->conninfo(), &sound), code::kOk);
  EXPECT_TRUE(sound.problems.empty());
}

}  // namespace
}  // namespace tables
