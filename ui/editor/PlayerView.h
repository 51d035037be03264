#pragma once
// The video preview of the editor: plays the session's movie in a loop, every frame through
// the filter chain at the size this view shows it (device pixels), with its sound on the
// desktop's audio output when there is one. Draws the newest finished frame; the frames
// are made off the main thread, so the event loop never waits for one. The delegate hears
// on the main thread when the movie is ready (it then plays by itself) or cannot be played.
//
// The timer label is the play/pause button: the view shows the remaining time on it,
// refreshed every 0.1 s while playing, and a click on it plays or pauses.
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

class QAbstractButton;
class QTimer;

namespace orvane {
class PipelineStateManager;
class VideoPreview;
}  // namespace orvane

namespace orvane::ui {

class QtAudioSink;

class PlayerViewDelegate {
 public:
  virtual ~PlayerViewDelegate() = default;
  virtual void playerViewTracksLoaded() = 0;                     // the asset's tracks are loaded (main thread)
  virtual void playerViewFailed(const std::string& reason) = 0;  // the clip cannot be played (main thread)
};

class PlayerView : public QWidget {
  Q_OBJECT
 public:
  PlayerView(PlayerViewDelegate* delegate, PipelineStateManager& state, QWidget* parent = nullptr);
  ~PlayerView() override;

  void setTimerLabel(QAbstractButton* label);  // the play/pause button used as label
  // Loads the asset's "playable" key asynchronously, then sets up the preview on the main
  // thread, tells the delegate and plays.
  void setupVideoForAsset(std::shared_ptr<media::Asset> asset);
  void PlayPauseVideo();
  void PlayVideo();
  void PauseVideo();
  float rate() const;  // 0 while paused or stopped
  // Re-renders the shown frame after a tool or film change (also while paused).
  void refreshCurrentFrame();
  void setShowsOriginal(bool original);  // compare: frames without the look
  media::Time currentTime() const;

  // Seeks to `seconds` and refreshes the label.
  void SeekForSlider(float seconds);
  // Pauses for good when the editor closes.
  void StopPlaybackAndReset();
  // The frame on screen (empty before the first), as drawn before fitting to the view.
  QImage currentFrameImage() const;
  std::int64_t framesShown() const;
  std::int64_t droppedFrames() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setUpPlayerItemWithAsset(std::shared_ptr<media::Asset> asset);
  void UpdateSliderAndTime();
  void failed(const std::string& reason);
  QSize viewportPixels() const;

  PlayerViewDelegate* delegate_;
  PipelineStateManager& state_;
  QPointer<QAbstractButton> timerLabel_;
  QTimer* tick_;
  QTimer* resizeSettled_;
  std::shared_ptr<media::Asset> asset_;
  bool failedReported_ = false;
  std::atomic<bool> repaintPosted_{false};
  // The sink outlives the preview that plays into it (declared first, destroyed last).
  std::unique_ptr<QtAudioSink> sink_;
  std::unique_ptr<VideoPreview> preview_;
};

}  // namespace orvane::ui
