#pragma once
// Starting another program, detached from this one: its own session, no terminal, no
// shell between (the arguments are handed over as they are), reaped in the background
// so that no zombie is left.
#include <string>
#include <vector>

namespace desktop {

// argv[0] is looked up in PATH unless it holds a slash. False when it could not start.
bool spawnDetached(const std::vector<std::string>& argv);

}  // namespace desktop
