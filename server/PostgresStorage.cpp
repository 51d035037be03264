/*
 * Stores accounts, tokens, edits, records and sign-in failures in PostgreSQL through a pool of
 * connections. Each operation leases a connection, runs prepared statements in a transaction
 * object and gives the connection back when the lease ends; failures come out as StorageError,
 * apart from unique violations. Writes take effect at commit, so leaving early or throwing rolls
 * them back. Feed updates and account deletion lock the account's row first, which puts them in
 * sequence even between server processes. The schema is brought up to date during construction.
 */
#include "server/PostgresStorage.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

namespace orvane::server {
namespace {

constexpr long kMigrationLock = 0x6f7276616e65;  // any fixed number shared by all server processes

struct Statement {
  const char* name;
  const char* sql;
};

// Parameters are matched by position, so a change to a statement's $ numbers or its selected
// columns must be followed in the method that runs it by name.
const Statement kStatements[] = {
    {"create_account", "INSERT INTO accounts (apple_id, email, password_hash) VALUES ($1, $2, $3)"},
    {"account_by_email", "SELECT apple_id, email, password_hash FROM accounts WHERE email = $1"},
    {"lock_account", "SELECT 1 FROM accounts WHERE apple_id = $1 FOR UPDATE"},
    {"delete_tokens", "DELETE FROM tokens WHERE apple_id = $1"},
    {"delete_edits", "DELETE FROM edits WHERE apple_id = $1"},
    {"delete_units", "DELETE FROM units WHERE apple_id = $1"},
    {"delete_records", "DELETE FROM records WHERE apple_id = $1"},
    {"delete_account", "DELETE FROM accounts WHERE apple_id = $1"},
    {"drop_expired_tokens", "DELETE FROM tokens WHERE apple_id = $1 AND expires_at <= $2"},
    {"add_token", "INSERT INTO tokens (token_hash, apple_id, expires_at) VALUES ($1, $2, $3)"},
    {"user_for_token", "SELECT apple_id FROM tokens WHERE token_hash = $1 AND expires_at > $2"},
    {"remove_token", "DELETE FROM tokens WHERE token_hash = $1"},
    {"all_edits", "SELECT uuid, body, edit_order, content_at, order_at, deleted FROM edits WHERE apple_id = $1"},
    {"unit_applied", "SELECT 1 FROM units WHERE apple_id = $1 AND unit_key = $2"},
    {"put_edit",
     "INSERT INTO edits (apple_id, uuid, body, edit_order, content_at, order_at, deleted) "
     "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (apple_id, uuid) DO UPDATE SET body = excluded.body, "
     "edit_order = excluded.edit_order, content_at = excluded.content_at, order_at = excluded.order_at, "
     "deleted = excluded.deleted"},
    {"add_unit", "INSERT INTO units (apple_id, unit_key) VALUES ($1, $2) ON CONFLICT DO NOTHING"},
    {"live_edits",
     "SELECT uuid, body, edit_order, content_at, order_at FROM edits WHERE apple_id = $1 AND deleted = 0 "
     "ORDER BY edit_order, uuid"},
    {"records_of_type",
     "SELECT record_name, fields FROM records WHERE apple_id = $1 AND record_type = $2 ORDER BY record_name"},
    {"record", "SELECT fields FROM records WHERE apple_id = $1 AND record_type = $2 AND record_name = $3"},
    {"drop_ended_sign_in_failures", "DELETE FROM sign_in_failures WHERE window_start <= $1 AND failure_key <> $2"},
    {"add_sign_in_failure",
     "INSERT INTO sign_in_failures (failure_key, window_start, failures) VALUES ($1, $2, 1) "
     "ON CONFLICT (failure_key) DO UPDATE SET "
     "failures = CASE WHEN sign_in_failures.window_start <= $3 THEN 1 ELSE sign_in_failures.failures + 1 END, "
     "window_start = CASE WHEN sign_in_failures.window_start <= $3 THEN excluded.window_start "
     "ELSE sign_in_failures.window_start END"},
    {"sign_in_failures", "SELECT failures FROM sign_in_failures WHERE failure_key = $1 AND window_start > $2"},
    {"clear_sign_in_failures", "DELETE FROM sign_in_failures WHERE failure_key = $1"},
    {"put_record",
     "INSERT INTO records (apple_id, record_type, record_name, fields) VALUES ($1, $2, $3, $4) "
     "ON CONFLICT (apple_id, record_type, record_name) DO UPDATE SET fields = excluded.fields"},
};

// libpqxx's errors become StorageError, except the ones callers look for.
template <class Body>
auto guarded(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const pqxx::unique_violation&) {
    // Must be caught before std::exception, its base class, or it would lose its type and become a
    // StorageError.
    throw;
  } catch (const std::exception& e) {
    throw StorageError(e.what());
  }
}

class PostgresStorage final : public Storage {
 public:
  explicit PostgresStorage(std::string uri) : uri_(std::move(uri)) {
    guarded([&] {
      migrate();
      return 0;
    });
  }

