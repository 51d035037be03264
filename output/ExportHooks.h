#pragma once
// What the export flows ask of the editor that started them: its animations and
// indicators, a new preview render, and alerts. The editor implements it on its screen;
// the command line prints. The flows call these on the main queue.
#include <functional>
#include <string>

namespace orvane {

class ExportHooks {
 public:
  virtual ~ExportHooks() = default;
  // Locks the editor's buttons and starts the progress clock; `then` runs when it is done.
  virtual void playExportStartAnimation(std::function<void()> then) = 0;
  virtual void HideClockIndicatorAndShowSavedTick(bool afterShare) = 0;
  virtual void TriggerImageProcessing() = 0;
  virtual void showNoInternetConnectionAlert() = 0;
  virtual void showAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
};

}  // namespace orvane
