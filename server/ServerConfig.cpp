/*
 * Builds the server's settings by looking each key up in several sources and checking the text
 * found. The configuration file is read whole first, then a lookup function asks the overrides,
 * the environment and the file in turn, and a key found in none of them leaves the default in
 * place. Text that does not fit its setting ends the load with a ConfigError naming the key, so a
 * caller gets either a complete configuration or an exception.
 */
#include "server/ServerConfig.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace orvane::server {
namespace fs = std::filesystem;
namespace {

// Strips '\r' as well, so files with CRLF line ends read the same; getline has already removed the
// '\n'.
std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// An empty name means no file and gives an empty map, while a named file that cannot be opened is
// an error. When a key is repeated, the last line wins.
std::map<std::string, std::string> readConfigFile(const std::string& file) {
  std::map<std::string, std::string> values;
  if (file.empty()) return values;
  std::ifstream in(file);
  if (!in) throw ConfigError("cannot read the configuration file " + file);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    const auto equals = text.find('=');
    if (equals == std::string::npos) throw ConfigError(file + ":" + std::to_string(number) + ": expected key = value");
    // The split is at the first '=', so a value may itself contain one: "key = a=b" stores "a=b".
    values[trim(text.substr(0, equals))] = trim(text.substr(equals + 1));
  }
  return values;
}

// For example, token-lifetime-days is read from ORVANE_SYNC_TOKEN_LIFETIME_DAYS. A variable that
// is set but empty still counts as found and hides the file's value.
std::optional<std::string> fromEnvironment(const std::string& key) {
  std::string name = "ORVANE_SYNC_" + key;
  // The parameter is unsigned char because toupper is undefined for negative values other than
  // EOF.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
    return c == '-' || c == '.' ? '_' : static_cast<char>(std::toupper(c));
  });
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::int64_t integerSetting(const std::string& key, const std::string& text, std::int64_t min, std::int64_t max) {
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used);
    // Comparing the characters used with the length rejects trailing text such as "12x". Empty or
    // overflowing text makes stoll throw, and both paths end in the same ConfigError below.
    if (used == text.size() && value >= min && value <= max) return value;
  } catch (const std::exception&) {
  }
  throw ConfigError(key + ": expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                    ", got \"" + text + "\"");
}

}  // namespace

// Besides naming the file, this creates its directory and limits it to the owner, so it is called
// only when no database is configured.
std::string defaultDatabase() {
  fs::path dataHome;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dataHome = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dataHome = fs::path(home) / ".local" / "share";
  } else {
    dataHome = ".";
  }
  const fs::path dir = dataHome / "orvane-sync";
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  ::chmod(dir.c_str(), 0700);
  return "sqlite:" + (dir / "sync.sqlite").string();
}

void parseListenAddress(const std::string& text, std::string& host, int& port) {
  // The last colon separates the port, so "[::1]:8080" gives host "::1" and port 8080. An empty
  // host, as in ":8080", becomes all IPv4 interfaces.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) throw ConfigError("listen: expected ADDRESS:PORT, got \"" + text + "\"");
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "0.0.0.0";
  port = static_cast<int>(integerSetting("listen", text.substr(colon + 1), 0, 65535));
}

ServerConfig loadServerConfig(const std::string& configFile, const std::map<std::string, std::string>& overrides) {
  const std::map<std::string, std::string> file = readConfigFile(configFile);
  // The first source that has the key decides, even with an empty value; later sources are not
  // asked.
  const auto setting = [&](const std::string& key) -> std::optional<std::string> {
    if (const auto it = overrides.find(key); it != overrides.end()) return it->second;
    if (auto value = fromEnvironment(key)) return value;
    if (const auto it = file.find(key); it != file.end()) return it->second;
    return std::nullopt;
  };

  ServerConfig config;
  config.database = setting("database").value_or(std::string());
  // An empty database setting is treated like an absent one.
  if (config.database.empty()) config.database = defaultDatabase();
  if (const auto listen = setting("listen")) parseListenAddress(*listen, config.listenHost, config.listenPort);
  if (const auto registration = setting("registration")) {
    if (*registration != "open" && *registration != "closed")
      throw ConfigError("registration: expected open or closed, got \"" + *registration + "\"");
    config.accounts.registrationOpen = *registration == "open";
  }
  config.editSyncKey = setting("edit-sync-key").value_or("");
  config.accountDeletionKey = setting("account-deletion-key").value_or("");
  config.tlsCertificate = setting("tls-certificate").value_or("");
  config.tlsKey = setting("tls-key").value_or("");
  // Either both are given or neither; an empty value counts as not given.
  if (config.tlsCertificate.empty() != config.tlsKey.empty())
    throw ConfigError("tls-certificate and tls-key go together");
  // The product is computed in 64 bits: 90 days become 7776000 seconds.
  if (const auto days = setting("token-lifetime-days"))
    config.accounts.tokenLifetimeSeconds = integerSetting("token-lifetime-days", *days, 1, 3650) * 24 * 3600;
  if (const auto cost = setting("password-hash-cost")) {
    const auto parsed = passwordCostFromText(*cost);
    if (!parsed) throw ConfigError("password-hash-cost: expected interactive, moderate or minimal");
    config.accounts.passwordCost = *parsed;
  }
  if (const auto limit = setting("sign-in-failure-limit"))
    config.accounts.failedSignInLimit = static_cast<int>(integerSetting("sign-in-failure-limit", *limit, 1, 1000000));
  if (const auto window = setting("sign-in-failure-window"))
    config.accounts.failedSignInWindowSeconds = integerSetting("sign-in-failure-window", *window, 1, 86400 * 30);
  if (const auto threads = setting("threads"))
    config.threads = static_cast<int>(integerSetting("threads", *threads, 1, 4096));
  if (const auto log = setting("access-log")) config.accessLog = *log;
  return config;
}

}  // namespace orvane::server
