/*
 * Plays a video in a widget: an asset is loaded asynchronously, checked on the application's
 * thread, then given to a VideoPreview whose newest frame is drawn on each paint. The preview's
 * callbacks post queued calls, so repaints and delegate messages run on the view's own thread.
 * setupVideoForAsset() starts the chain, and until it has produced a preview the playback calls do
 * nothing and the getters return neutral values. Load errors and playback errors meet in failed().
 */
#include "ui/editor/PlayerView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>

#include "editor/FormatInterval.h"
#include "editor/VideoPreview.h"
#include "pipeline/PipelineStateManager.h"
#include "ui/media/QtAudioSink.h"

namespace orvane::ui {

namespace {

constexpr int kTickMs = 100;
// A resize re-renders a paused frame; a drag of the window's edge settles first.
constexpr int kResizeSettleMs = 100;

// The frame's pixels as Qt sees them (BGRA in memory is Qt's 32-bit RGB on little-endian
// machines), sharing the frame's memory for as long as the image lives.
QImage imageOf(const VideoPreview::Frame& frame) {
  if (frame.image.empty()) return {};
  // The heap copy belongs to the returned image: Qt runs the cleanup function, which deletes it,
  // once the last QImage sharing these pixels is gone.
  auto* keep = new img::Bitmap(frame.image);
  return QImage(
      keep->data(), keep->width(), keep->height(), qsizetype(keep->rowBytes()), QImage::Format_RGB32,
      [](void* bitmap) { delete static_cast<img::Bitmap*>(bitmap); }, keep);
}

}  // namespace

PlayerView::PlayerView(PlayerViewDelegate* delegate, PipelineStateManager& state, QWidget* parent)
    : QWidget(parent), delegate_(delegate), state_(state), tick_(new QTimer(this)), resizeSettled_(new QTimer(this)) {
  // Qt then skips erasing the background, so paintEvent() must fill the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  tick_->setInterval(kTickMs);
  connect(tick_, &QTimer::timeout, this, &PlayerView::UpdateSliderAndTime);
  resizeSettled_->setSingleShot(true);
  resizeSettled_->setInterval(kResizeSettleMs);
  connect(resizeSettled_, &QTimer::timeout, this, [this] {
    if (preview_) preview_->setViewportSize({double(viewportPixels().width()), double(viewportPixels().height())});
  });
}

PlayerView::~PlayerView() {
  // The preview's threads post to this view: they end before it does.
  preview_.reset();
  // Goes after the preview, which was given a raw pointer to the sink.
  sink_.reset();
}

void PlayerView::setTimerLabel(QAbstractButton* label) {
  // Without this, clicks on the previous label would still toggle playback.
  if (timerLabel_) disconnect(timerLabel_, nullptr, this, nullptr);
  timerLabel_ = label;
  if (label) connect(label, &QAbstractButton::clicked, this, &PlayerView::PlayPauseVideo);
  UpdateSliderAndTime();
}

void PlayerView::setupVideoForAsset(std::shared_ptr<media::Asset> asset) {
  if (!asset) {
    failed("The video file cannot be opened: it is missing or not a movie.");
    return;
  }
  // The view may be destroyed while the asset loads. The guard is tested only inside the call
  // posted to the application's thread, and the captured asset stays alive until then.
  QPointer<PlayerView> self(this);
  asset->loadValuesAsynchronously({"playable"}, [self, asset](std::vector<media::KeyStatus> status, std::string error) {
    QMetaObject::invokeMethod(qApp, [self, asset, status, error] {
      if (!self) return;
      if (status.empty() || status[0] != media::KeyStatus::Loaded)
        return self->failed(error.empty() ? "The video file cannot be read." : "The video file cannot be read: " + error);
      if (!asset->playable() || !asset->firstTrack(media::Track::Type::Video))
        return self->failed("The file holds no video that can be played.");
      self->setUpPlayerItemWithAsset(asset);
    });
  });
}

void PlayerView::setUpPlayerItemWithAsset(std::shared_ptr<media::Asset> asset) {
  // The old preview ends before its asset is replaced and while the sink still exists.
  preview_.reset();
  asset_ = std::move(asset);
  failedReported_ = false;
  // Created for the first asset with an audio track and reused for later ones; until then the
  // preview receives a null sink.
  if (!sink_ && asset_->firstTrack(media::Track::Type::Audio)) sink_ = QtAudioSink::create();
  QPointer<PlayerView> self(this);
  VideoPreview::Callbacks callbacks;
  // Many frames may finish between two paints: one repaint is posted at a time.
  callbacks.frameReady = [this] {
    // exchange() returns the old value: if three frames finish before the event loop runs, the
    // first posts and the other two return. The flag is cleared before update(), so a later frame
    // can post again.
    if (repaintPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] {
      repaintPosted_ = false;
      update();
    }, Qt::QueuedConnection);
  };
  callbacks.failed = [this](const std::string& reason) {
    // The reason is captured by value because the reference may not outlive the callback. With the
    // view as context, Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(this, [this, reason] { failed("The video cannot be played: " + reason); },
                              Qt::QueuedConnection);
  };
  const QSize viewport = viewportPixels();
  preview_ = std::make_unique<VideoPreview>(state_, asset_, img::Size{double(viewport.width()), double(viewport.height())},
                                            std::move(callbacks), sink_.get());
  UpdateSliderAndTime();
  if (delegate_) delegate_->playerViewTracksLoaded();
  // Ready to play: the preview starts by itself.
  PlayVideo();
}

