#pragma once
// The server's settings. Each comes, by precedence, from the command line, the
// environment (ORVANE_SYNC_<KEY>, upper case with '-' as '_'), the configuration file
// ("key = value" lines, '#' comments), then its default:
//
//   database                     sqlite:$XDG_DATA_HOME/orvane-sync/sync.sqlite | postgresql://...
//   listen                       127.0.0.1:8787 (port 0 picks a free one)
//   registration                 open | closed
//   edit-sync-key                the x-functions-key of the edit-sync endpoint (none: not asked)
//   account-deletion-key         the same for the account-deletion endpoint
//   tls-certificate, tls-key     PEM files; both set: HTTPS only
//   token-lifetime-days          90
//   password-hash-cost           interactive | moderate | minimal (Argon2id limits)
//   sign-in-failure-limit        10 failed sign-ins per address and per account ...
//   sign-in-failure-window       ... within 900 seconds, then 429
//   threads                      128 connections served at once
//   access-log                   - (standard output) | off | a file
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "server/Accounts.h"

namespace orvane::server {

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ServerConfig {
  std::string database;
  std::string listenHost = "127.0.0.1";
  int listenPort = 8787;
  AccountSettings accounts;
  std::string editSyncKey;
  std::string accountDeletionKey;
  std::string tlsCertificate;
  std::string tlsKey;
  int threads = 128;
  std::string accessLog = "-";
};

// `overrides`: settings given on the command line, by key. `configFile` may be empty.
ServerConfig loadServerConfig(const std::string& configFile, const std::map<std::string, std::string>& overrides);

// "host:port", "[v6]:port" or ":port".
void parseListenAddress(const std::string& text, std::string& host, int& port);

std::string defaultDatabase();

}  // namespace orvane::server