  bool createAccount(const Account& account) override {
    return guarded([&] {
      // The lease is declared before the transaction here and in the other methods. Destruction
      // runs in reverse, so the transaction is finished before the connection can return to the
      // pool.
      auto c = acquire();
      try {
        pqxx::work w(*c);
        w.exec_prepared("create_account", account.appleId, account.email, account.passwordHash);
        w.commit();
      } catch (const pqxx::unique_violation&) {
        // The constraint settles a race between two registrations: the losing insert lands here.
        // The transaction was already rolled back when the try block was left.
        return false;
      }
      return true;
    });
  }

  std::optional<Account> accountByEmail(const std::string& email) override {
    return guarded([&]() -> std::optional<Account> {
      auto c = acquire();
      pqxx::read_transaction w(*c);
      const pqxx::result r = w.exec_prepared("account_by_email", email);
      if (r.empty()) return std::nullopt;
      return Account{r[0][0].as<std::string>(), r[0][1].as<std::string>(), r[0][2].as<std::string>()};
    });
  }

  void deleteAccount(const std::string& appleId) override {
    guarded([&] {
      auto c = acquire();
      pqxx::work w(*c);
      // Waits for a feed update of this account that is under way. One that comes later finds no
      // row and writes nothing.
      w.exec_prepared("lock_account", appleId);
      for (const char* name : {"delete_tokens", "delete_edits", "delete_units", "delete_records", "delete_account"})
        w.exec_prepared(name, appleId);
      w.commit();
      return 0;
    });
  }

  void addToken(const std::string& tokenHash, const std::string& appleId, std::int64_t expiresAt,
                std::int64_t now) override {
    guarded([&] {
      auto c = acquire();
      pqxx::work w(*c);
      // Clears out this account's expired tokens whenever a new one is added, in the same
      // transaction. A token expiring at 1000 is valid at 999 and counts as expired at 1000, here
      // and in the lookup.
      w.exec_prepared("drop_expired_tokens", appleId, now);
      w.exec_prepared("add_token", tokenHash, appleId, expiresAt);
      w.commit();
      return 0;
    });
  }

  std::optional<std::string> userForToken(const std::string& tokenHash, std::int64_t now) override {
    return guarded([&]() -> std::optional<std::string> {
      auto c = acquire();
      // A single SELECT needs no surrounding transaction, so nontransaction saves the begin and
      // commit.
      pqxx::nontransaction w(*c);
      const pqxx::result r = w.exec_prepared("user_for_token", tokenHash, now);
      if (r.empty()) return std::nullopt;
      return r[0][0].as<std::string>();
    });
  }

  void removeToken(const std::string& tokenHash) override {
    guarded([&] {
      auto c = acquire();
      pqxx::work w(*c);
      w.exec_prepared("remove_token", tokenHash);
      w.commit();
      return 0;
    });
  }

