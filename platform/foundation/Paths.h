#pragma once
// Where Orvane keeps its files, following the XDG base directories. Every directory
// returned here exists and is private to the user (mode 0700) once the call returns.
#include <filesystem>

namespace foundation {

std::filesystem::path configHome();  // $XDG_CONFIG_HOME/orvane
std::filesystem::path dataHome();    // $XDG_DATA_HOME/orvane
std::filesystem::path stateHome();   // $XDG_STATE_HOME/orvane

// The process's temporary directory, of this process alone: made on first use inside
// the user's private orvane-<uid> under $TMPDIR, so that one process emptying its
// directory never touches another's files. The directories of processes that no longer
// run are removed by a later process once nothing has changed in them for
// "temporary.grace-seconds" (default 3600), so a file handed to another program is
// still there when that program reads it. Where orvane-<uid> is not the user's alone
// (another owner, a link, open permissions), a private directory beside it is used.
std::filesystem::path temporaryDirectory();

// Removes the process's temporary directory with everything in it, for programs that
// hand no file to another program; the next temporaryDirectory() makes a new one.
void removeTemporaryDirectory();

// Creates `dir` and its parents if needed; the last component gets mode 0700.
std::filesystem::path ensurePrivateDirectory(const std::filesystem::path& dir);

}  // namespace foundation
