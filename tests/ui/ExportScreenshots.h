#pragma once
// The export screens' screenshots, in the phone and tablet sizes: the export strip, the
// Export Options panel on a photo and on a video, the video export's overlay, its end,
// and the share menu of an exported file. The editor opens the real test media.
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "ui/editor/EditorPage.h"

namespace orvane::ui {

// `services` without a library: one is made in `workFolder`. Answers the number of
// screenshots that failed.
int saveExportScreenshots(EditorServices services, const std::filesystem::path& workFolder,
                          const std::filesystem::path& media, const std::function<void(QWidget&, const QString&)>& save);

}  // namespace orvane::ui
