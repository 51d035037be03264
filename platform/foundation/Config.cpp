/*
 * Looks a key up in the environment and then in the configuration file, which is read anew for
 * each lookup that gets that far, so edits show without a restart. The version rules build on the
 * same lookup and compare versions as lists of numbers.
 */
#include "platform/foundation/Config.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/foundation/Paths.h"

namespace foundation {
namespace {

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::string environmentName(const std::string& key) {
  std::string name = "ORVANE_";
  // "screen.native-scale" becomes "ORVANE_SCREEN_NATIVE_SCALE".
  for (char c : key) name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
  return name;
}

std::optional<std::string> fromFile(const std::string& key) {
  std::ifstream in(configHome() / "orvane.conf");
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first '=', so a value may contain more of them: "a = b=c" gives "b=c".
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (trim(line.substr(0, eq)) == key) found = trim(line.substr(eq + 1));  // last one wins
  }
  return found;
}

// A part that does not start with a digit, such as "x", counts as 0.
std::vector<long> versionParts(const std::string& v) {
  std::vector<long> parts;
  std::stringstream in(v);
  std::string part;
  while (std::getline(in, part, '.')) parts.push_back(std::strtol(part.c_str(), nullptr, 10));
  return parts;
}

}  // namespace

std::optional<std::string> configValue(const std::string& key) {
  // A variable set to nothing still wins and gives an empty string, not the file's value.
  if (const char* env = std::getenv(environmentName(key).c_str())) return std::string(env);
  return fromFile(key);
}

std::string configValue(const std::string& key, const std::string& fallback) {
  return configValue(key).value_or(fallback);
}

std::string systemVersion() { return configValue("system.version", "17.0"); }

int compareVersions(const std::string& a, const std::string& b) {
  auto pa = versionParts(a), pb = versionParts(b);
  const size_t n = std::max(pa.size(), pb.size());
  // Padding with zeros makes "17" equal to "17.0".
  pa.resize(n, 0);
  pb.resize(n, 0);
  // The first differing part decides: "10.2" comes before "10.10" because 2 < 10.
  for (size_t i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return 0;
}

bool systemVersionAtLeast(const std::string& version) { return compareVersions(systemVersion(), version) >= 0; }

}  // namespace foundation
