#pragma once
// What the desktop offers over the session bus: the file manager showing a file in its
// folder (org.freedesktop.FileManager1), and the progress of a long job on the
// application's task-bar entry (the launcher-entry signal the docks and task bars of
// KDE Plasma, Unity, Dash to Dock and others draw). Asynchronous: nothing waits for the
// bus, so the calls may come from the interface thread. A machine without a session bus
// answers false and shows nothing.
#include <functional>
#include <string>
#include <vector>

namespace desktop {

// Asks the file manager to open the folders of `fileUrls` with the files selected;
// `done(false)` when there is no bus or no file manager answered (called on the thread
// of the caller's event loop, or at once).
void showItemsInFileManager(const std::vector<std::string>& fileUrls, std::function<void(bool shown)> done);

// The task-bar entry of the desktop file `desktopId` ("orvane.desktop"): a progress of
// 0-1 and whether it shows.
void setTaskbarProgress(const std::string& desktopId, double progress, bool visible);

}  // namespace desktop
