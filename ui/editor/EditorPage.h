#pragma once
// The editor screen, in both layouts: it opens its medium through an EditorSession, draws
// the renders, compares with the unedited picture, switches the four bottom panels with
// the discard guard, answers every alert of the screen, plays the save sequence and
// closes with the look kept for the next session. The window's width picks the layout
// (compact: phone, regular: tablet) and a resize switches it live.
//
// The strips, crop, zoom and export panel of other screens plug in through what the page
// exposes: the session as their LookTarget and FilmStripLink, setCropTool() (the crop
// panel covers the page and plugs in there), the page as
// their ExportHooks, the panels to fill, and the slider entry points, whose values are
// coalesced to one per drawn frame.
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalog/EditDocument.h"
#include "catalog/EditManager.h"
#include "catalog/PresetManager.h"
#include "editor/EditorPanels.h"
#include "editor/EditorSession.h"
#include "editor/InputCoalescer.h"
#include "output/ExportHooks.h"
#include "output/PhotoExport.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/dispatch/NotificationCenter.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/prefs/PreferencesStore.h"
#include "shell/WindowLayout.h"
#include "ui/editor/PlayerView.h"
#include "ui/output/DesktopShare.h"

class QAbstractButton;
class QLabel;

class QStackedWidget;
class QTimer;
class QBoxLayout;

