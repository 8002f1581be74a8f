/*
 * Runs SQL on one libpq connection and turns each outcome into an engine code. A run first calls
 * Ready, which may rebuild a lost session, then prepares the statement if this session does not
 * know it, points libpq at the parameters and hands the result to Finish. Finish is where results
 * are stored or freed and where the message and SQLSTATE of a failure are kept. The generation
 * counter ties prepared statements to the session that holds them. Separate helpers decode bytea
 * text and carry station names through ASCII.
 */
#include "tables/pg_connection.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace tables::pg {
namespace {

constexpr std::size_t kNameLimit = 63;  // NAMEDATALEN - 1: what the server keeps

// Flattens a libpq message: trailing newlines and spaces go and inner newlines become spaces, so
// "a\nb\n" gives "a b". Null gives an empty string.
std::string OneLine(const char* text) {
  std::string s = text != nullptr ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s) {
    if (c == '\n') c = ' ';
  }
  return s;
}

// What a failed connection's message says about why, as the engine's code. libpq gives no
// SQLSTATE for a connection that never started, so the server's words decide.
ResultCode ConnectFailure(const std::string& message) {
  // Both words are needed, because the server also says "does not exist" of other things, such as
  // a role.
  if (message.find("does not exist") != std::string::npos &&
      message.find("database") != std::string::npos) {
    return code::kServerDatabaseNotFound;
  }
  if (message.find("authentication") != std::string::npos ||
      message.find("password") != std::string::npos ||
      message.find("no pg_hba.conf entry") != std::string::npos) {
    return code::kServerLoginRefused;
  }
  // Any wording not recognised above ends here, so this code does not prove that the host was out
  // of reach.
  return code::kServerUnreachable;
}

}  // namespace

std::int64_t Result::Int64(int row, int column) const {
  const std::string_view text = Text(row, column);
  // "f" and the empty text of a NULL need no case of their own: from_chars finds no digits in them
  // and leaves value at 0.
  if (text == "t") return 1;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int Result::Affected() const {
  const char* n = result_ != nullptr ? PQcmdTuples(result_) : nullptr;
  // PQcmdTuples gives an empty string for a command that has no row count, which becomes 0 here.
  return n != nullptr && *n != '\0' ? std::atoi(n) : 0;
}

// Hands out the next parameter's string, growing the arrays only past their largest use so far.
// The returned reference must be filled before the next call, since growing values_ can move the
// strings.
std::string& Params::Slot(bool null, int format) {
  const auto i = static_cast<std::size_t>(count_++);
  if (values_.size() <= i) {
    values_.resize(i + 1);
    nulls_.resize(i + 1);
    formats_.resize(i + 1);
  }
  nulls_[i] = null ? 1 : 0;
  formats_[i] = format;
  return values_[i];
}

void Params::Point() const {
  // Only the first count_ entries count; those beyond may be left over from a longer earlier
  // statement.
  const auto n = static_cast<std::size_t>(count_);
  pointers_.resize(n);
  lengths_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A null pointer is how libpq is told of SQL NULL; an empty string keeps a real pointer and
    // stays an empty value. libpq ignores the lengths of text parameters and reads up to the
    // terminating zero, which std::string supplies.
    pointers_[i] = nulls_[i] != 0 ? nullptr : values_[i].data();
    lengths_[i] = static_cast<int>(values_[i].size());
  }
}

void Params::AddText(std::string_view text) { Slot(false, 0).assign(text); }

void Params::AddInt(std::int64_t value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters. No terminator is written,
  // hence the explicit length.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  Slot(false, 0).assign(buffer, static_cast<std::size_t>(end - buffer));
}

void Params::AddNull() { Slot(true, 0).clear(); }

// Format 1 is libpq's binary format, so the bytes go with their length and may contain zeros.
void Params::AddBytes(std::string_view bytes) { Slot(false, 1).assign(bytes); }

Connection::~Connection() { PQfinish(conn_); }

ResultCode Connection::Connect(const std::string& conninfo, const std::string& application_name,
                               std::unique_ptr<Connection>* out, std::string* detail) {
  // Later keywords win: a connect_timeout of the string's own replaces ours; the station's name
  // and UTF-8 replace whatever the string says, as the engine relies on both.
  const char* keywords[] = {"connect_timeout", "dbname", "application_name", "client_encoding",
                            nullptr};
  const char* values[] = {"10", conninfo.c_str(), application_name.c_str(), "UTF8", nullptr};
  // The final 1 lets the dbname value be expanded as a whole connection string.
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (conn == nullptr) {
    if (detail != nullptr) *detail = "out of memory";
    return code::kOutOfMemory;
  }
  // A failed connect still returns an object, which must be finished, but only after its message
  // has been copied.
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string message = OneLine(PQerrorMessage(conn));
    PQfinish(conn);
    if (detail != nullptr) *detail = message;
    return ConnectFailure(message);
  }
  // The server's notices ("... does not exist, skipping") are no business of the user's.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  out->reset(new Connection(conn));
  return code::kOk;
}

