#pragma once
// What the screen tests share: a private home for each test program, the real test media
// with the rule that under CI a missing file fails instead of skipping, and the alerts of
// a screen found and answered.
#include <QByteArray>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <string>

#include "platform/photos/Importer.h"
#include "platform/photos/PhotoLibrary.h"

namespace ui_test {

// Points HOME, the XDG folders, TMPDIR and XDG_RUNTIME_DIR into `root`, so that a test
// never reads or writes the user's own settings, library or temporary files.
inline void usePrivateHome(const std::string& root) {
  for (const char* dir : {"config", "data", "state", "tmp", "runtime"})
    std::filesystem::create_directories(root + "/" + dir);
  qputenv("HOME", root.c_str());
  qputenv("XDG_CONFIG_HOME", (root + "/config").c_str());
  qputenv("XDG_DATA_HOME", (root + "/data").c_str());
  qputenv("XDG_STATE_HOME", (root + "/state").c_str());
  qputenv("TMPDIR", (root + "/tmp").c_str());
  qputenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str());
}

// A file of the real test media (ORVANE_TEST_MEDIA), or an empty path when it is missing.
inline std::filesystem::path testMedia(const char* name) {
  const QByteArray dir = qgetenv("ORVANE_TEST_MEDIA");
  const std::filesystem::path file = dir.isEmpty() ? std::filesystem::path() : std::filesystem::path(dir.toStdString()) / name;
  return std::filesystem::is_regular_file(file) ? file : std::filesystem::path();
}

// The alert on screen with this title or message, and its button with this text.
inline QMessageBox* alertSaying(QWidget* page, const QString& text) {
  for (auto* box : page->findChildren<QMessageBox*>())
    if (box->isVisible() && (box->text() == text || box->windowTitle() == text)) return box;
  return nullptr;
}

inline void click(QMessageBox* box, const QString& button) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == button) return QTest::mouseClick(b, Qt::LeftButton);
  QFAIL(qPrintable("no button " + button));
}

}  // namespace ui_test

// Skips the test when a media file is missing, or fails it under CI, where every test runs.
#define REQUIRE_MEDIA(path)                                                                   \
  do {                                                                                        \
    if ((path).empty()) {                                                                     \
      if (qgetenv("CI") == "true") QFAIL("the test media are missing (ORVANE_TEST_MEDIA)"); \
      QSKIP("needs the real test media (ORVANE_TEST_MEDIA; scripts/fetch-test-media.sh)");  \
    }                                                                                         \
  } while (false)
