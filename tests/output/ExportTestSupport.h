#pragma once
// What the export tests share: the editor's side of an export as they see it (the
// animation runs its completion at once; ticks, alerts and preview requests are
// recorded), a small picture, a video session's state, and the temporary directory's
// files.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/ExportHooks.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/foundation/Paths.h"
#include "platform/image/Bitmap.h"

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

// A picture of two gradients on a blue ground, `width` x `height`.
inline img::Bitmap gradientPicture(int width, int height) {
  img::Bitmap b = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = std::uint8_t(4 * x), p[1] = std::uint8_t(5 * y), p[2] = 90, p[3] = 255;
    }
  return b;
}

// The state of a video session before its movie is opened, exporting H.264.
inline void startVideoSession(PipelineStateManager& state) {
  state.resetForSession();
  state.applySetupDefaults("Dust&Scratches_1_2.png");
  state.makeContext(false);
  state.isVideo = true;
  state.cropRotateView = std::make_shared<StoredCrop>();
  state.videoExportOption = "400";
}

// The names in the process's temporary directory, sorted.
inline std::vector<std::string> temporaryFileNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(foundation::temporaryDirectory(), ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace orvane::output_test
