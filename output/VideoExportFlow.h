#pragma once
// The editor's side of a video export: the export entry (the progress overlay shown,
// the preview paused, the export started in its mode), the export's reports (progress,
// the end, a cancel), the finaliser (the success or failure alert, the overlay removed,
// the follow-up share, the preview resumed) and the shares of a saved video. One export
// runs at a time. The reports arrive on the export's queues and are moved to the main
// queue; everything else runs there.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "output/PhotoExport.h"
#include "output/VideoExportModule.h"

namespace orvane {

class ExportHooks;
class ShareServices;

// What the editor's screen shows of a video export.
class VideoExportScreen {
 public:
  virtual ~VideoExportScreen() = default;
  // The full-screen overlay at 0%, fading in over 0.5 s.
  virtual void setUpVideoProgressExportView() = 0;
  // 0-1; the overlay shows "%d%%" of it, truncated.
  virtual void UpdateProgress(double progress) = 0;
  // Fades the overlay out over 0.5 s and removes it, then runs `removed`.
  virtual void destroyVideoProgressExportView(std::function<void()> removed) = 0;
  // The preview's rate (0 while paused), and pausing and resuming it.
  virtual float GetFrameRate() = 0;
  virtual void PauseVideo() = 0;
  virtual void PlayVideo() = 0;
  virtual void showAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
};

// The texts of the end and of the video shares.
namespace VideoExportTexts {
inline constexpr const char* kExported = "Video exported successfully";
inline constexpr const char* kFailed = "Export failed";
inline constexpr const char* kFacebookVideoNotFound = "Sorry, could not find your saved video to share on Facebook.";
inline constexpr const char* kFacebookVideoInvalid = "Sorry, something went wrong while sharing this video on Facebook.";
inline constexpr const char* kFacebookCannotShow = "Sorry, cannot show Facebook share dialog.";
}  // namespace VideoExportTexts

class VideoExportFlow final : public VideoExportModuleDelegate {
 public:
  // What one export works with: the editor's session (its state, library, opened asset
  // and film), whose hooks and share services the follow-ups use.
  VideoExportFlow(VideoExportScreen& screen, ExportHooks& hooks, ShareServices& share);
  ~VideoExportFlow() override;

  // The export entry with the destination's mode (0 save, 1 Instagram, 2 Facebook, 3 X,
  // 4 other applications). False, and nothing happens, while an export runs.
  bool VideoExportLogic(int mode, PipelineStateManager& state, std::shared_ptr<photos::Library> library,
                        std::optional<photos::Asset> pickerAsset, const std::string& lookupDisplayName);
  // From the start until the overlay is gone.
  bool running() const { return running_; }
  // Until the movie is complete: the export stops, nothing is saved. False when too late.
  bool cancel();
  // The movie being written (empty when none runs).
  const std::filesystem::path& outputURL() const { return outputURL_; }
  // Runs once the current export (if any) has ended and its overlay is gone.
  void whenIdle(std::function<void()> idle);

  // The shares of a saved video (main queue).
  void postVideoToFacebook(const std::string& localIdentifier);
  void postVideoToTwitter(const std::filesystem::path& movie);
  void postVideoToOther(const std::filesystem::path& movie);

  // VideoExportModuleDelegate
  void videoExportStarted() override;
  void videoExportProgressUpdate(double progress) override;
  void videoExportFinished(bool success, const std::string& errorMessage, const std::string& recovery) override;
  void videoExportFinishedWithModeId(bool success, const std::string& errorMessage, const std::string& recovery,
                                     const std::string& localIdentifier, const std::filesystem::path& videoUrl,
                                     int operationIdentifier) override;
  void videoExportCancelled() override;

 private:
  void VideExportFinishedAnimationFiniliser(bool success, const std::string& errorMessage, const std::string& recovery,
                                            std::function<void()> completion, bool showSuccessMessage);
  // The overlay gone: the preview back as it was, the module released, the flow idle.
  void ended();
  // The module has said its last word (from its queues).
  void moduleEnded();

  VideoExportScreen& screen_;
  ExportHooks& hooks_;
  ShareServices& share_;
  PipelineStateManager* state_ = nullptr;
  std::unique_ptr<PhotoExportSession> session_;  // the saved asset's Instagram hand-off
  std::unique_ptr<VideoExportModule> module_;
  std::filesystem::path outputURL_;
  bool running_ = false;
  bool wasPlaying_ = false;
  std::vector<std::function<void()>> idle_;
  std::mutex endMutex_;
  std::condition_variable endChanged_;
  bool moduleRunning_ = false;
  std::atomic<double> progress_{0};
  std::atomic<bool> progressPosted_{false};
  // Blocks queued for the main queue ask this whether the flow still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvane
