#pragma once
// Links into other applications through the desktop: whether a handler is registered for
// a URL's scheme (the x-scheme-handler type in the desktop's MIME associations, asked
// through xdg-mime), and opening a URL with it (xdg-open). The URL is passed as one
// argument, never through a shell.
#include <string>

namespace desktop {

// The scheme of `url` ("instagram" of "instagram://library?..."), empty when it has none.
std::string schemeOf(const std::string& url);
bool canOpenURL(const std::string& url);
// Starts the handler and returns at once; false when it could not be started.
bool openURL(const std::string& url);

}  // namespace desktop
