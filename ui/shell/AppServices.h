#pragma once
// What the window works with: the user's store, the process-wide records, the folders it
// reads, and the operations other parts of the product provide (sign-in, sync, the
// announcement check, the pages of later screens).
#include <QWidget>
#include <filesystem>
#include <functional>

#include "catalog/EditDocument.h"
#include "catalog/EditManager.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/prefs/PreferencesStore.h"
#include "shell/WhatsNewTrigger.h"

namespace orvane::ui {

class MainWindow;

struct AppServices {
  prefs::PreferencesStore& store;
  EditManager& editManager;
  PipelineStateManager& pipelineState;
  std::filesystem::path libraryRoot;
  std::filesystem::path container;

  // Starts the background synchronisation of a signed-in user.
  std::function<void()> startSync;
  // The announcement check's record read and banner (filled by the settings screens).
  WhatsNewTrigger::RecordFetch fetchRecords;
  WhatsNewBannerHost* whatsNewBanner = nullptr;
  // Pages of screens built elsewhere; when one is missing the window offers what it can.
  std::function<QWidget*(MainWindow&)> makeSettingsPage;
  std::function<QWidget*(MainWindow&)> makePickerPage;
  // Shows the sign-in dialog over the window; true when the user signed in.
  std::function<bool(QWidget* parent)> runSignIn;
  // Where the editor reports every change of the edit list (the sync client).
  EditSyncReporter* editSync = nullptr;
};

}  // namespace orvane::ui