  // Loads the edits and the already applied keys, lets merge change them in memory, then writes
  // the result and the keys in one commit. A unit is therefore never recorded as applied without
  // its edits, or the other way round.
  void updateFeed(const std::string& appleId, const std::vector<std::string>& unitKeys,
                  const FeedMerge& merge) override {
    guarded([&] {
      auto c = acquire();
      pqxx::work w(*c);
      // The account's row lock serialises every change of this user across processes;
      // an account deleted meanwhile gets nothing written.
      if (w.exec_prepared("lock_account", appleId).empty()) return 0;
      FeedState state;
      // Tombstones are loaded too, since merge needs their times to turn stale changes away.
      for (const auto& row : w.exec_prepared("all_edits", appleId)) {
        StoredEdit edit{row[0].as<std::string>(),  row[1].as<std::string>(),  row[2].as<std::int64_t>(),
                        row[3].as<std::int64_t>(), row[4].as<std::int64_t>(), row[5].as<int>() != 0};
        // The pair copies the key before it moves the edit, so the uuid is still intact when it is
        // read.
        state.edits.emplace(edit.uuid, std::move(edit));
      }
      std::set<std::string> applied;
      for (const std::string& key : unitKeys)
        if (!w.exec_prepared("unit_applied", appleId, key).empty()) applied.insert(key);
      // Runs while the row lock is held. The callback must not update or delete the same account
      // through this storage, as that call would wait for a lock that this one cannot release. If
      // it throws, nothing is written.
      merge(state, applied);
      for (const auto& [uuid, edit] : state.edits) {
        // Skips edits that merge left alone, so a small upload to a long list writes few rows.
        if (!edit.changed) continue;
        w.exec_prepared("put_edit", appleId, uuid, edit.body, edit.editOrder, edit.contentAt, edit.orderAt,
                        edit.deleted ? 1 : 0);
      }
      // Keys known from before are included; the statement ignores the conflict.
      for (const std::string& key : unitKeys) w.exec_prepared("add_unit", appleId, key);
      w.commit();
      return 0;
    });
  }

