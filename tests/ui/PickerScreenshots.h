#pragma once
// The picker's screenshots: the album grid and an album's grid in the phone and tablet
// sizes, over a library made for them (generated pictures, plus the real test media
// when ORVANE_TEST_MEDIA names them, so that a RAW pair and videos show their badges).
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>

namespace orvane::ui {

// `save(widget, file name)`; answers the number of screenshots that failed.
int savePickerScreenshots(const std::filesystem::path& libraryRoot, const std::filesystem::path& workFolder,
                          const std::function<void(QWidget&, const QString&)>& save);

}  // namespace orvane::ui
