/*
 * Starts the photo and video exports that the strip's buttons ask for and tracks whether one is
 * running. Each photo export gets a PhotoJob, which moves its work to the render queue and brings
 * the editor's calls back to the main queue; videos go through video_, which calls this screen for
 * its overlay and preview. Starts and ends lead to exportStateChanged(), which tells the editor
 * and releases the callbacks kept by whenIdle(). Quitting relies on those callbacks too.
 */
#include "ui/output/ExportScreen.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <thread>

#include "catalog/CatalogDocuments.h"
#include "output/PhotoShareFlows.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/dispatch/MainQueue.h"
#include "ui/output/ExportOptionsView.h"
#include "ui/output/VideoExportProgressView.h"

namespace orvane::ui {

// One photo flow: its export session, whose hooks are the editor's with the flow's work
// moved to the render queue and the editor's calls back on the main queue.
class ExportScreen::PhotoJob final : public ExportHooks, public std::enable_shared_from_this<PhotoJob> {
 public:
  PhotoJob(ExportScreen& screen, std::function<void(bool, const std::string&)> saved)
      : screen_(&screen),
        editor_(screen.s_.editor),
        state_(screen.s_.state),
        session(PhotoExportSession{screen.s_.state, screen.s_.library(), screen.s_.pickerAsset(),
                                   screen.s_.filmDisplayName(), *this, std::move(saved)}) {
    session.share = screen.share_.get();
  }

  // A photo counts as running from the start of its animation until the render block has been
  // reported finished and no library save is in flight.
  bool busy() const { return working_ || *session.savesInFlight > 0; }

  // The work takes three hops: the editor's animation, then `then` on the render queue, then the
  // main queue to clear working_ and report. working_ is set first, so the starting method's own
  // report already finds the job busy. The captured self keeps the job alive between hops.
  void playExportStartAnimation(std::function<void()> then) override {
    working_ = true;
    auto self = shared_from_this();
    editor_.playExportStartAnimation([self, then = std::move(then)] {
      self->state_.imageProcessingQueue.async([self, then] {
        if (then) then();
        self->onMain([self] {
          self->working_ = false;
          self->screen_->exportStateChanged();
        });
      });
    });
  }
  // The bare this stays valid while the block waits, since onMain() holds the job along with it.
  void HideClockIndicatorAndShowSavedTick(bool afterShare) override {
    onMain([this, afterShare] { editor_.HideClockIndicatorAndShowSavedTick(afterShare); });
  }
  void TriggerImageProcessing() override {
    onMain([this] { editor_.TriggerImageProcessing(); });
  }
  void showNoInternetConnectionAlert() override {
    onMain([this] { editor_.showNoInternetConnectionAlert(); });
  }
  void showAlert(const std::string& title, const std::string& message, const std::string& button) override {
    onMain([this, title, message, button] { editor_.showAlert(title, message, button); });
  }

  // `work` on the main queue while the screen (and with it the editor) is there.
  void onMain(std::function<void()> work) {
    dispatch::main().async([self = shared_from_this(), work = std::move(work)] {
      if (self->screen_) work();
    });
  }

 private:
  QPointer<ExportScreen> screen_;
  ExportHooks& editor_;
  PipelineStateManager& state_;
  std::atomic<bool> working_{false};