namespace orvane::ui {

class EditNameFlash;
class EditsPanel;
class ExportScreen;
class EditorStrips;
class CropRotatePanel;
class PressableButton;
class RenderView;
class ViewportZoomController;
class SaveChoreography;

// What the editor works with.
struct EditorServices {
  prefs::PreferencesStore& store;
  EditManager& editManager;  // the hand-off fields and the applied and previewed edit
  PipelineStateManager& pipelineState;
  PresetManager& presets;
  std::filesystem::path libraryRoot;
  std::filesystem::path container;  // the hand-off's shared container
  // The desktop's URL handler (the store page, the support mail); tests record instead.
  std::function<void(const std::string& url)> openUrl;
  // The reachability check the library alert and the shares depend on.
  std::function<bool()> networkWorking;
  // Where every change of the edit list is reported for synchronisation; without one the
  // list is kept on this computer only.
  EditSyncReporter* editSync = nullptr;
  // The desktop's share services (the browser, the file manager, the applications that
  // open a file); empty takes the system's. Tests record instead.
  std::optional<DesktopCalls> desktop{};
};

class EditorPage : public QWidget,
                   public EditorSession::Listener,
                   public ExportHooks,
                   public PlayerViewDelegate {
  Q_OBJECT
 public:
  // `pickerAsset`: the library asset chosen in the picker; empty opens the pending hand-off.
  EditorPage(EditorServices services, std::optional<photos::Asset> pickerAsset, QWidget* parent = nullptr);
  ~EditorPage() override;

  EditorSession& session() { return *session_; }
  bool opened() const { return opened_; }
  // The message shown in place of the picture when the medium could not be opened.
  QString failureMessage() const;
  LayoutKind layoutKind() const { return layout_; }

  // What other screens plug in.
  LookTarget& lookTarget() { return *session_; }
  FilmStripLink& filmStrip() { return *session_; }
  void setCropTool(std::shared_ptr<CropToolLink> crop) { session_->setCropTool(std::move(crop)); }
  // The crop panel (opened with the full-size picture); the crop button shows once one is set.
  void setCropPresenter(std::function<void(const img::Bitmap& unprocessedImageLarge)> present);
  QWidget* panel(EditorPanel panel) const;
  // The film and tool strips of the Films and Adjustments panels.
  EditorStrips* strips() const { return strips_; }
  QWidget* exportStrip() const { return exportStrip_; }
  // The saved-look controls: at alpha exactly 1 an edit is being previewed.
  void setEditConfirmationAlpha(double alpha);
  double editConfirmationAlpha() const { return editConfirmationAlpha_; }
  // The "MY EDITS" panel (none when nothing could be opened).
  EditsPanel* editsPanel() const { return editsPanel_; }
  // A film or tool changed by hand: the edit strip's selection is dropped.
  void DiscardEditNoProcessing();
  // A crop result was just applied: the next drawn frame posts the crop notification.
  void setCropRedrawPending() { cropRedrawPending_ = true; }
  // The export side: the strip, the destinations, the options panel and the video export.
  ExportScreen* exportScreen() const { return exportScreen_; }
  // Quitting: true when nothing is exporting; otherwise asks and, on yes, runs `quit`
  // once the export has stopped.
  bool mayQuit(std::function<void()> quit);
  CropRotatePanel* cropPanel() const { return cropPanel_; }
  // Zoom and pan of the preview; resetZoom() goes back to the whole photo at once.
  ViewportZoomController* zoomController() const { return zoom_; }
  void resetZoom();
  RenderView* zoomView() const { return mtkImageViewPinchZoom_; }
  // The export session of a photo save started from this screen.
  PhotoExportSession photoExportSession(std::function<void(bool, const std::string&)> saved);

  // Sliders (value changed, touch up): positions are coalesced to one per drawn frame.
  void toolValueChanged(const std::string& toolName, int position, bool second = false);
  void toolTouchUp(const std::string& toolName, int position, bool second = false);
  // A film, look or crop changed: one render.
  void TriggerImageProcessing() override;

  // Compare with the unedited picture (the compare button, or the backslash key held).
  void compareBtnDown();
  void compareBtnUp();
  bool isComparing() const { return comparing_; }

  // Tabs and closing.
  void filmsButtonClick();
  void adjustmentsButtonClick();
  void myEditsButtonClick();
  void shareButtonClick();
  void closeButtonClick();
  EditorPanel currentPanel() const { return layoutState_.shown; }
  const PanelLayout& panelState() const { return layoutState_; }
  void navigateToStartScreen(bool clearHandOff);

  // Alerts: every answer goes through one dispatch on the state's feedbackMode.
  void alertViewClickedButtonAtIndex(int index);
  QMessageBox* currentAlert() const { return alert_; }
  void processFeedback();
  void didReceiveMemoryWarning();

  // Life cycle.
  void StopBeforeEnteringBackground();
  void ResumeAfterEnteringForeground();

  // Videos.
  PlayerView* playerView() const { return playerView_; }
  QAbstractButton* playPauseButton() const;
  bool videoPausedBeforeBackground() const { return videoPausedBeforeBackground_; }

  RenderView* renderView() const { return mtkImageView_; }
  RenderView* stillView() const { return imageView_; }
  SaveChoreography* saveChoreography() const { return choreography_; }

  // EditorSession::Listener
  void filmSelected(const FilmChoice& film, std::int32_t category, bool showFilterName) override;
  void toolStripChanged() override;

  // PlayerViewDelegate
  void playerViewTracksLoaded() override;
  void playerViewFailed(const std::string& reason) override;

  // ExportHooks
  void playExportStartAnimation(std::function<void()> then) override;
  void HideClockIndicatorAndShowSavedTick(bool afterShare) override;
  void showNoInternetConnectionAlert() override;
  void showAlert(const std::string& title, const std::string& message, const std::string& button) override;
  // The system's save callback of a plain save.
  void imageSavedSuccessfully(bool error);

 signals:
  void closeRequested();
  void settingsRequested();
  // A render was drawn (or, for a request that draws nothing, finished).
  void frameShown(quint64 request);
  // The render of a just applied crop produced nothing.
  void cropRenderFailed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct SliderValue {
    std::string tool;
    int position = 0;
    bool second = false;
    bool released = false;
  };

  void buildUi();
  void buildExportScreen();
  void applyLayout(LayoutKind kind);
  void openMedium(std::optional<photos::Asset> pickerAsset);
  void captureMetadata(const photos::Asset& asset);
  void setUpPlayerView();
  void CleanUpEditorState();
  void restoreAfterSharing();
  void layoutPass();
  void resizeViewportToImageArea();
  void viewportResizeSettled();
  void deliverSlider(const SliderValue& value);
  void renderFinished(quint64 request);
  void renderFailed(quint64 request);
  void setUpZoom();
  void showAlertForMode(int mode);
  void navigate(NavigationButton button);
  void runNavigation(NavigationButton button);
  void showPanel(EditorPanel panel);
  void DiscardEdit();
  void setUpMyEdits();
  void dimTabs(bool dimmed);
  void setButtonsEnabled(bool enabled);
  void removeObservers();
  void checkMemory();
  void showFailure(const QString& message);
  std::string layoutSuffix() const;

  EditorServices s_;
  std::shared_ptr<photos::Library> library_;
  std::optional<photos::Asset> pickerAsset_;
  std::unique_ptr<EditorSession> session_;
  bool opened_ = false;
  bool hasAppeared_ = false;
  bool lastEditsPromptShown_ = false;
  bool comparing_ = false;
  bool zoomActive_ = false;
  bool videoPausedBeforeBackground_ = false;
  bool closing_ = false;
  bool memoryShort_ = false;
  bool cropRedrawPending_ = false;
  double editConfirmationAlpha_ = 0;
  std::optional<NavigationButton> pendingNavigationButton_;
  PanelLayout layoutState_;
  LayoutKind layout_ = LayoutKind::Phone;
  InputCoalescer<SliderValue> sliders_;

  std::vector<dispatch::NotificationCenter::Token> observers_;
  std::function<void(const img::Bitmap&)> cropPresenter_;

  // Widgets.
  QWidget* viewPort_ = nullptr;
  RenderView* mtkImageView_ = nullptr;
  RenderView* mtkImageViewPinchZoom_ = nullptr;
  ViewportZoomController* zoom_ = nullptr;
  CropRotatePanel* cropPanel_ = nullptr;
  QTimer* compareHold_ = nullptr;  // while zoomed, compare is a press of 0.3 s
  RenderView* imageView_ = nullptr;
  PlayerView* playerView_ = nullptr;
  bool handedOverVideoCopy_ = false;
  QLabel* failureLabel_ = nullptr;
  PressableButton* toolButton_ = nullptr;  // compare
  PressableButton* cropRotateButton_ = nullptr;
  PressableButton* qelCloseButton_ = nullptr;
  PressableButton* settingsButton_ = nullptr;
  PressableButton* playPauseVideo_ = nullptr;
  PressableButton* filmsButton_ = nullptr;
  PressableButton* adjustmentsButton_ = nullptr;
  PressableButton* myEditsButton_ = nullptr;
  PressableButton* shareButton_ = nullptr;
  QLabel* filmIndicatorButton_ = nullptr;
  QLabel* toolIndicatorButton_ = nullptr;
  QWidget* tabsView_ = nullptr;
  QStackedWidget* panels_ = nullptr;
  QWidget* exportStrip_ = nullptr;
  QBoxLayout* root_ = nullptr;
  SaveChoreography* choreography_ = nullptr;
  EditsPanel* editsPanel_ = nullptr;
  EditNameFlash* editNameLabel_ = nullptr;
  std::unique_ptr<EditSyncReporter> localEdits_;
  ExportScreen* exportScreen_ = nullptr;
  EditorStrips* strips_ = nullptr;
  QTimer* resizeDebounce_ = nullptr;
  QTimer* memoryTimer_ = nullptr;
  QPointer<QMessageBox> alert_;
};

}  // namespace orvane::ui
