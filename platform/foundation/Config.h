#pragma once
// Configuration values: endpoint hosts, access keys, the store page, the support
// address, the system version the product behaves as. Read from
// $XDG_CONFIG_HOME/orvane/orvane.conf ("key = value" lines, '#' comments); an
// environment variable ORVANE_<KEY> (key upper-cased, '.' and '-' as '_') wins.
#include <optional>
#include <string>

namespace foundation {

std::optional<std::string> configValue(const std::string& key);
std::string configValue(const std::string& key, const std::string& fallback);

// The operating-system version the product's version rules see ("system.version",
// default "17.0"). Compared numerically part by part: "17.0" >= "9.3".
std::string systemVersion();
bool systemVersionAtLeast(const std::string& version);
int compareVersions(const std::string& a, const std::string& b);

}  // namespace foundation
