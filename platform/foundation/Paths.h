#pragma once
// Where Orvane keeps its files, following the XDG base directories. Every directory
// returned here exists and is private to the user (mode 0700) once the call returns.
#include <filesystem>

namespace foundation {

std::filesystem::path configHome();  // $XDG_CONFIG_HOME/orvane
std::filesystem::path dataHome();    // $XDG_DATA_HOME/orvane
std::filesystem::path stateHome();   // $XDG_STATE_HOME/orvane

// The process's temporary directory: orvane-<uid> under $TMPDIR. Exports empty it, so
// a directory of that name that is not ours alone (another owner, a symlink, open
// permissions) is never used; a fresh private one is made beside it instead.
std::filesystem::path temporaryDirectory();

// Creates `dir` and its parents if needed; the last component gets mode 0700.
std::filesystem::path ensurePrivateDirectory(const std::filesystem::path& dir);

}  // namespace foundation
