#pragma once
// The sync server's storage: accounts, access tokens, each user's edits, the change units
// already applied, and small records. One interface, two backends: SQLite (one process)
// and PostgreSQL (several server processes sharing one database). Every call that
// changes something has committed durably when it returns; a failure throws
// StorageError and changes nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::server {

struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Account {
  std::string appleId;  // the user's stable opaque identifier
  std::string email;    // normalised (trimmed, lower case)
  std::string passwordHash;
};

// One edit of a user as the server keeps it. `body` is the edit's JSON text, always with
// the current `editOrder`. Deleted edits stay as tombstones, so that an older change
// arriving later cannot bring them back.
struct StoredEdit {
  std::string uuid;
  std::string body;
  std::int64_t editOrder = 0;
  std::int64_t contentAt = 0;  // change time of the content (or of the deletion)
  std::int64_t orderAt = 0;    // change time of the place in the list
  bool deleted = false;
  bool changed = false;        // set by the merge; only changed edits are written back
};

struct FeedState {
  std::map<std::string, StoredEdit> edits;  // by uuid, tombstones included
};

struct Record {
  std::string recordType;
  std::string recordName;
  std::map<std::string, std::string> fields;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // False when the e-mail address is taken.
  virtual bool createAccount(const Account& account) = 0;
  virtual std::optional<Account> accountByEmail(const std::string& email) = 0;
  // The account and everything of it: tokens, edits, units, records.
  virtual void deleteAccount(const std::string& appleId) = 0;

  // Also drops the user's tokens that have expired at `now`.
  virtual void addToken(const std::string& tokenHash, const std::string& appleId, std::int64_t expiresAt,
                        std::int64_t now) = 0;
  // The token's user while the token has not expired at `now`.
  virtual std::optional<std::string> userForToken(const std::string& tokenHash, std::int64_t now) = 0;
  virtual void removeToken(const std::string& tokenHash) = 0;

  // One transaction for the user, serialised against every other change of the same
  // user: loads the user's edits, tells which of `unitKeys` were applied before, lets
  // `merge` change the state, then writes the changed edits and records the keys.
  using FeedMerge = std::function<void(FeedState& state, const std::set<std::string>& alreadyApplied)>;
  virtual void updateFeed(const std::string& appleId, const std::vector<std::string>& unitKeys,
                          const FeedMerge& merge) = 0;
  // The user's edits that are not deleted, by `editOrder` (then uuid).
  virtual std::vector<StoredEdit> liveEdits(const std::string& appleId) = 0;

  // Failed sign-ins, counted in the database so that server processes sharing it share
  // the limit. A failure opens a new window for `key` when its window began
  // `windowSeconds` or more before `now`; windows that have ended are dropped then.
  virtual void addSignInFailure(const std::string& key, std::int64_t now, std::int64_t windowSeconds) = 0;
  // The failures of `key` in its window open at `now` (0 when it has ended).
  virtual int signInFailures(const std::string& key, std::int64_t now, std::int64_t windowSeconds) = 0;
  virtual void clearSignInFailures(const std::string& key) = 0;

  virtual std::vector<Record> records(const std::string& appleId, const std::string& recordType) = 0;
  virtual std::optional<Record> record(const std::string& appleId, const std::string& recordType,
                                       const std::string& recordName) = 0;
  virtual void putRecord(const std::string& appleId, const Record& record) = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); applies the schema
// migrations that are missing. Throws StorageError for anything else.
std::unique_ptr<Storage> openStorage(const std::string& database);

// The schema steps, in order; the version of a database is the number of steps applied.
// Both backends share the SQL, which keeps to what both understand.
const std::vector<std::string>& schemaMigrations();

// A record's fields as both backends store them: a JSON object of texts. What is not a
// text (or not an object at all) is left out rather than failing the read.
std::map<std::string, std::string> recordFieldsFromText(const std::string& text);

}  // namespace orvane::server
