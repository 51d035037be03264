#pragma once
// One running application per user: the first `orvane` listens on a local socket in a
// directory only the user can enter; a later start (or orvane-share) hands its argument
// over through it and leaves. A message is one line of text; the listener answers "ok".
#include <chrono>
#include <filesystem>
#include <string>

namespace desktop {

// $XDG_RUNTIME_DIR/orvane/instance.sock, else a private orvane-runtime-<uid> directory
// under $TMPDIR (or /tmp). The directory exists (mode 0700) when this returns.
std::filesystem::path instanceSocketPath();

// Sends `message` (no line breaks) to the running instance and waits for its answer.
// False when no instance listens or it did not answer within `timeout`.
bool sendToRunningInstance(const std::string& message,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// Starts `program` with `argument`, detached from this process (own session, no
// terminal); returns false when it could not be started.
bool startDetached(const std::filesystem::path& program, const std::string& argument);

}  // namespace desktop
