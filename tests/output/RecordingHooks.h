#pragma once
// The editor's side of an export as the output tests see it: the animation runs its
// completion at once, and the ticks, alerts and preview requests are recorded.
#include <functional>
#include <string>
#include <vector>

#include "output/ExportHooks.h"

namespace orvane::output_test {

struct RecordingHooks final : ExportHooks {
  std::vector<std::string> alerts;
  std::vector<bool> ticks;
  int previews = 0;
  void playExportStartAnimation(std::function<void()> then) override { then(); }
  void HideClockIndicatorAndShowSavedTick(bool afterShare) override { ticks.push_back(afterShare); }
  void TriggerImageProcessing() override { ++previews; }
  void showNoInternetConnectionAlert() override { alerts.push_back("no network"); }
  void showAlert(const std::string& title, const std::string& message, const std::string& button) override {
    alerts.push_back(title + "|" + message + "|" + button);
  }
};

}  // namespace orvane::output_test
