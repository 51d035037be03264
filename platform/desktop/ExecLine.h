#pragma once
// The Exec line of a desktop entry turned into the argument list that opens one file:
// the quoting rules of desktop entries undone and the field codes expanded into whole
// arguments, never through a shell, so a file name can only ever be one argument.
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/DesktopEntry.h"

namespace desktop {

// Splits an Exec value (its string escapes already undone) into arguments: unquoted
// words split at blanks; "..." quotes, inside which \" \` \$ and \\ stand for the
// character; '...' quotes everything to the next one; elsewhere a backslash keeps the
// next character. Nothing for an unterminated quote.
std::optional<std::vector<std::string>> splitExecLine(const std::string& exec);

// The arguments that open `file` with `entry`: %f and %F give its path, %u and %U its
// file URL, %i "--icon" and the icon (nothing without one), %c the name, %k the entry's
// file, %% a "%"; the deprecated codes give nothing. With no file code the path is
// added at the end. Nothing when the line is malformed or has an unknown code.
std::optional<std::vector<std::string>> execArgumentsForFile(const DesktopEntry& entry, const std::string& file);

// A file URL for a local path ("file:///a%20b.jpg"): every byte but the unreserved ones
// and "/" percent-encoded.
std::string fileUrl(const std::string& absolutePath);

}  // namespace desktop