// Takes ownership of `result`: it moves into *out on success and is cleared otherwise. A null
// result counts as a fatal error. On failure *out is emptied, so rows of an earlier run cannot be
// mistaken for this one's.
ResultCode Connection::Finish(PGresult* result, Result* out) {
  const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    if (out != nullptr) {
      *out = Result(result);
    } else {
      PQclear(result);
    }
    return code::kOk;
  }
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  state_ = state != nullptr ? state : "";
  message_ = OneLine(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
  if (message_.empty()) message_ = OneLine(PQerrorMessage(conn_));
  if (result != nullptr) PQclear(result);
  if (out != nullptr) out->Clear();
  // No SQLSTATE: libpq's own failure, which is a lost connection only when it says so.
  if (state_.empty()) return lost() ? code::kServerConnectionLost : code::kServerError;
  const ResultCode rc = FromServerState(state_);
  // Remembered because PQstatus can still report a good connection at this point; lost() then
  // holds until Ready resets the session.
  if (rc == code::kServerConnectionLost) ended_ = true;
  return lost() ? code::kServerConnectionLost : rc;
}

ResultCode Connection::Ready() {
  // While after_reconnect_ runs, its own statements come through here too; letting them pass keeps
  // the reconnect from starting again inside itself.
  if (!lost() || reconnecting_) return code::kOk;
  if (!may_reconnect_ || !may_reconnect_()) {
    message_ = "the connection to the database server was lost";
    return code::kServerConnectionLost;
  }
  PQreset(conn_);
  // Cleared before the check because the flag describes the old session. If the reset failed,
  // PQstatus alone keeps lost() true and the next statement tries again.
  ended_ = false;
  if (PQstatus(conn_) != CONNECTION_OK) {
    message_ = OneLine(PQerrorMessage(conn_));
    return code::kServerConnectionLost;
  }
  // Makes every Statement prepared earlier look new to PrepareIfNew, as the server dropped them
  // with the old session.
  ++generation_;
  reconnecting_ = true;
  const ResultCode rc = after_reconnect_ ? after_reconnect_() : code::kOk;
  reconnecting_ = false;
  return rc;
}

ResultCode Connection::PrepareIfNew(Statement& st) {
  if (!st.name.empty() && st.generation == generation_) return code::kOk;
  // The number rises even when preparing fails and is not reset on reconnect, so names do not
  // repeat on this connection: "vantaro_1", "vantaro_2" and so on.
  const std::string name = "vantaro_" + std::to_string(++prepared_);
  PGresult* prepared = PQprepare(conn_, name.c_str(), st.sql.c_str(), 0, nullptr);
  const ResultCode rc = Finish(prepared, nullptr);
  if (rc != code::kOk) return rc;
  st.name = name;
  st.generation = generation_;
  return code::kOk;
}

