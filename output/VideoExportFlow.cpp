/*
 * Starts a VideoExportModule, listens to it as its delegate and turns its reports into screen
 * work. VideoExportLogic() marks the flow as running and starts the module, whose later reports
 * come from other queues and reach the screen through onMain(). A success, failure or cancel first
 * passes moduleEnded(), which the destructor waits for, and then, once the overlay is gone,
 * ended(), which frees the module and lets the next export in. The shares of modes 1, 3 and 4 run
 * just before ended(); the Facebook one is queued earlier.
 */
#include "output/VideoExportFlow.h"

#include "output/ExportFiles.h"
#include "output/PhotoShareFlows.h"
#include "output/ShareServices.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/diag/Log.h"
#include "platform/dispatch/MainQueue.h"

namespace orvane {
namespace {

// `block` on the main queue, unless the flow has gone by then.
void onMain(const std::shared_ptr<bool>& alive, std::function<void()> block) {
  // The queue holds a weak reference, so a waiting block does not keep the token alive. Once the
  // destructor has reset alive_, lock() yields null and the block, with its captured `this`, is
  // skipped.
  dispatch::main().async([weak = std::weak_ptr<bool>(alive), block = std::move(block)] {
    if (weak.lock()) block();
  });
}

}  // namespace

VideoExportFlow::VideoExportFlow(VideoExportScreen& screen, ExportHooks& hooks, ShareServices& share)
    : screen_(screen), hooks_(hooks), share_(share) {}

VideoExportFlow::~VideoExportFlow() {
  alive_.reset();
  // A running export is stopped (or, while its movie is saved, finished) and its queues
  // run out before the flow goes.
  if (module_) {
    // The result does not matter here: whether the cancel is taken or comes too late, the module
    // still reports an end, and that is what the wait below is for.
    module_->cancelExport();
    std::unique_lock lock(endMutex_);
    endChanged_.wait_for(lock, std::chrono::seconds(60), [this] { return !moduleRunning_; });
  }
  // Released by hand because endMutex_, endChanged_ and the atomics are declared after module_ and
  // would otherwise be destroyed before it, while its queues may still report.
  module_.reset();
}

// Called directly on the reporting queue and not through onMain(): the destructor may be blocking
// the main queue while it waits for this.
void VideoExportFlow::moduleEnded() {
  std::lock_guard lock(endMutex_);
  moduleRunning_ = false;
  // Notified with the lock held, so the waiting destructor cannot wake and destroy the condition
  // variable before this call is done with it.
  endChanged_.notify_all();
}

bool VideoExportFlow::VideoExportLogic(int mode, PipelineStateManager& state, std::shared_ptr<photos::Library> library,
                                       std::optional<photos::Asset> pickerAsset, const std::string& lookupDisplayName) {
  if (running_) return false;
  running_ = true;
  state_ = &state;
  screen_.setUpVideoProgressExportView();
  // Read before the pause, so that ended() resumes only a preview that was playing.
  wasPlaying_ = screen_.GetFrameRate() != 0;
  if (wasPlaying_) screen_.PauseVideo();
  session_ = std::make_unique<PhotoExportSession>(
      PhotoExportSession{state, library, pickerAsset, lookupDisplayName, hooks_, {}});
  session_->share = &share_;
  progress_ = 0;
  outputURL_ = VideoExportModule::outputURLForNewExport();
  module_ = std::make_unique<VideoExportModule>(state, std::move(library), this);
  {
    // Set before the start: an export without an asset can report its end before
    // setupExportAndStart() returns, and setting the flag afterwards would leave the destructor
    // waiting out its full 60 seconds.
    std::lock_guard lock(endMutex_);
    moduleRunning_ = true;
  }
  module_->setupExportAndStart(state.avAsset, outputURL_, lookupDisplayName, std::move(pickerAsset), mode);
  return true;
}

// True means only that the cancel was accepted; running() stays true until the overlay has been
// removed.
bool VideoExportFlow::cancel() { return running_ && module_ && module_->cancelExport(); }

void VideoExportFlow::whenIdle(std::function<void()> idle) {
  if (!running_) return idle();
  idle_.push_back(std::move(idle));
}

void VideoExportFlow::videoExportStarted() {
  state_->isVideoExportInProgress = true;
  state_->regenerateTimestampForVideo = true;
}

void VideoExportFlow::videoExportProgressUpdate(double progress) {
  // One report waits on the main queue at a time; it shows the newest figure.
  progress_ = progress;
  // If 0.10, 0.11 and 0.12 arrive before the main queue gets a turn, the first posts a block, the
  // others only store their figure, and the block shows 0.12.
  if (progressPosted_.exchange(true)) return;
  onMain(alive_, [this] {
    // Cleared before progress_ is read: a report landing in between then posts a block of its own,
    // so the newest figure is not lost.
    progressPosted_ = false;
    if (running_) screen_.UpdateProgress(progress_);
  });
}

void VideoExportFlow::videoExportFinished(bool success, const std::string& errorMessage, const std::string& recovery) {
  VideExportFinishedAnimationFiniliser(success, errorMessage, recovery, {}, true);
}

void VideoExportFlow::videoExportFinishedWithModeId(bool success, const std::string& errorMessage,
                                                    const std::string& recovery, const std::string& localIdentifier,
                                                    const std::filesystem::path& videoUrl, int mode) {
  std::function<void()> followUp;
  // A follow-up set here runs only after a success, since the finaliser drops it on failure. The
  // lambdas copy the identifier or path because they run after this call has returned.
  switch (mode) {
    case 1: followUp = [this, localIdentifier] { IsInsta(*session_, true, localIdentifier); }; break;
    case 2:
      // Shared straight away, before the overlay goes, and only when the video was saved.
      if (success) onMain(alive_, [this, localIdentifier] { postVideoToFacebook(localIdentifier); });
      break;
    case 3: followUp = [this, videoUrl] { postVideoToTwitter(videoUrl); }; break;
    case 4: followUp = [this, videoUrl] { postVideoToOther(videoUrl); }; break;
    default: break;
  }
  VideExportFinishedAnimationFiniliser(success, errorMessage, recovery, std::move(followUp), false);
}

void VideoExportFlow::videoExportCancelled() {
  state_->isVideoExportInProgress = false;
  state_->regenerateTimestampForVideo = true;
  moduleEnded();
  onMain(alive_, [this] { screen_.destroyVideoProgressExportView([this] { ended(); }); });
}

void VideoExportFlow::VideExportFinishedAnimationFiniliser(bool success, const std::string& errorMessage,
                                                           const std::string&, std::function<void()> completion,
                                                           bool showSuccessMessage) {
  state_->isVideoExportInProgress = false;
  state_->regenerateTimestampForVideo = true;
  moduleEnded();
  onMain(alive_, [this, success, errorMessage, completion = std::move(completion), showSuccessMessage] {
    if (!success) {
      screen_.showAlert(VideoExportTexts::kFailed, errorMessage, "Dismiss");
      screen_.destroyVideoProgressExportView([this] { ended(); });
      return;
    }
    // The last report may have fallen short of 1 or still be waiting its turn.
    screen_.UpdateProgress(1.0);
    if (showSuccessMessage) screen_.showAlert(VideoExportTexts::kExported, "", "OK");
    // The follow-up comes before ended(), while running_ is still true, so no new export can start
    // and clear the temporary directory before the movie has been offered.
    screen_.destroyVideoProgressExportView([this, completion] {
      if (completion) completion();
      ended();
    });
  });
}

void VideoExportFlow::ended() {
  if (wasPlaying_) screen_.PlayVideo();
  wasPlaying_ = false;
  // Released here on the main queue, not in the delegate calls, which can run on the module's own
  // serial queue.
  module_.reset();
  outputURL_.clear();
  running_ = false;
  // running_ is already false, so a callback may start the next export. The list is emptied first,
  // so a whenIdle() call made from a callback does not alter the vector being walked.
  for (auto& idle : std::exchange(idle_, {})) idle();
}

void VideoExportFlow::postVideoToFacebook(const std::string& localIdentifier) {
  const auto alert = [this](const char* message) { screen_.showAlert("", message, "OK"); };
  // Without an earlier export there is no session, which ends in the same alert as a video the
  // library cannot find.
  photos::Library* library = session_ ? session_->library.get() : nullptr;
  const auto asset = library ? library->asset(localIdentifier) : std::nullopt;
  if (!asset) return alert(VideoExportTexts::kFacebookVideoNotFound);
  const std::string page = facebookUploadPage();
  if (!share_.canOpenURL(page)) return alert(ShareTexts::kFacebookMissing);
  // The movie of this export is gone from the temporary directory: the saved video is
  // the library's.
  const auto file = library->fileFor(*asset, photos::Version::Current);
  if (!file) return alert(VideoExportTexts::kFacebookVideoInvalid);
  if (!share_.openURL(page)) return alert(VideoExportTexts::kFacebookCannotShow);
  share_.showInFolder(file->file);
}

void VideoExportFlow::postVideoToTwitter(const std::filesystem::path& movie) {
  const std::string page = xUploadPage();
  if (!share_.canOpenURL(page)) {
    screen_.showAlert("", ShareTexts::kTwitterMissing, "Cancel");
    // No upload will follow, so the movie that the module kept for this share is removed now.
    HelperManager::ClearTmpDirectory();
    return;
  }
  // The movie stays in the temporary directory for the upload, until the next export.
  share_.showInFolder(movie);
  share_.openURL(page);
}

void VideoExportFlow::postVideoToOther(const std::filesystem::path& movie) {
  // The callback captures nothing of the flow, so it can still run after the flow has gone.
  share_.presentOpenInMenu(movie, "public.movie", [](bool handedOver) {
    // A movie handed to an application, the file manager or the clipboard is still to be
    // read from there; it goes with the next export instead.
    if (!handedOver) HelperManager::ClearTmpDirectory();
  });
}

}  // namespace orvane
