#pragma once
// The HTTP interface of the sync server: sign-up and sign-in, the edit-sync and
// account-deletion endpoints the clients know, the records, and the health check.
//
// Every endpoint but register, token and healthz needs "Authorization: Bearer <token>"
// (401 without a valid one) and acts only for the token's own user: an `appleId` in the
// query or in any unit of a body that is someone else's is refused with 403. An endpoint
// configured with an access key also needs that exact `x-functions-key` (401). Bodies
// over 1 MiB are refused with 413; malformed bodies with 400, changing nothing. A 200
// to a change is sent only after the change is committed.
#include <memory>
#include <string>

#include "server/AccessLog.h"
#include "server/Accounts.h"
#include "server/Storage.h"

namespace httplib {
class Server;
}

namespace orvane::server {

inline constexpr std::size_t kMaxBodyBytes = 1 << 20;

struct ServiceKeys {
  std::string editSync;         // empty: the endpoint asks for no key
  std::string accountDeletion;
};

class SyncService {
 public:
  // The objects must outlive the service, and the service the HTTP server it serves.
  SyncService(Storage& storage, Accounts& accounts, ServiceKeys keys, AccessLog& log);
  ~SyncService();
  SyncService(const SyncService&) = delete;
  SyncService& operator=(const SyncService&) = delete;

  // Installs the routes, limits, error answers and access log on `http`.
  void install(httplib::Server& http);

 private:
  class Routes;
  std::unique_ptr<Routes> routes_;
  AccessLog& log_;
};

}  // namespace orvane::server