ResultCode Connection::RunTogether(std::initializer_list<Step> steps) {
  if (ResultCode rc = Ready(); rc != code::kOk) return rc;
  // Preparing comes before the pipeline is entered, because PQprepare waits for its answer and
  // libpq refuses such calls in pipeline mode.
  for (const Step& step : steps) {
    if (step.statement == nullptr) continue;
    if (ResultCode rc = PrepareIfNew(*step.statement); rc != code::kOk) return rc;
  }
  // For failures reported by libpq itself: there is no SQLSTATE, so an older one is cleared.
  auto failure = [this] {
    message_ = OneLine(PQerrorMessage(conn_));
    state_.clear();
    return lost() ? code::kServerConnectionLost : code::kServerError;
  };
  if (PQenterPipelineMode(conn_) != 1) return failure();
  bool sent = true;
  for (const Step& step : steps) {
    int ok = 0;
    if (step.statement != nullptr) {
      step.params->Point();
      ok = PQsendQueryPrepared(conn_, step.statement->name.c_str(), step.params->count_,
                               step.params->pointers_.data(), step.params->lengths_.data(),
                               step.params->formats_.data(), 0);
    } else {
      // Used even without parameters because the pipeline needs the extended query protocol, which
      // also limits `sql` to one command.
      ok = PQsendQueryParams(conn_, step.sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
    }
    if (ok != 1) {
      sent = false;
      break;
    }
  }
  ResultCode first = code::kOk;
  if (sent && PQpipelineSync(conn_) == 1) {
    // Each statement's result is followed by a null; then comes the sync. A statement after a
    // failure reports itself aborted.
    const Step* step = steps.begin();
    int nulls = 0;
    for (;;) {
      PGresult* result = PQgetResult(conn_);
      if (result == nullptr) {
        // One null closes a statement's results; a second in a row means nothing more is coming,
        // so the loop ends even if no sync arrives.
        if (lost() || ++nulls > 1) break;
        continue;
      }
      nulls = 0;
      const ExecStatusType status = PQresultStatus(result);
      if (status == PGRES_PIPELINE_SYNC) {
        PQclear(result);
        break;
      }
      // Results arrive in the order sent, so `step` advances for aborted ones too. With three
      // steps and the second failing, the results are success, error, aborted, then sync: `first`
      // keeps the second's code and the third's out is not touched.
      Result* out = step != steps.end() && first == code::kOk ? step->out : nullptr;
      if (step != steps.end()) ++step;
      if (status == PGRES_PIPELINE_ABORTED) {
        PQclear(result);
        continue;
      }
      const ResultCode rc = Finish(result, out);
      if (first == code::kOk) first = rc;
    }
  } else {
    first = failure();
  }
  // Needed before ordinary calls work on the connection again. An error here is reported only when
  // no earlier one would be hidden.
  if (PQexitPipelineMode(conn_) != 1 && first == code::kOk) first = failure();
  return first;
}

ResultCode Connection::Run(Statement& st, const Params& params, Result* out) {
  if (ResultCode rc = Ready(); rc != code::kOk) return rc;
  if (ResultCode rc = PrepareIfNew(st); rc != code::kOk) return rc;
  params.Point();
  PGresult* result = PQexecPrepared(conn_, st.name.c_str(), params.count_, params.pointers_.data(),
                                    params.lengths_.data(), params.formats_.data(), 0);
  return Finish(result, out);
}

ResultCode Connection::Query(std::string_view sql, const Params& params, Result* out) {
  if (ResultCode rc = Ready(); rc != code::kOk) return rc;
  params.Point();
  PGresult* result =
      PQexecParams(conn_, std::string(sql).c_str(), params.count_, nullptr, params.pointers_.data(),
                   params.lengths_.data(), params.formats_.data(), 0);
  return Finish(result, out);
}

ResultCode Connection::Exec(std::string_view sql, Result* out) {
  if (ResultCode rc = Ready(); rc != code::kOk) return rc;
  return Finish(PQexec(conn_, std::string(sql).c_str()), out);
}

ResultCode Connection::CopyIn(std::string_view sql, std::string_view data, std::int64_t* rows) {
  if (ResultCode rc = Ready(); rc != code::kOk) return rc;
  PGresult* started = PQexec(conn_, std::string(sql).c_str());
  if (started == nullptr || PQresultStatus(started) != PGRES_COPY_IN)
    return Finish(started, nullptr);
  PQclear(started);
  // In pieces of a megabyte, so that libpq never holds a second copy of the whole input.
  constexpr std::size_t kPiece = 1 << 20;
  bool sent = true;
  // Pieces may split a row, as COPY reads one stream of bytes. An input of 2,621,440 bytes goes as
  // two pieces of 1,048,576 and one of 524,288; an empty input sends none.
  for (std::size_t at = 0; at < data.size() && sent; at += kPiece) {
    const std::size_t n = std::min(kPiece, data.size() - at);
    sent = PQputCopyData(conn_, data.data() + at, static_cast<int>(n)) == 1;
  }
  // A non-null text makes the server fail the COPY, so a partly sent input is not stored.
  sent = PQputCopyEnd(conn_, sent ? nullptr : "the input could not be sent") == 1 && sent;
  // The result of the COPY, then nothing more.
  Result done;
  // PQgetResult must then be called until it returns null, or libpq will not accept the next
  // command.
  const ResultCode rc = Finish(PQgetResult(conn_), &done);
  while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
  if (rc == code::kOk && rows != nullptr) *rows = done.Affected();
  if (rc == code::kOk && !sent) return lost() ? code::kServerConnectionLost : code::kServerError;
  return rc;
}

bool Connection::in_transaction() const {
  const PGTransactionStatusType status = PQtransactionStatus(conn_);
  // A command still running counts as a transaction. A broken connection has status
  // PQTRANS_UNKNOWN and gives false.
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool DecodeBytea(std::string_view text, std::string* out) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out->clear();
  // The length must be even because "\x" takes two characters and each byte two more. "\x4142" has
  // 6 characters and gives the 2 bytes "AB"; "\x" alone gives an empty value and true.
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0) return false;
  out->resize((text.size() - 2) / 2);
  for (std::size_t i = 2, o = 0; i < text.size(); i += 2, ++o) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    // *out already has its full size here, so its contents mean nothing after false.
    if (high < 0 || low < 0) return false;
    (*out)[o] = static_cast<char>(high * 16 + low);
  }
  return true;
}

std::string EncodeStationName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    // Through unsigned char, so that bytes from 0x80 up do not turn negative in the comparisons
    // and the shift below.
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = b >= 0x20 && b < 0x7F && b != '%';
    const std::size_t room = plain ? 1 : 3;
    // Stops at the first character that does not fit, so the result encodes an unbroken start of
    // the name. With 62 characters written a plain one still fits, but an escape would make 65 and
    // ends the loop.
    if (out.size() + room > kNameLimit) break;
    if (plain) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

std::string DecodeStationName(std::string_view encoded) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // Both digits must be present, so a "%4" at the end is copied as it stands. "%25" gives '%',
    // and since decoded characters are not looked at again, "%2541" gives "%41".
    if (encoded[i] == '%' && i + 2 < encoded.size() && digit(encoded[i + 1]) >= 0 &&
        digit(encoded[i + 2]) >= 0) {
      out.push_back(static_cast<char>(digit(encoded[i + 1]) * 16 + digit(encoded[i + 2])));
      i += 2;
    } else {
      out.push_back(encoded[i]);
    }
  }
  return out;
}

}  // namespace tables::pg
