/*
 * Stores accounts, tokens, edits, records and sign-in failures in one SQLite file. Each operation
 * leases a connection from a pool, runs cached statements on it, and gives it back when the lease
 * ends; operations that write first take a process-wide mutex. Changes made of several statements
 * run in a Transaction that rolls back unless committed. Within a method the lease is declared
 * first, then the transaction, then queries, because destruction in reverse order must reset
 * statements and end the transaction before another thread can get the connection. The constructor
 * brings the schema up to date before other methods can run.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <variant>

namespace orvane::server {
namespace {

using Value = std::variant<std::int64_t, std::string>;

// One connection with its prepared statements kept for reuse.
class Connection {
 public:
  explicit Connection(const std::filesystem::path& file) {
    // NOMUTEX turns off SQLite's own locking of the connection, which relies on the pool giving a
    // connection to one thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message and has to be closed;
      // the message is copied before that.
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StorageError("cannot open " + file.string() + ": " + message);
    }
    // Waits up to 10 seconds for another connection's lock instead of failing at once. It is set
    // before the journal mode, since changing that can itself meet a lock.
    sqlite3_busy_timeout(db_, 10000);
    // In WAL mode readers continue on their snapshot while a writer works, which is why only
    // writers queue.
    exec("PRAGMA journal_mode=WAL");
    // FULL syncs the log at each commit, so a committed change survives a power loss.
    exec("PRAGMA synchronous=FULL");
  }
  ~Connection() {
    // Statements are finalized first because sqlite3_close refuses to close a connection that
    // still has some.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs every statement in the string, which the migration steps need; query() prepares only the
  // first one.
  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StorageError(message);
    }
  }

  // A statement ready to step, its values bound; reset when the Query goes.
  class Query {
   public:
    Query(Connection& c, sqlite3_stmt* s) : connection_(c), statement_(s) {}
    ~Query() {
      // The reset ends the statement's hold on its read snapshot and makes the cached statement
      // ready for its next use.
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    bool step() {
      const int rc = sqlite3_step(statement_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      throw StorageError(sqlite3_errmsg(connection_.db_));
    }
    void run() {
      while (step()) {
      }
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
      // The text is fetched before its byte count, as the count refers to the converted UTF-8
      // form. NULL becomes an empty string.
      const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
      return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : "";
    }

   private:
    Connection& connection_;
    sqlite3_stmt* statement_;
  };

  // Statements are cached by their SQL text, so two live Query objects with the same text on one
  // connection would share, and disturb, one statement. Values belong in the parameters, not in
  // the text, or the cache would grow with each new value.
  std::unique_ptr<Query> query(const char* sql, const std::vector<Value>& values = {}) {
    // This is a reference to the map slot, so preparing fills the cache directly; after a failure
    // the slot stays null and the next call prepares again.
    sqlite3_stmt*& statement = statements_[sql];
    if (!statement && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
      throw StorageError(sqlite3_errmsg(db_));
    auto q = std::make_unique<Query>(*this, statement);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
      const int index = static_cast<int>(i + 1);
      if (const auto* number = std::get_if<std::int64_t>(&values[i])) {
        sqlite3_bind_int64(statement, index, *number);
      } else {
        const std::string& text = std::get<std::string>(values[i]);
        // SQLITE_TRANSIENT makes SQLite copy the text, since the values are often temporaries that
        // are gone before the first step.
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
    return q;
  }

  int extendedErrorCode() const { return sqlite3_extended_errcode(db_); }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// BEGIN IMMEDIATE takes the write lock at once, so two writers never both read and then
// fight over the upgrade; ROLLBACK unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& c) : connection_(c) { connection_.exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // A destructor may run while another exception unwinds, so a failed ROLLBACK is swallowed;
    // SQLite may already have rolled back by itself after some errors.
    if (!done_) {
      try {
        connection_.exec("ROLLBACK");
      } catch (const StorageError&) {
      }
    }
  }
  void commit() {
    connection_.exec("COMMIT");
    // Set only after COMMIT succeeded, so a COMMIT that throws is still followed by a ROLLBACK.
    done_ = true;
  }

 private:
  Connection& connection_;
  bool done_ = false;
};

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(std::filesystem::path file) : file_(std::move(file)) { migrate(); }

  // Returns false when the Apple ID or the email is already taken. The constraints decide this in
  // the INSERT itself, so no check beforehand can be overtaken by another process.
  bool createAccount(const Account& account) override {
    auto c = acquireWriter();
    try {
      c->query("INSERT INTO accounts (apple_id, email, password_hash) VALUES (?, ?, ?)",
               {account.appleId, account.email, account.passwordHash})
          ->run();
    } catch (const StorageError&) {
      // The two codes separate a duplicate email (UNIQUE) or Apple ID (PRIMARY KEY) from other
      // failures, which are passed on.
      if (c->extendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE || c->extendedErrorCode() == SQLITE_CONSTRAINT_PRIMARYKEY)
        return false;
      throw;
    }
    return true;
  }

  std::optional<Account> accountByEmail(const std::string& email) override {
    auto c = acquire();
    auto q = c->query("SELECT apple_id, email, password_hash FROM accounts WHERE email = ?", {email});
    if (!q->step()) return std::nullopt;
    return Account{q->text(0), q->text(1), q->text(2)};
  }

  // The tables have no foreign keys, so each is cleared by its own statement; the transaction
  // keeps a failure from leaving a half-deleted account.
  void deleteAccount(const std::string& appleId) override {
    auto c = acquireWriter();
    Transaction t(*c);
    for (const char* sql : {"DELETE FROM tokens WHERE apple_id = ?", "DELETE FROM edits WHERE apple_id = ?",
                            "DELETE FROM units WHERE apple_id = ?", "DELETE FROM records WHERE apple_id = ?",
                            "DELETE FROM accounts WHERE apple_id = ?"})
      c->query(sql, {appleId})->run();
    t.commit();
  }

  void addToken(const std::string& tokenHash, const std::string& appleId, std::int64_t expiresAt,
                std::int64_t now) override {
    auto c = acquireWriter();
    Transaction t(*c);
    // Expired tokens of the user go when a new one comes, so the table does not grow.
    c->query("DELETE FROM tokens WHERE apple_id = ? AND expires_at <= ?", {appleId, now})->run();
    c->query("INSERT INTO tokens (token_hash, apple_id, expires_at) VALUES (?, ?, ?)", {tokenHash, appleId, expiresAt})
        ->run();
    t.commit();
  }

  std::optional<std::string> userForToken(const std::string& tokenHash, std::int64_t now) override {
    auto c = acquire();
    // The bound matches the clean-up in addToken: a token with expires_at 1000 is accepted at 999
    // and expired at 1000.
    auto q = c->query("SELECT apple_id FROM tokens WHERE token_hash = ? AND expires_at > ?", {tokenHash, now});
    if (!q->step()) return std::nullopt;
    return q->text(0);
  }

  void removeToken(const std::string& tokenHash) override {
    acquireWriter()->query("DELETE FROM tokens WHERE token_hash = ?", {tokenHash})->run();
  }

  // Loads all of the user's edits, lets merge change them in memory, and writes the result back.
  // The write lock is held from before the read to the commit, so no other writer can slip in
  // between, and an exception from merge rolls everything back. Calling a writing method of this
  // storage from merge would deadlock on the write mutex.
  void updateFeed(const std::string& appleId, const std::vector<std::string>& unitKeys,
                  const FeedMerge& merge) override {
    auto c = acquireWriter();
    Transaction t(*c);
    FeedState state;
    {
      // Deleted edits are loaded too, so merge can compare incoming changes with them.
      auto q = c->query("SELECT uuid, body, edit_order, content_at, order_at, deleted FROM edits WHERE apple_id = ?",
                        {appleId});
      while (q->step()) {
        StoredEdit edit{q->text(0), q->text(1), q->integer(2), q->integer(3), q->integer(4), q->integer(5) != 0};
        state.edits.emplace(edit.uuid, std::move(edit));
      }
    }
    // Tells merge which of the given units were recorded by an earlier call.
    std::set<std::string> applied;
    for (const std::string& key : unitKeys) {
      auto q = c->query("SELECT 1 FROM units WHERE apple_id = ? AND unit_key = ?", {appleId, key});
      if (q->step()) applied.insert(key);
    }
    merge(state, applied);
    for (const auto& [uuid, edit] : state.edits) {
      // Only edits flagged as changed are written. An edit that merge removes from the map keeps
      // its row, so deletion has to go through the deleted flag.
      if (!edit.changed) continue;
      c->query(
           "INSERT INTO edits (apple_id, uuid, body, edit_order, content_at, order_at, deleted) "
           "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (apple_id, uuid) DO UPDATE SET body = excluded.body, "
           "edit_order = excluded.edit_order, content_at = excluded.content_at, order_at = excluded.order_at, "
           "deleted = excluded.deleted",
           {appleId, uuid, edit.body, edit.editOrder, edit.contentAt, edit.orderAt,
            static_cast<std::int64_t>(edit.deleted)})
          ->run();
    }
    // Keys already present are skipped. Recording them in the same transaction as the edits means
    // a unit is not marked as applied unless its changes were stored.
    for (const std::string& key : unitKeys)
      c->query("INSERT INTO units (apple_id, unit_key) VALUES (?, ?) ON CONFLICT DO NOTHING", {appleId, key})->run();
    t.commit();
  }

  std::vector<StoredEdit> liveEdits(const std::string& appleId) override {
    auto c = acquire();
    auto q = c->query(
        "SELECT uuid, body, edit_order, content_at, order_at FROM edits WHERE apple_id = ? AND deleted = 0 "
        "ORDER BY edit_order, uuid",
        {appleId});
    std::vector<StoredEdit> edits;
    while (q->step()) edits.push_back({q->text(0), q->text(1), q->integer(2), q->integer(3), q->integer(4)});
    return edits;
  }

  // Counts failures in a window that begins with the first one and is not extended by later ones.
  // With now 10000 and a window of 900, ended is 9100: a row begun at 9500 keeps its start and
  // gains one, while a row begun at 9100 restarts at 10000 with a count of 1.
  void addSignInFailure(const std::string& key, std::int64_t now, std::int64_t windowSeconds) override {
    auto c = acquireWriter();
    Transaction t(*c);
    const std::int64_t ended = now - windowSeconds;
    // Clears out ended windows of other keys so the table stays small; this key's row is left for
    // the statement below to restart.
    c->query("DELETE FROM sign_in_failures WHERE window_start <= ? AND failure_key <> ?", {ended, key})->run();
    // Both CASE expressions see the row as it was before the update, so the order of the
    // assignments does not matter. Numbered parameters let ?3 be used twice.
    c->query(
         "INSERT INTO sign_in_failures (failure_key, window_start, failures) VALUES (?1, ?2, 1) "
         "ON CONFLICT (failure_key) DO UPDATE SET "
         "failures = CASE WHEN sign_in_failures.window_start <= ?3 THEN 1 ELSE sign_in_failures.failures + 1 END, "
         "window_start = CASE WHEN sign_in_failures.window_start <= ?3 THEN excluded.window_start "
         "ELSE sign_in_failures.window_start END",
         {key, now, ended})
        ->run();
    t.commit();
  }

  int signInFailures(const std::string& key, std::int64_t now, std::int64_t windowSeconds) override {
    auto c = acquire();
    // An ended window counts as no failures even while its row remains: one begun at 9500 no
    // longer matches at 10400 with a window of 900.
    auto q = c->query("SELECT failures FROM sign_in_failures WHERE failure_key = ? AND window_start > ?",
                      {key, now - windowSeconds});
    return q->step() ? static_cast<int>(q->integer(0)) : 0;
  }

  void clearSignInFailures(const std::string& key) override {
    acquireWriter()->query("DELETE FROM sign_in_failures WHERE failure_key = ?", {key})->run();
  }

  std::vector<Record> records(const std::string& appleId, const std::string& recordType) override {
    auto c = acquire();
    auto q = c->query(
        "SELECT record_name, fields FROM records WHERE apple_id = ? AND record_type = ? ORDER BY record_name",
        {appleId, recordType});
    std::vector<Record> found;
    while (q->step()) found.push_back({recordType, q->text(0), recordFieldsFromText(q->text(1))});
    return found;
  }

  std::optional<Record> record(const std::string& appleId, const std::string& recordType,
                               const std::string& recordName) override {
    auto c = acquire();
    auto q = c->query("SELECT fields FROM records WHERE apple_id = ? AND record_type = ? AND record_name = ?",
                      {appleId, recordType, recordName});
    if (!q->step()) return std::nullopt;
    return Record{recordType, recordName, recordFieldsFromText(q->text(0))};
  }

  // Replaces the whole set of fields; names missing from the new record are not kept from the old
  // one.
  void putRecord(const std::string& appleId, const Record& record) override {
    acquireWriter()
        ->query(
            "INSERT INTO records (apple_id, record_type, record_name, fields) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (apple_id, record_type, record_name) DO UPDATE SET fields = excluded.fields",
            {appleId, record.recordType, record.recordName, nlohmann::json(record.fields).dump()})
        ->run();
  }

 private:
  // Connections are handed to one thread at a time and come back to the pool after use.
  struct Release {
    SqliteStorage* owner;
    // Takes the place of delete in the lease's unique_ptr and puts the connection back in the
    // pool. The storage must therefore outlive its leases.
    void operator()(Connection* c) const {
      std::lock_guard lock(owner->poolMutex_);
      owner->pool_.emplace_back(c);
    }
  };
  using Lease = std::unique_ptr<Connection, Release>;

  // Writers of this process queue on a mutex: left to SQLite's busy handler, which sleeps
  // for growing intervals, a writer could wait a second while others kept the lock. The
  // busy handler still settles it with writers of other processes.
  struct Writer {
    // Declared before the connection so that it is released after it: the next writer then finds
    // the connection already back in the pool.
    std::unique_lock<std::mutex> turn;
    Lease connection;
    Connection* operator->() const { return connection.get(); }
    Connection& operator*() const { return *connection; }
  };

  Writer acquireWriter() {
    // The turn is taken before a connection, so waiting writers do not each hold one. The mutex is
    // not recursive: a thread that already has a Writer must not ask for another.
    std::unique_lock turn(writeMutex_);
    return Writer{std::move(turn), acquire()};
  }

  // Reuses the connection returned last, or opens a new one when none is idle. The pool has no
  // upper limit and grows to the largest number of leases held at once.
  Lease acquire() {
    {
      std::lock_guard lock(poolMutex_);
      if (!pool_.empty()) {
        Connection* c = pool_.back().release();
        pool_.pop_back();
        return Lease(c, Release{this});
      }
    }
    // Opened after the pool lock is released, so a slow open does not hold up other threads.
    return Lease(new Connection(file_), Release{this});
  }

  // The version is read under the write lock, so of two processes starting together the second
  // waits and then sees the first one's version. Schema changes are transactional in SQLite, so a
  // failing step undoes the whole run.
  void migrate() {
    auto c = acquireWriter();
    Transaction t(*c);
    c->exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    std::int64_t version = 0;
    {
      auto q = c->query("SELECT version FROM schema_version");
      if (q->step()) {
        version = q->integer(0);
      } else {
        c->exec("INSERT INTO schema_version (version) VALUES (0)");
      }
    }
    const auto& steps = schemaMigrations();
    // The version is the index of the first step still to run: at version 1 with two steps only
    // steps[1] runs, and a new file starts at 0 and runs both.
    for (std::size_t i = static_cast<std::size_t>(version); i < steps.size(); ++i) c->exec(steps[i]);
    c->query("UPDATE schema_version SET version = ?", {static_cast<std::int64_t>(steps.size())})->run();
    t.commit();
  }

  std::filesystem::path file_;
  // Guards pool_ and is held only briefly. A writer takes it while holding writeMutex_; the
  // opposite order would risk a deadlock.
  std::mutex poolMutex_;
  std::mutex writeMutex_;
  std::vector<std::unique_ptr<Connection>> pool_;
};

}  // namespace

// Opens the file, creating it if needed, and migrates it before returning, so a failure of either
// shows here as a StorageError.
std::unique_ptr<Storage> openSqliteStorage(const std::filesystem::path& file) {
  return std::make_unique<SqliteStorage>(file);
}

}  // namespace orvane::server
