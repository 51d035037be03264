#pragma once
// Test support: a real orvane-sync-server process on a free loopback port, and a real
// PostgreSQL cluster of the tests' own (started once per test program, in a private
// folder, as the unprivileged user "postgres" when the tests run as root).
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"

namespace sync_test {

class SyncServerProcess {
 public:
  // `settings`: server settings by key ("registration" -> "closed"), given through the
  // environment. Passwords are hashed at the minimal cost unless a test says otherwise.
  SyncServerProcess(const std::string& database, const std::map<std::string, std::string>& settings = {});
  ~SyncServerProcess();
  SyncServerProcess(const SyncServerProcess&) = delete;
  SyncServerProcess& operator=(const SyncServerProcess&) = delete;

  const std::string& address() const { return address_; }  // "http://127.0.0.1:PORT"
  void killHard();                                          // SIGKILL, and wait for it
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// The URI of a database in the tests' PostgreSQL cluster, or nothing (with the reason in
// `whyNot`) when PostgreSQL is not installed.
std::optional<std::string> postgresDatabase(std::string& whyNot);

// Requests against a server, for brevity in tests.
struct Api {
  std::string address;
  net::HttpResponse call(const std::string& method, const std::string& pathAndQuery, const std::string& body = "",
                         const std::string& token = "",
                         const std::vector<std::pair<std::string, std::string>>& headers = {}) const;
  // Registers a fresh account; returns {appleId, token}.
  std::pair<std::string, std::string> newUser(const std::string& password = "a password") const;
};

std::string uniqueEmail();

}  // namespace sync_test
