#pragma once
// The "Open with" list of a file type: the applications the desktop associates with a
// MIME type, read as freedesktop.org's desktop-entry and MIME-applications standards lay
// down, from the desktop entries and MIME caches of the XDG data folders and the user's
// and the system's mimeapps.list (default applications first, then added associations,
// then the caches, less the removed ones), and opening a file with one of them.
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/DesktopEntry.h"

namespace desktop {

// Where the lists are read; fromEnvironment() takes the XDG variables with their
// defaults, the desktop names of XDG_CURRENT_DESKTOP and the locale of LC_ALL,
// LC_MESSAGES or LANG.
struct XdgFolders {
  std::string configHome;
  std::vector<std::string> configDirs;
  std::string dataHome;
  std::vector<std::string> dataDirs;
  std::vector<std::string> currentDesktops;  // lower case
  std::string locale;
  static XdgFolders fromEnvironment();
};

// The applications for `mimeType`, best first: each once, installed (its TryExec found),
// not hidden, not shown only in a terminal, and not one of `excludedIds`.
std::vector<DesktopEntry> applicationsForMimeType(const std::string& mimeType, const XdgFolders& folders,
                                                  const std::vector<std::string>& excludedIds = {});

// Starts `entry` on `file` through `spawn` (argv; by default a detached process).
// False when its Exec line cannot be used or the program did not start.
bool openFileWith(const DesktopEntry& entry, const std::string& file,
                  const std::function<bool(const std::vector<std::string>&)>& spawn = {});

// The MIME type of a file by its first bytes (JPEG, PNG, TIFF, QuickTime and MPEG-4
// movies), else by its name's extension, else "application/octet-stream".
std::string mimeTypeOfFile(const std::string& file);

}  // namespace desktop
