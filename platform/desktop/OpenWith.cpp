/*
 * Finds the applications for a MIME type and starts one of them on a file. The folders from the
 * environment say which lists and caches to read; the ids found there are matched with the desktop
 * files present, and only entries that pass the checks are returned. Opening turns the chosen
 * entry into arguments and hands them to a spawner. The lookup keeps nothing between calls, so
 * each one rereads the files and sees what has changed.
 */
#include "platform/desktop/OpenWith.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/desktop/ExecLine.h"
#include "platform/desktop/Spawn.h"

namespace fs = std::filesystem;

namespace desktop {
namespace {

// An unset variable reads as an empty one, so callers fall back to their defaults in both cases.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> splitColons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Clamping a missing colon to the end lets the last part go through the same code, after which
    // start passes the size and the loop ends. Empty parts are skipped: "/a::/b:" gives "/a" and
    // "/b".
    const std::size_t end = std::min(text.find(':', start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> listIn(const KeyFileGroups& groups, const std::string& group, const std::string& mimeType) {
  const auto g = groups.find(group);
  if (g == groups.end()) return {};
  const auto k = g->second.find(mimeType);
  return k == g->second.end() ? std::vector<std::string>() : splitList(k->second);
}

// The mimeapps.list files, most important first.
std::vector<fs::path> mimeappsLists(const XdgFolders& folders) {
  std::vector<fs::path> files;
  // In each folder the lists of the current desktops come before the plain one: with "gnome"
  // current, gnome-mimeapps.list outranks the mimeapps.list beside it.
  const auto add = [&](const fs::path& dir) {
    for (const std::string& desktop : folders.currentDesktops) files.push_back(dir / (desktop + "-mimeapps.list"));
    files.push_back(dir / "mimeapps.list");
  };
  add(folders.configHome);
  for (const std::string& dir : folders.configDirs) add(dir);
  add(fs::path(folders.dataHome) / "applications");
  for (const std::string& dir : folders.dataDirs) add(fs::path(dir) / "applications");
  return files;
}

std::vector<fs::path> applicationFolders(const XdgFolders& folders) {
  // The user's own folder leads, so an entry there replaces a system one with the same id.
  std::vector<fs::path> dirs{fs::path(folders.dataHome) / "applications"};
  for (const std::string& dir : folders.dataDirs) dirs.push_back(fs::path(dir) / "applications");
  return dirs;
}

// Desktop file ids of every folder (the first folder holding an id wins): a file
// "a/b.desktop" under a folder is the id "a-b.desktop".
std::map<std::string, fs::path> installedEntries(const XdgFolders& folders) {
  std::map<std::string, fs::path> ids;
  for (const fs::path& dir : applicationFolders(folders)) {
    std::error_code ec;
    // The error code keeps a missing or unreadable folder from throwing; the walk of that folder
    // just ends and the next one is tried.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->path().extension() != ".desktop") continue;
      std::string id = it->path().lexically_relative(dir).string();
      std::replace(id.begin(), id.end(), '/', '-');
      // emplace leaves an id that is already there untouched, which is what makes the first folder
      // win.
      ids.emplace(id, it->path());
    }
  }
  return ids;
}

bool onPath(const std::string& program) {
  // A name with a slash is a path and is tested as it stands, without a search of PATH.
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  for (const std::string& dir : splitColons(environment("PATH")))
    if (::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

XdgFolders XdgFolders::fromEnvironment() {
  XdgFolders f;
  const std::string home = environment("HOME");
  f.configHome = environment("XDG_CONFIG_HOME").empty() ? home + "/.config" : environment("XDG_CONFIG_HOME");
  f.configDirs = splitColons(environment("XDG_CONFIG_DIRS").empty() ? "/etc/xdg" : environment("XDG_CONFIG_DIRS"));
  f.dataHome = environment("XDG_DATA_HOME").empty() ? home + "/.local/share" : environment("XDG_DATA_HOME");
  f.dataDirs = splitColons(environment("XDG_DATA_DIRS").empty() ? "/usr/local/share:/usr/share" : environment("XDG_DATA_DIRS"));
  // The lower case matches the file names built from these: "ubuntu:GNOME" gives "ubuntu" and
  // "gnome", in that order of preference.
  for (const std::string& desktop : splitColons(environment("XDG_CURRENT_DESKTOP"))) f.currentDesktops.push_back(lower(desktop));
  // The first variable with a value wins, so LC_ALL overrides LC_MESSAGES, and both override LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (!environment(name).empty()) {
      f.locale = environment(name);
      break;
    }
  return f;
}

// Works in two phases: ids are first gathered from all lists and caches, duplicates included, and
// only then looked up, checked and offered. The order of gathering is therefore the order of the
// result.
std::vector<DesktopEntry> applicationsForMimeType(const std::string& mimeType, const XdgFolders& folders,
                                                  const std::vector<std::string>& excludedIds) {
  // The ids in the order they are offered; a removal in a list hides the id from that
  // list's lower ones and from every cache.
  std::vector<std::string> defaults, associated;
  std::set<std::string> removed;
  for (const fs::path& file : mimeappsLists(folders)) {
    const KeyFileGroups groups = readKeyFile(file);
    for (const std::string& id : listIn(groups, "Default Applications", mimeType))
      if (!removed.count(id)) defaults.push_back(id);
    for (const std::string& id : listIn(groups, "Added Associations", mimeType))
      if (!removed.count(id)) associated.push_back(id);
    // Recorded only after this file's own two lists were read, so an id both added and removed in
    // one file is still offered, while less important files can no longer bring it in.
    for (const std::string& id : listIn(groups, "Removed Associations", mimeType)) removed.insert(id);
  }
  for (const fs::path& dir : applicationFolders(folders))
    for (const std::string& id : listIn(readKeyFile(dir / "mimeinfo.cache"), "MIME Cache", mimeType))
      if (!removed.count(id)) associated.push_back(id);

  const std::map<std::string, fs::path> installed = installedEntries(folders);
  std::vector<DesktopEntry> out;
  // Starting with the excluded ids lets one test turn away both those and the ids already offered.
  std::set<std::string> seen(excludedIds.begin(), excludedIds.end());
  const auto offer = [&](const std::string& id) {
    if (seen.count(id)) return;
    const auto file = installed.find(id);
    if (file == installed.end()) return;
    auto entry = readDesktopEntry(file->second, id, folders.locale);
    if (!entry || entry->type != "Application" || entry->hidden || entry->terminal || entry->exec.empty()) return;
    if (!entry->tryExec.empty() && !onPath(entry->tryExec)) return;
    // An id is marked only once its entry has passed every check, so the set holds just the
    // excluded and the offered ids.
    seen.insert(id);
    out.push_back(std::move(*entry));
  };
  // Defaults go first; an id that is also among the associations keeps this earlier place and is
  // skipped later.
  for (const std::string& id : defaults) offer(id);
  for (const std::string& id : associated) offer(id);
  return out;
}

bool openFileWith(const DesktopEntry& entry, const std::string& file,
                  const std::function<bool(const std::vector<std::string>&)>& spawn) {
  const auto args = execArgumentsForFile(entry, file);
  if (!args) return false;
  // An empty std::function tests false, which selects the detached start.
  return spawn ? spawn(*args) : spawnDetached(*args);
}

std::string mimeTypeOfFile(const std::string& file) {
  // Twelve bytes cover the furthest test below, the four at offset 8.
  unsigned char head[12] = {};
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A short file gives fewer bytes and one that cannot be opened gives none. The length check in
  // starts then fails the tests that need more, and the extension decides.
  const std::streamsize n = in.gcount();
  const auto starts = [&](std::initializer_list<unsigned char> bytes, std::size_t at = 0) {
    if (std::size_t(n) < at + bytes.size()) return false;
    return std::equal(bytes.begin(), bytes.end(), head + at);
  };
  if (starts({0xFF, 0xD8, 0xFF})) return "image/jpeg";
  if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return "image/png";
  // The two byte orders of TIFF: "II" stores the 42 low byte first, "MM" high byte first.
  if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return "image/tiff";
  // These movies begin with a four-byte box size, so the box type sits at offset 4 and the brand
  // at 8; the brand "qt  " marks QuickTime, and any other counts as MPEG-4.
  if (starts({'f', 't', 'y', 'p'}, 4)) return starts({'q', 't', ' ', ' '}, 8) ? "video/quicktime" : "video/mp4";
  // Older QuickTime files have no ftyp box and start directly with one of these.
  if (starts({'m', 'o', 'o', 'v'}, 4) || starts({'m', 'd', 'a', 't'}, 4) || starts({'w', 'i', 'd', 'e'}, 4))
    return "video/quicktime";
  static const std::map<std::string, std::string> byExtension = {
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"},       {".tif", "image/tiff"},
      {".tiff", "image/tiff"}, {".mov", "video/quicktime"}, {".mp4", "video/mp4"}, {".m4v", "video/x-m4v"}};
  // Reached only when no signature matched, so content outranks the name: a PNG called photo.jpg
  // is image/png. Lower case lets ".JPG" match.
  const auto found = byExtension.find(lower(fs::path(file).extension().string()));
  return found == byExtension.end() ? "application/octet-stream" : found->second;
}

}  // namespace desktop