// Reports once per asset set up: further errors are swallowed until setUpPlayerItemWithAsset()
// clears the flag.
void PlayerView::failed(const std::string& reason) {
  if (failedReported_) return;
  failedReported_ = true;
  tick_->stop();
  if (delegate_) delegate_->playerViewFailed(reason);
}

void PlayerView::PlayPauseVideo() {
  if (rate() != 0)
    PauseVideo();
  else
    PlayVideo();
}

void PlayerView::PlayVideo() {
  if (!preview_ || preview_->rate() != 0) return;
  preview_->play();
  tick_->start();
  UpdateSliderAndTime();
}

void PlayerView::PauseVideo() {
  if (!preview_ || preview_->rate() == 0) return;
  preview_->pause();
  tick_->stop();
  UpdateSliderAndTime();
}

// Pauses whatever the rate is, without a seek or a label update, and keeps the preview.
void PlayerView::StopPlaybackAndReset() {
  if (preview_) preview_->pause();
  tick_->stop();
}

float PlayerView::rate() const { return preview_ ? preview_->rate() : 0.0f; }

void PlayerView::refreshCurrentFrame() {
  if (preview_) preview_->refreshCurrentFrame();
}

void PlayerView::setShowsOriginal(bool original) {
  if (preview_) preview_->setShowsOriginal(original);
}

media::Time PlayerView::currentTime() const { return preview_ ? preview_->currentTime() : media::Time{0, 600, true}; }

void PlayerView::SeekForSlider(float seconds) {
  if (!preview_) return;
  preview_->seek(media::Time::seconds(seconds, 1000000000));
  // While paused the tick is stopped, so the label has to be updated here.
  UpdateSliderAndTime();
}

QImage PlayerView::currentFrameImage() const { return preview_ ? imageOf(preview_->latestFrame()) : QImage(); }
std::int64_t PlayerView::framesShown() const { return preview_ ? preview_->framesShown() : 0; }
std::int64_t PlayerView::droppedFrames() const { return preview_ ? preview_->droppedFrames() : 0; }

// The label shows the time left; its width follows the text's length.
void PlayerView::UpdateSliderAndTime() {
  if (!timerLabel_) return;
  const double duration = asset_ ? asset_->duration().seconds() : 0;
  // Clamped so that a position past the end, or a missing asset, shows zero rather than a negative
  // time.
  const double left = std::max(0.0, duration - currentTime().seconds());
  const QString text = QString::fromStdString(FormatInterval(std::int64_t(left * 1000)));
  timerLabel_->setText(text);
  timerLabel_->setMinimumWidth(text.size() == 5 ? 44 : 60);
}

// The widget's size in device pixels: 400 logical pixels at a ratio of 1.5 give 600.
QSize PlayerView::viewportPixels() const {
  const qreal ratio = devicePixelRatioF();
  return {int(std::lround(width() * ratio)), int(std::lround(height() * ratio))};
}

void PlayerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Starting a running timer restarts it: resizes at 0, 60 and 120 ms cause one viewport change,
  // at about 220 ms.
  resizeSettled_->start();
}

// The newest frame, turned as the movie asks, fitted and centred on the view's background.
void PlayerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!preview_) return;
  const VideoPreview::Frame frame = preview_->latestFrame();
  if (frame.image.empty()) return;
  const int turns = preview_->quarterTurns();
  const bool turned = turns % 2 != 0;
  // An odd number of quarter turns swaps the sides before fitting: a 1920x1080 frame turned once
  // counts as 1080x1920 and fills a 540x960 view.
  const QSizeF shown = turned ? QSizeF(frame.image.height(), frame.image.width())
                              : QSizeF(frame.image.width(), frame.image.height());
  const QSizeF fitted = shown.scaled(QSizeF(size()), Qt::KeepAspectRatio);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(90.0 * turns);
  // The painter is already rotated, so the fitted size is swapped back: 540x960 is drawn as
  // 960x540 around the centre and appears upright.
  const QSizeF drawn = turned ? fitted.transposed() : fitted;
  painter.drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), imageOf(frame));
}

}  // namespace orvane::ui
