#pragma once
// The screenshots of "MY EDITS": the edit strip with saved edits (one being tried), the
// entries' menu, the organiser and the name dialog, in the phone and tablet sizes, over
// an editor of their own on a real photo of the test media.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

namespace orvane::ui {

// `save(widget, file name)`; answers the number of screenshots that failed. Needs the
// main queue of the application.
int saveEditScreenshots(const std::filesystem::path& workFolder, const std::filesystem::path& media,
                        const std::function<void(QWidget&, const QString&)>& save);

}  // namespace orvane::ui
