/*
 * Turns SQLite's result codes into exceptions and ties its handles to object lifetimes. A
 * Connection opens and configures the handle, then lends it to Statements, which go through bind,
 * step and the column readers, with reset before another round. A Transaction brackets such work
 * on one Connection. Statements and Transactions must end before their Connection, since they use
 * its handle.
 */
#include "platform/photos/Database.h"

#include <sqlite3.h>

namespace photos::db {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &statement_, nullptr) != SQLITE_OK) fail(db, "prepare");
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::bind(int index, const Value& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value)) rc = sqlite3_bind_null(statement_, index);
  if (const auto* i = std::get_if<std::int64_t>(&value)) rc = sqlite3_bind_int64(statement_, index, *i);
  if (const auto* d = std::get_if<double>(&value)) rc = sqlite3_bind_double(statement_, index, *d);
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which bindAll needs: its Value temporaries are
  // gone before step runs.
  if (const auto* s = std::get_if<std::string>(&value))
    rc = sqlite3_bind_text(statement_, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
  if (const auto* b = std::get_if<Blob>(&value))
    rc = sqlite3_bind_blob(statement_, index, b->data(), int(b->size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, "bind");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

void Statement::run() {
  while (step()) {
  }
}

// sqlite3_reset alone keeps the bindings; clearing them makes a parameter that is not bound again
// NULL instead of the last round's value.
void Statement::reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }
double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string Statement::text(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The byte count is asked for after the text conversion, so it is that of the UTF-8 form. NULL
  // and empty text both give "", so isNull must tell them apart.
  return p ? std::string(p, std::size_t(sqlite3_column_bytes(statement_, column))) : std::string();
}

Blob Statement::blob(int column) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  return p ? Blob(p, p + sqlite3_column_bytes(statement_, column)) : Blob();
}

Connection::Connection(const std::filesystem::path& file, bool readOnly) {
  // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one Connection
  // at once.
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and needs closing here:
    // the destructor does not run when a constructor throws.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open " + file.string() + ": " + message);
  }
  sqlite3_busy_timeout(db_, 10'000);
  sqlite3_extended_result_codes(db_, 1);
  if (!readOnly) {
    exec("PRAGMA journal_mode=WAL");
    // FULL: a commit is on disk when it returns, so a file written before it is never
    // left without its index entry by a power loss either.
    exec("PRAGMA synchronous=FULL");
  }
  exec("PRAGMA foreign_keys=ON");
}

Connection::~Connection() { sqlite3_close(db_); }

void Connection::exec(std::string_view sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw DatabaseError(text);
  }
}

std::int64_t Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

// IMMEDIATE takes the write lock up front, so waiting for another writer, up to the busy timeout
// of 10 seconds, happens here and not halfway through the changes.
Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (done_) return;
  try {
    connection_.exec("ROLLBACK");
  } catch (const DatabaseError&) {  // the transaction is gone already (SQLite rolled it back itself)
  }
}

void Transaction::commit() {
  connection_.exec("COMMIT");
  // Reached only if COMMIT succeeded; when it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace photos::db