 public:
  PhotoExportSession session;
};

ExportScreen::ExportScreen(ExportScreenServices services, QObject* parent)
    : QObject(parent),
      s_(std::move(services)),
      share_(std::make_unique<DesktopShare>(s_.desktop, s_.mainView)),
      panel_(s_.state, s_.store, ExportOptionsPanel::deviceCapabilities(), this),
      video_(*this, s_.editor, *share_) {
  std::optional<QELExportOptionContainer> catalogue;
  deserialiseExportOptions(catalogue);
  if (catalogue) catalogue_ = std::move(*catalogue);
  // The remembered cinematic choice holds for this session's exports from the start.
  panel_.build();
  if (s_.stripHost) {
    strip_ = new QELExportOptionsScrollView(s_.stripHost);
    auto* layout = new QVBoxLayout(s_.stripHost);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(strip_);
    strip_->initScrollViewForCategory(catalogue_, 0);
    strip_->setExportOptionClicked([this](const std::string& name) { exportOptionClicked(name); });
  }
}

ExportScreen::~ExportScreen() {
  if (photo_ && photo_->busy()) {
    // The photo's render and file finish first, then its library change.
    s_.state.imageProcessingQueue.sync([] {});
    // Polls for at most 3000 * 10 ms = 30 s, then the teardown goes on even with a save in flight.
    for (int waited = 0; *photo_->session.savesInFlight > 0 && waited < 3000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Blocks still queued for the main queue may name the job's session.
  if (photo_) dispatch::main().async([job = std::move(photo_)] {});
}

// Without a mediumOpened callback the medium counts as open.
ExportDestination ExportScreen::exportOptionClicked(const std::string& optionName) {
  if (s_.mediumOpened && !s_.mediumOpened()) return ExportDestination::None;
  return orvane::exportOptionClicked(s_.state, *this, optionName);
}

bool ExportScreen::exportInProgress() const { return video_.running() || (photo_ && photo_->busy()); }

bool ExportScreen::originalAssetKnown() const { return s_.originalAssetKnown && s_.originalAssetKnown(); }

// busyChanged hears only real changes, however often this is called. The waiters are moved out of
// idle_ before they run, so one that calls whenIdle() again does not alter the list being walked.
void ExportScreen::exportStateChanged() {
  const bool busy = exportInProgress();
  if (busy != busy_) {
    busy_ = busy;
    if (s_.busyChanged) s_.busyChanged(busy);
  }
  if (!busy)
    for (auto& idle : std::exchange(idle_, {})) idle();
}

void ExportScreen::whenIdle(std::function<void()> idle) {
  if (!exportInProgress()) return idle();
  idle_.push_back(std::move(idle));
}

// Replaces the former job, which lives on in any block still holding it. The saved callback posts
// its report, so the busy state is read in a later turn of the main queue.
PhotoExportSession& ExportScreen::startPhotoJob() {
  const QPointer<ExportScreen> self(this);
  photo_ = std::make_shared<PhotoJob>(*this, [self](bool, const std::string&) {
    dispatch::main().async([self] {
      if (self) self->exportStateChanged();
    });
  });
  return photo_->session;
}

// The report after the flow suits both results: a flow that began its animation is found busy, and
// one that did not get that far is not. The share methods below do the same.
void ExportScreen::cameraRollButtonLogic() {
  orvane::cameraRollButtonLogic(startPhotoJob());
  exportStateChanged();
}

void ExportScreen::shareOnInstagram() {
  orvane::shareOnInstagram(startPhotoJob());
  exportStateChanged();
}

void ExportScreen::shareOnFacebook() {
  orvane::shareOnFacebook(startPhotoJob(), *share_);
  exportStateChanged();
}

void ExportScreen::shareOnTwitter() {
  orvane::shareOnTwitter(startPhotoJob(), *share_);
  exportStateChanged();
}

void ExportScreen::shareOnOther() {
  orvane::shareOnOther(startPhotoJob(), *share_);
  exportStateChanged();
}

// A false result ends here with no report. Otherwise the waiter makes the second report, once the
// video flow is idle.
void ExportScreen::VideoExportLogic(int mode) {
  if (!video_.VideoExportLogic(mode, s_.state, s_.library(), s_.pickerAsset(), s_.filmDisplayName())) return;
  const QPointer<ExportScreen> self(this);
  video_.whenIdle([self] {
    if (self) self->exportStateChanged();
  });
  exportStateChanged();
}

void ExportScreen::showAlert(const std::string& title, const std::string& message, const std::string& button) {
  s_.editor.showAlert(title, message, button);
}

// While optionsView_ is set the same view is used again, even if it is sliding out.
void ExportScreen::setExportOptionsView() {
  if (!optionsView_) {
    optionsView_ = new ExportOptionsView(panel_, s_.mainView);
    connect(optionsView_, &ExportOptionsView::closed, this, &ExportScreen::destroyExportOptionsView);
  }
  optionsView_->slideIn();
}

// Connected to the view's own closed signal, so the deletion has to wait for the event loop; the
// cleared pointer lets the next opening build a new view.
void ExportScreen::destroyExportOptionsView() {
  if (optionsView_) optionsView_->deleteLater();
  optionsView_ = nullptr;
}

void ExportScreen::TimeStampSwitchChanged(bool on) {
  if (s_.timestampSwitchChanged) s_.timestampSwitchChanged(on);
}

// While the question is open, a further call gets false and its `quit` is dropped. The box opens
// without blocking, so the export goes on behind it; if it has ended by the time Quit is pressed,
// whenIdle() runs `quit` at once.
bool ExportScreen::mayQuit(std::function<void()> quit) {
  if (!exportInProgress()) return true;
  if (quitQuestion_) return false;
  auto* box = new QMessageBox(QMessageBox::NoIcon, "", "An export is still running.", QMessageBox::NoButton, s_.mainView);
  box->setObjectName("quitDuringExportQuestion");
  box->setInformativeText(
      "Quit once it has stopped? A video being rendered is cancelled and leaves no file behind; a photo being "
      "saved is finished first.");
  box->setAttribute(Qt::WA_DeleteOnClose);
  QAbstractButton* keep = box->addButton("Keep Exporting", QMessageBox::RejectRole);
  QAbstractButton* leave = box->addButton("Quit", QMessageBox::AcceptRole);
  box->setEscapeButton(keep);
  box->setDefaultButton(static_cast<QPushButton*>(keep));
  connect(box, &QMessageBox::buttonClicked, this, [this, leave, quit](QAbstractButton* clicked) {
    if (clicked != leave) return;
    video_.cancel();
    whenIdle(quit);
  });
  quitQuestion_ = box;
  box->open();
  return false;
}

void ExportScreen::setUpVideoProgressExportView() {
  if (progress_) progress_->deleteLater();
  progress_ = new VideoExportProgressView(s_.mainView);
  progress_->InitClock(s_.viewportSize ? s_.viewportSize() : s_.mainView->size());
  progress_->SetAlpha(0);
  progress_->show();
  progress_->raise();
  progress_->setFocus();
  progress_->AnimateClock();
  connect(progress_, &VideoExportProgressView::cancelRequested, this, [this] { video_.cancel(); });
  progress_->fade(true, {});
  share_->setTaskbarProgress(0, true);
}

void ExportScreen::UpdateProgress(double progress) {
  if (progress_) progress_->UpdateProgress(progress);
  share_->setTaskbarProgress(progress, true);
}

// progress_ is emptied before the fade, so late progress or a new export does not touch the fading
// overlay. `removed` runs after the fade, or at once when there is no overlay.
void ExportScreen::destroyVideoProgressExportView(std::function<void()> removed) {
  share_->setTaskbarProgress(0, false);
  QPointer<VideoExportProgressView> overlay = progress_;
  progress_ = nullptr;
  if (!overlay) {
    if (removed) removed();
    return;
  }
  overlay->fade(false, [overlay, removed] {
    if (overlay) overlay->deleteLater();
    if (removed) removed();
  });
}

float ExportScreen::GetFrameRate() { return s_.previewRate ? s_.previewRate() : 0; }
void ExportScreen::PauseVideo() {
  if (s_.pausePreview) s_.pausePreview();
}
void ExportScreen::PlayVideo() {
  if (s_.playPreview) s_.playPreview();
}

}  // namespace orvane::ui
