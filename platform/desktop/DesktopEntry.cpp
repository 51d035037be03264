/*
 * Reads key files into a map of groups and builds a desktop entry from the "Desktop Entry" group.
 * Lines are split and trimmed first with their escapes intact; readDesktopEntry then undoes the
 * escapes of the text values and splits the MIME types. The order matters, because unescaping
 * leaves "\;" alone for the list splitter to resolve. A file that cannot be opened gives no
 * groups, and so no entry.
 */
#include "platform/desktop/DesktopEntry.h"

#include <fstream>

namespace desktop {
namespace {

// Carriage returns are dropped too, so files with Windows line ends read the same.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The locale's names to try for a localised key, most specific first:
// lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
std::vector<std::string> localeCandidates(std::string locale) {
  std::string modifier;
  if (const auto at = locale.find('@'); at != std::string::npos) {
    // The modifier is cut first because it follows the encoding, and it keeps its "@":
    // "de_CH.UTF-8@euro" gives de_CH@euro, de_CH, de@euro and de.
    modifier = locale.substr(at);
    locale.erase(at);
  }
  if (const auto dot = locale.find('.'); dot != std::string::npos) locale.erase(dot);
  // No candidates, so the plain Name stands.
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::vector<std::string> out;
  const auto underscore = locale.find('_');
  const std::string lang = locale.substr(0, underscore);
  if (underscore != std::string::npos) {
    if (!modifier.empty()) out.push_back(locale + modifier);
    out.push_back(locale);
  }
  if (!modifier.empty()) out.push_back(lang + modifier);
  out.push_back(lang);
  return out;
}

bool isTrue(const std::string& value) { return value == "true"; }

}  // namespace

std::string unescapeValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:  // kept for the next stage (lists, Exec quoting)
        out += '\\';
        out += value[i];
    }
  }
  return out;
}

// "a;;b\;c;" gives "a" and "b;c". The last item counts with or without a closing ";".
std::vector<std::string> splitList(const std::string& value) {
  std::vector<std::string> items;
  std::string item;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
      item += ';';
      ++i;
    } else if (value[i] == ';') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += value[i];
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

KeyFileGroups readKeyFile(const std::filesystem::path& file) {
  KeyFileGroups groups;
  std::ifstream in(file);
  std::string group;
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      groups[group];  // a group with no keys is still there
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos || group.empty()) continue;
    // Split at the first "=", so a value may contain more of them. emplace leaves an existing key
    // alone, and a group that appears twice is merged.
    groups[group].emplace(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
  }
  return groups;
}

std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file, const std::string& id,
                                             const std::string& locale) {
  const KeyFileGroups groups = readKeyFile(file);
  const auto group = groups.find("Desktop Entry");
  if (group == groups.end()) return std::nullopt;
  const std::map<std::string, std::string>& keys = group->second;

  // A missing key reads as an empty string, so a missing flag is false.
  const auto get = [&](const std::string& key) {
    const auto found = keys.find(key);
    return found == keys.end() ? std::string() : found->second;
  };
  DesktopEntry entry;
  entry.id = id;
  entry.file = file;
  entry.type = get("Type");
  entry.name = unescapeValue(get("Name"));
  // The first candidate found replaces the plain name, so the order of the candidates decides.
  for (const std::string& candidate : localeCandidates(locale))
    if (const auto localised = keys.find("Name[" + candidate + "]"); localised != keys.end()) {
      entry.name = unescapeValue(localised->second);
      break;
    }
  entry.icon = unescapeValue(get("Icon"));
  entry.exec = unescapeValue(get("Exec"));
  entry.tryExec = unescapeValue(get("TryExec"));
  entry.mimeTypes = splitList(unescapeValue(get("MimeType")));
  entry.hidden = isTrue(get("Hidden"));
  entry.noDisplay = isTrue(get("NoDisplay"));
  entry.terminal = isTrue(get("Terminal"));
  return entry;
}

}  // namespace desktop
