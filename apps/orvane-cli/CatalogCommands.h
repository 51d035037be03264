#pragma once
// orvane-cli commands that show the shipped catalogues, the user's edits and settings.
#include <iosfwd>
#include <string>

namespace orvane::cli {

int listTools(std::ostream& out, bool video, bool raw);
int listEdits(std::ostream& out);
int showEdit(std::ostream& out, const std::string& nameOrUuid);
int listSettings(std::ostream& out);
int listWhatsNew(std::ostream& out);

}  // namespace orvane::cli
