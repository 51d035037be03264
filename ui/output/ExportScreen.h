#pragma once
// The export side of the editor screen: the export strip in the share panel, the
// destinations it starts (the photo save and shares, the video export), the Export
// Options panel, the video export's overlay with its progress and cancel, the alerts at
// the end, and the desktop's share services. At most one export runs; while one does,
// the editor stays open and quitting asks first.
//
// A photo export renders and writes its file on the session's render queue, one job in
// turn with the previews, so the window never waits for it.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalog/QELExportOption.h"
#include "output/ExportDestinations.h"
#include "output/ExportHooks.h"
#include "output/ExportOptionsPanel.h"
#include "output/PhotoExport.h"
#include "output/VideoExportFlow.h"
#include "platform/prefs/PreferencesStore.h"
#include "ui/output/DesktopShare.h"
#include "ui/output/ExportOptionsView.h"
#include "ui/output/ExportStripView.h"
#include "ui/output/VideoExportProgressView.h"

#include <QMessageBox>
class QWidget;

namespace orvane::ui {


// What the export side works with, from the editor.
struct ExportScreenServices {
  PipelineStateManager& state;
  prefs::PreferencesStore& store;
  ExportHooks& editor;  // the editor's animations and alerts
  // The editor's main view, which the panel and the overlay cover, and the share
  // panel's place for the export strip.
  QWidget* mainView = nullptr;
  QWidget* stripHost = nullptr;
  // The session's library, the asset it opened and the chosen film's display name, read
  // when an export starts.
  std::function<std::shared_ptr<photos::Library>()> library{};
  std::function<std::optional<photos::Asset>()> pickerAsset{};
  std::function<std::string()> filmDisplayName{};
  std::function<bool()> originalAssetKnown{};
  // Whether the medium is open: nothing is exported from an editor that could not open it.
  std::function<bool()> mediumOpened{};
  // The editor's date-stamp switch handler.
  std::function<void(bool on)> timestampSwitchChanged{};
  // The video preview (nothing for a photo).
  std::function<float()> previewRate{};
  std::function<void()> pausePreview{}, playPreview{};
  // The viewport's size, where the overlay centres its clock.
  std::function<QSize()> viewportSize{};
  // Whether the editor is exporting changed (the screen stays open while it is).
  std::function<void(bool busy)> busyChanged{};
  DesktopCalls desktop{};
};

class ExportScreen : public QObject,
                     public ExportDestinationsDelegate,
                     public ExportOptionsDelegate,
                     public VideoExportScreen {
  Q_OBJECT
 public:
  explicit ExportScreen(ExportScreenServices services, QObject* parent = nullptr);
  ~ExportScreen() override;

  // The strip's delegate: a button released with this option name.
  ExportDestination exportOptionClicked(const std::string& optionName);
  // The export catalogue the strip is built from (empty when it cannot be read).
  const QELExportOptionContainer& exportCatalogue() const { return catalogue_; }

  // Quitting: true when nothing is exporting. Otherwise asks whether to quit; on yes the
  // export is stopped (a video) or finished (a photo being saved) and `quit` runs.
  bool mayQuit(std::function<void()> quit);
  // Runs once no export is running.
  void whenIdle(std::function<void()> idle);

  QELExportOptionsScrollView* exportStrip() const { return strip_; }
  ExportOptionsPanel& optionsPanel() { return panel_; }
  ExportOptionsView* exportOptionsView() const { return optionsView_; }
  VideoExportProgressView* progressView() const { return progress_; }
  VideoExportFlow& videoFlow() { return video_; }
  DesktopShare& desktopShare() { return *share_; }
  QMessageBox* quitQuestion() const { return quitQuestion_; }

  // ExportDestinationsDelegate
  bool exportInProgress() const override;
  bool originalAssetKnown() const override;
  void setExportOptionsView() override;
  void destroyExportOptionsView();
  void VideoExportLogic(int mode) override;
  void cameraRollButtonLogic() override;
  void shareOnInstagram() override;
  void shareOnFacebook() override;
  void shareOnTwitter() override;
  void shareOnOther() override;
  void showAlert(const std::string& title, const std::string& message, const std::string& button) override;

  // ExportOptionsDelegate
  void TimeStampSwitchChanged(bool on) override;

  // VideoExportScreen
  void setUpVideoProgressExportView() override;
  void UpdateProgress(double progress) override;
  void destroyVideoProgressExportView(std::function<void()> removed) override;
  float GetFrameRate() override;
  void PauseVideo() override;
  void PlayVideo() override;

 private:
  class PhotoJob;
  // A photo flow: its session, with hooks that run its work on the render queue.
  PhotoExportSession& startPhotoJob();
  // An export started or ended: the busy report, and the waiters once nothing runs.
  void exportStateChanged();

  ExportScreenServices s_;
  QELExportOptionContainer catalogue_;
  std::unique_ptr<DesktopShare> share_;
  ExportOptionsPanel panel_;
  VideoExportFlow video_;
  std::shared_ptr<PhotoJob> photo_;
  QELExportOptionsScrollView* strip_ = nullptr;
  QPointer<ExportOptionsView> optionsView_;
  QPointer<VideoExportProgressView> progress_;
  QPointer<QMessageBox> quitQuestion_;
  std::vector<std::function<void()>> idle_;
  bool busy_ = false;
};

}  // namespace orvane::ui