  std::vector<StoredEdit> liveEdits(const std::string& appleId) override {
    return guarded([&] {
      auto c = acquire();
      pqxx::nontransaction w(*c);
      std::vector<StoredEdit> edits;
      // Sorted by order and then uuid, so edits sharing an order come out in the same sequence
      // each time. Tombstones are filtered out by the query.
      for (const auto& row : w.exec_prepared("live_edits", appleId))
        edits.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::int64_t>(),
                         row[3].as<std::int64_t>(), row[4].as<std::int64_t>()});
      return edits;
    });
  }

  std::vector<Record> records(const std::string& appleId, const std::string& recordType) override {
    return guarded([&] {
      auto c = acquire();
      pqxx::nontransaction w(*c);
      std::vector<Record> found;
      for (const auto& row : w.exec_prepared("records_of_type", appleId, recordType))
        found.push_back({recordType, row[0].as<std::string>(), recordFieldsFromText(row[1].as<std::string>())});
      return found;
    });
  }

  std::optional<Record> record(const std::string& appleId, const std::string& recordType,
                               const std::string& recordName) override {
    return guarded([&]() -> std::optional<Record> {
      auto c = acquire();
      pqxx::nontransaction w(*c);
      const pqxx::result r = w.exec_prepared("record", appleId, recordType, recordName);
      if (r.empty()) return std::nullopt;
      return Record{recordType, recordName, recordFieldsFromText(r[0][0].as<std::string>())};
    });
  }

  void addSignInFailure(const std::string& key, std::int64_t now, std::int64_t windowSeconds) override {
    guarded([&] {
      auto c = acquire();
      pqxx::work w(*c);
      // Removes ended windows of other keys, which keeps the table from growing. This key's own
      // row is left for the next statement, which either restarts or increments it.
      w.exec_prepared("drop_ended_sign_in_failures", now - windowSeconds, key);
      // The window is fixed and starts at the first failure. With 900 seconds, failures at 4200
      // and 5000 give a count of 2 that still starts at 4200 and no longer counts from 5100 on; a
      // failure at 5100 starts again at 1.
      w.exec_prepared("add_sign_in_failure", key, now, now - windowSeconds);
      w.commit();
      return 0;
    });
  }

  int signInFailures(const std::string& key, std::int64_t now, std::int64_t windowSeconds) override {
    return guarded([&] {
      auto c = acquire();
      pqxx::read_transaction w(*c);
      const pqxx::result r = w.exec_prepared("sign_in_failures", key, now - windowSeconds);
      // No row means no failure yet or a window that has ended; both count as 0.
      return r.empty() ? 0 : r[0][0].as<int>();
    });
  }

  void clearSignInFailures(const std::string& key) override {
    guarded([&] {
      auto c = acquire();
      pqxx::work w(*c);
      w.exec_prepared("clear_sign_in_failures", key);
      w.commit();
      return 0;
    });
  }

  void putRecord(const std::string& appleId, const Record& record) override {
    guarded([&] {
      auto c = acquire();
      pqxx::work w(*c);
      // Replaces the whole set of fields of an existing record; old and new fields are not merged.
      w.exec_prepared("put_record", appleId, record.recordType, record.recordName,
                      nlohmann::json(record.fields).dump());
      w.commit();
      return 0;
    });
  }

 private:
  // A broken connection is not handed out again: the next caller opens a fresh one.
  struct Release {
    PostgresStorage* owner;
    void operator()(pqxx::connection* c) const {
      // Runs when a lease ends, also during an exception, so a connection that broke in the middle
      // of a call is dropped here.
      if (!c->is_open()) {
        delete c;
        return;
      }
      std::lock_guard lock(owner->poolMutex_);
      owner->pool_.emplace_back(c);
    }
  };
  using Lease = std::unique_ptr<pqxx::connection, Release>;

  // Reuses the most recently returned connection or opens another when none is idle. There is no
  // upper limit: the pool grows to the largest number of leases held at once. The lock covers only
  // the pool, so a slow connect does not hold up other callers.
  Lease acquire() {
    {
      std::lock_guard lock(poolMutex_);
      if (!pool_.empty()) {
        pqxx::connection* c = pool_.back().release();
        pool_.pop_back();
        return Lease(c, Release{this});
      }
    }
    auto c = std::make_unique<pqxx::connection>(uri_);
    for (const Statement& s : kStatements) c->prepare(s.name, s.sql);
    // Until here a plain unique_ptr owns the connection, so a failure while preparing deletes it
    // and it never reaches the pool.
    return Lease(c.release(), Release{this});
  }

  void migrate() {
    auto c = acquire();
    pqxx::work w(*c);
    // Held until the transaction ends. A second server starting at the same time waits here, then
    // reads the version the first one committed and skips the steps already done.
    w.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
    w.exec0("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const pqxx::result r = w.exec("SELECT version FROM schema_version");
    std::size_t version = 0;
    if (r.empty()) {
      w.exec0("INSERT INTO schema_version (version) VALUES (0)");
    } else {
      version = r[0][0].as<std::size_t>();
    }
    const auto& steps = schemaMigrations();
    // The version is the number of steps already run: at 2 of 5, steps 2, 3 and 4 run and 5 is
    // stored. New steps must therefore go at the end, since inserting one earlier would shift the
    // rest. PostgreSQL rolls back schema changes too, so a failing step leaves the old version and
    // tables.
    for (std::size_t i = version; i < steps.size(); ++i) w.exec(steps[i]);
    w.exec0("UPDATE schema_version SET version = " + std::to_string(steps.size()));
    w.commit();
  }

  std::string uri_;
  // Guards pool_ alone. A leased connection has one user at a time and needs no lock.
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<pqxx::connection>> pool_;
};

}  // namespace

std::unique_ptr<Storage> openPostgresStorage(const std::string& connectionUri) {
  // The constructor connects and migrates, so an unreachable database is reported here as a
  // StorageError and not at the first request.
  return std::make_unique<PostgresStorage>(connectionUri);
}

}  // namespace orvane::server
