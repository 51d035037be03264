/*
 * Runs a movie through a look and encodes it, either to a file or into a photo library. Both entry
 * points open a session through the same preparation step, hand its state to a video export
 * module, and block until that module reports the end to a small delegate. The delegate draws the
 * progress bar and passes the result over through a promise, so a callback-driven export becomes
 * an ordinary call with an exit status. Session, delegate and module are declared in that order
 * because each later one refers to the earlier ones and must be destroyed first.
 */
#include "apps/orvane-cli/VideoCommand.h"

#include <unistd.h>

#include <algorithm>
#include <future>
#include <iomanip>
#include <iostream>
#include <mutex>

#include "output/ExportOptions.h"
#include "output/VideoExportModule.h"

namespace orvane::cli {
namespace {

const std::vector<std::string> kVideoCodes = {"280", "300", "350", "400", "500"};

// Progress as a bar on a terminal; the outcome for the caller.
class TerminalDelegate final : public VideoExportModuleDelegate {
 public:
  // The terminal test looks at the process's standard error whatever stream err is, so the bar
  // suits callers that pass std::cerr.
  TerminalDelegate(std::ostream& err, PipelineStateManager& state) : err_(err), state_(state), terminal_(isatty(STDERR_FILENO)) {}
  void videoExportStarted() override {
    state_.isVideoExportInProgress = true;
    state_.regenerateTimestampForVideo = true;
  }
  void videoExportProgressUpdate(double progress) override {
    if (!terminal_) return;
    // The bar rounds and the percentage truncates: 0.5 gives 20 of 40 marks and 50%, while 0.995
    // already fills all 40 marks but still shows 99%.
    const int filled = std::clamp(int(progress * 40 + 0.5), 0, 40);
    std::lock_guard lock(mutex_);
    err_ << "\r[" << std::string(std::size_t(filled), '#') << std::string(std::size_t(40 - filled), ' ') << "] " << std::setw(3)
         << int(std::clamp(progress, 0.0, 1.0) * 100) << "%" << std::flush;
  }
  void videoExportFinished(bool success, const std::string& message, const std::string& recovery) override {
    // This path carries no identifier; the recovery text follows in brackets and is dropped when
    // the message is empty.
    finish(success, message.empty() ? "" : message + (recovery.empty() ? "" : " (" + recovery + ")"), "");
  }
  void videoExportFinishedWithModeId(bool success, const std::string& message, const std::string&,
                                     const std::string& localIdentifier, const std::filesystem::path&, int) override {
    finish(success, message, localIdentifier);
  }
  struct Outcome {
    bool success;
    std::string message, localIdentifier;
  };
  // Blocks until finish has run. A future can be taken from a promise just once, so each export
  // needs its own delegate.
  Outcome wait() { return outcome_.get_future().get(); }

 private:
  void finish(bool success, const std::string& message, const std::string& id) {
    // The state is cleared before the promise is set, because set_value releases the waiting
    // thread, which may go on to destroy the session.
    state_.isVideoExportInProgress = false;
    if (terminal_) err_ << "\n";
    outcome_.set_value({success, message, id});
  }
  std::ostream& err_;
  PipelineStateManager& state_;
  bool terminal_;
  std::mutex mutex_;
  std::promise<Outcome> outcome_;
};

bool prepare(std::ostream& err, const VideoRequest& request, OpenedPhoto& session) {
  if (!request.code.empty() && std::find(kVideoCodes.begin(), kVideoCodes.end(), request.code) == kVideoCodes.end()) {
    err << "orvane-cli: --code is one of 280, 300 (HEVC), 350, 400 (H.264), 500 (ProRes)\n";
    return false;
  }
  RenderRequest look = request.look;
  look.video = true;
  if (session.open(err, look) != 0) return false;
  HelperManager::InitDefaultExportOptions(session.state);
  // Written after the defaults so that a code on the command line wins; an empty code keeps what
  // the defaults chose.
  if (!request.code.empty()) session.state.videoExportOption = request.code;
  session.state.useCinematicFps = request.cinematic;
  return true;
}

}  // namespace

int renderVideo(std::ostream& out, std::ostream& err, const VideoRequest& request) {
  const std::filesystem::path& output = request.look.output;
  std::error_code ec;
  // equivalent compares the files themselves, so a link or another spelling of the input's path is
  // caught too. Without this test the remove below could delete the movie about to be read.
  if (std::filesystem::exists(output, ec) && std::filesystem::equivalent(output, request.look.input, ec)) {
    err << "orvane-cli: the output would replace the input\n";
    return 1;
  }
  OpenedPhoto session;
  // Comes before the removal, so a wrong code or an input that does not open leaves an earlier
  // output in place.
  if (!prepare(err, request, session)) return 1;
  std::filesystem::remove(output, ec);  // as the photo render does, the output is replaced

  TerminalDelegate delegate(err, session.state);
  VideoExportModule module(session.state, nullptr, &delegate);
  module.setFileOnly(true);
  module.setupExportAndStart(session.state.avAsset, std::filesystem::absolute(output), session.filmDisplayName, std::nullopt, 0);
  const auto outcome = delegate.wait();
  if (!outcome.success) {
    err << "orvane-cli: Export failed: " << outcome.message << "\n";
    return 1;
  }
  out << "rendered " << request.look.input.filename().string() << " to " << output.string() << "\n";
  return 0;
}

int exportVideoAsset(std::ostream& out, std::ostream& err, const std::shared_ptr<photos::Library>& library,
                     const std::optional<photos::Asset>& asset, const VideoRequest& request, bool update) {
  OpenedPhoto session;
  if (!prepare(err, request, session)) return 1;
  session.state.replaceExistingAsset = update;
  TerminalDelegate delegate(err, session.state);
  VideoExportModule module(session.state, library, &delegate);
  module.setupExportAndStart(session.state.avAsset, VideoExportModule::outputURLForNewExport(), session.filmDisplayName,
                             asset, 0);
  const auto outcome = delegate.wait();
  if (!outcome.success) {
    err << "orvane-cli: Export failed" << (outcome.message.empty() ? "" : ": " + outcome.message) << "\n";
    return 1;
  }
  // An update keeps the identifier the asset already had; in the other cases the module supplies
  // that of the result.
  out << (update && asset ? asset->localIdentifier : module.assetLocalIdentifier()) << "\n";
  return 0;
}

}  // namespace orvane::cli
