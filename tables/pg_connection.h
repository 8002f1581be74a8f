// A small layer over libpq for the engine on a server. Private to tables/.
//
// Every value reaches the server as a parameter of a statement whose text is fixed by the engine
// (identifiers only from the layouts' names), never spliced into SQL. Results free themselves.
// Errors are the engine's codes (FromServerState); the connection's last message is kept for
// the details of a failure.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/result_codes.h"

namespace tables::pg {

// The result of one statement.
class Result {
 public:
  Result() = default;
  explicit Result(PGresult* result) : result_(result) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      Clear();
      result_ = other.result_;
      other.result_ = nullptr;
    }
    return *this;
  }
  ~Result() { Clear(); }

  void Clear() {
    if (result_ != nullptr) PQclear(result_);
    result_ = nullptr;
  }
  PGresult* get() const { return result_; }
  int rows() const { return result_ != nullptr ? PQntuples(result_) : 0; }
  bool IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
  std::string_view Text(int row, int column) const {
    return std::string_view(PQgetvalue(result_, row, column),
                            static_cast<std::size_t>(PQgetlength(result_, row, column)));
  }
  // A column of a bigint, integer or boolean ('t' is 1); 0 for NULL or anything else.
  std::int64_t Int64(int row, int column) const;
  // Rows an INSERT, UPDATE or DELETE changed.
  int Affected() const;

 private:
  PGresult* result_ = nullptr;
};

// The parameters of one statement, as text (the server converts them to the columns' types) or,
// for bytea, as bytes.
class Params {
 public:
  void Clear() { count_ = 0; }
  void AddText(std::string_view text);
  void AddInt(std::int64_t value);
  void AddNull();
  void AddBytes(std::string_view bytes);
  int count() const { return count_; }

 private:
  friend class Connection;
  std::string& Slot(bool null, int format);
  // The pointers libpq takes, made just before a run (the values may have moved since).
  void Point() const;

  // Storage is kept between statements (Clear does not free it): a cursor binds every batch.
  int count_ = 0;
  std::vector<std::string> values_;
  std::vector<char> nulls_;
  std::vector<int> formats_;
  mutable std::vector<const char*> pointers_;
  mutable std::vector<int> lengths_;
};

// A statement prepared on first use under a name of its own.
struct Statement {
  std::string sql;
  std::string name;     // set once prepared on the connection
  int generation = -1;  // of the connection it was prepared on (Connection::Ready)
};

class Connection {
 public:
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Connects to `conninfo` (a libpq connection string; passwords come from libpq's own means)
  // as `application_name` (ASCII), with UTF-8 texts. kServerUnreachable, kServerLoginRefused or
  // kServerDatabaseNotFound on failure, *detail (when given) the server's line.
  static ResultCode Connect(const std::string& conninfo, const std::string& application_name,
                            std::unique_ptr<Connection>* out, std::string* detail = nullptr);

  // Runs `st` (prepared first when new) with `params`; *out gets the rows. The engine's code of
  // the outcome; message() says more on failure.
  ResultCode Run(Statement& st, const Params& params, Result* out = nullptr);
  // Statements sent together in one round trip (libpq's pipeline): `statement` with `params`,
  // or `sql`, a statement of fixed text without parameters (SAVEPOINT). Outside a transaction
  // block they are one transaction, kept or undone whole.
  struct Step {
    Statement* statement = nullptr;
    const Params* params = nullptr;
    const char* sql = nullptr;
    Result* out = nullptr;
  };
  // Runs `steps` in order; the first failure's code (the steps after it are not run).
  ResultCode RunTogether(std::initializer_list<Step> steps);

  // Runs a statement once, without keeping it prepared.
  ResultCode Query(std::string_view sql, const Params& params, Result* out = nullptr);
  // Runs statements of fixed text without parameters (BEGIN, COMMIT, a schema); several may be
  // separated by ';'.
  ResultCode Exec(std::string_view sql, Result* out = nullptr);
  // Runs `sql`, a COPY ... FROM STDIN of fixed text, with `data` (COPY's text format) as its
  // input; *rows (when given) gets the rows it stored.
  ResultCode CopyIn(std::string_view sql, std::string_view data, std::int64_t* rows = nullptr);

  // A lost connection is made anew before the next statement when `may` says so (nothing of the
  // old session is needed any more: no transaction, no lock); `after` then sets the new session
  // up, and its failure is the statement's. Without them a lost connection stays lost.
  void set_reconnect(std::function<bool()> may, std::function<ResultCode()> after) {
    may_reconnect_ = std::move(may);
    after_reconnect_ = std::move(after);
  }

  // Before a statement (each run calls it): kOk, or the code of a connection that is lost and
  // stays so.
  ResultCode Ready();

  // The server's message of the last failure, one line.
  const std::string& message() const { return message_; }
  // The SQLSTATE of the last failure ("" when the server did not answer).
  const std::string& state() const { return state_; }
  // Whether the connection is gone (the server ended it, the network failed).
  bool lost() const { return ended_ || PQstatus(conn_) == CONNECTION_BAD; }
  // Whether a transaction is open (or failed and not yet ended).
  bool in_transaction() const;
  // The server's process serving this connection.
  int backend_pid() const { return PQbackendPID(conn_); }
  PGconn* get() const { return conn_; }

 private:
  explicit Connection(PGconn* conn) : conn_(conn) {}
  ResultCode Finish(PGresult* result, Result* out);
  ResultCode PrepareIfNew(Statement& st);

  PGconn* conn_;
  int prepared_ = 0;    // statements prepared so far, for their names
  int generation_ = 0;  // sessions so far: statements prepared on an older one are prepared again
  bool reconnecting_ = false;
  // The server said it ends the session (it may not have closed the socket yet).
  bool ended_ = false;
  std::function<bool()> may_reconnect_;
  std::function<ResultCode()> after_reconnect_;
  std::string message_;
  std::string state_;
};

// The bytes of a bytea column in the server's text form ("\x" and hexadecimal digits); false
// when it is not that form.
bool DecodeBytea(std::string_view text, std::string* out);

// `name` (code page 866) in the ASCII that application_name keeps: printable ASCII stays, every
// other byte and '%' become %XX. The server cuts it to 63 bytes; a cut escape is dropped.
std::string EncodeStationName(std::string_view cp866);
// Back from that form; broken escapes stay as they are.
std::string DecodeStationName(std::string_view encoded);

}  // namespace tables::pg
