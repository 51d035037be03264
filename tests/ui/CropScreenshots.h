#pragma once
// The crop panel's and the zoom's screenshots, in the phone and tablet sizes: the panel
// with the 16:9 and the 1:1 frames, a straightened photo, and the editor's preview zoomed
// to 100 %, over a library of their own holding the test media's phone photo.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

namespace orvane::ui {

// `save(widget, file name)`; answers the number of screenshots that failed. `media` is
// the test media's folder; the main queue must already run in Qt's event loop.
int saveCropScreenshots(const std::filesystem::path& media, const std::filesystem::path& workFolder,
                        const std::function<void(QWidget&, const QString&)>& save);

}  // namespace orvane::ui
