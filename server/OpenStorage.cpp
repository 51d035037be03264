/*
 * Chooses the storage backend by the scheme at the front of the database string.
 */
#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"
#include "server/Storage.h"

namespace orvane::server {

std::unique_ptr<Storage> openStorage(const std::string& database) {
  // Drops the seven characters of "sqlite:", leaving the path.
  if (database.starts_with("sqlite:")) return openSqliteStorage(database.substr(7));
  if (database.starts_with("postgresql://") || database.starts_with("postgres://"))
    return openPostgresStorage(database);
  // Only the text before the first colon is quoted, so credentials further on stay out of the
  // message.
  throw StorageError("unknown database \"" + database.substr(0, database.find(':')) +
                     "\": expected sqlite:PATH or postgresql://...");
}

}  // namespace orvane::server
