#pragma once
// orvane-cli commands of the sync server account and the edit synchronisation. Exit codes:
// 0 done, 1 refused or failed, 2 not signed in or wrong input, 3 server not reachable.
#include <iosfwd>
#include <string>

namespace orvane::cli {

struct AccountRequest {
  std::string server;  // empty: the configured sync.host
  std::string email;
  bool yes = false;    // deletion confirmed
};

// The password is read from standard input (first line; not echoed on a terminal), never
// from the command line, where other users could see it.
int registerAccount(std::ostream& out, std::ostream& err, std::istream& in, const AccountRequest& request);
int signIn(std::ostream& out, std::ostream& err, std::istream& in, const AccountRequest& request);
int useLocalIdentity(std::ostream& out);
int deleteAccount(std::ostream& out, std::ostream& err, const AccountRequest& request);

int synchronise(std::ostream& out, std::ostream& err);
int downloadEdits(std::ostream& out, std::ostream& err);
int showQueue(std::ostream& out);

}  // namespace orvane::cli
