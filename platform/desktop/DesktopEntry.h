#pragma once
// A desktop entry file (the "[Desktop Entry]" group of a .desktop file): the keys an
// "Open with" list needs, with the string escapes undone and the name in the user's
// language.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct DesktopEntry {
  std::string id;  // "org.example.Viewer.desktop"; a file in a subfolder "kde/x.desktop" is "kde-x.desktop"
  std::filesystem::path file;
  std::string type, name, icon, exec, tryExec;
  std::vector<std::string> mimeTypes;
  bool hidden = false, noDisplay = false, terminal = false;
};

// `locale` as in LC_MESSAGES ("de_CH.UTF-8@euro"); Name[de_CH], Name[de] and Name are
// tried in that order. Nothing when the file cannot be read or has no entry group.
std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file, const std::string& id,
                                             const std::string& locale);

// The groups of a file in the desktop-entry syntax (desktop entries, mimeapps.list, MIME
// caches): group -> key -> value, blanks around keys and values dropped, the first of a
// repeated key kept. Empty when the file cannot be read.
using KeyFileGroups = std::map<std::string, std::map<std::string, std::string>>;
KeyFileGroups readKeyFile(const std::filesystem::path& file);

// The value escapes of a desktop entry (\s \n \t \r \\) undone.
std::string unescapeValue(const std::string& value);
// A ";"-separated list ("\;" is a ";" inside an item); empty items are dropped.
std::vector<std::string> splitList(const std::string& value);

}  // namespace desktop
