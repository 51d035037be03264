#include "ui/editor/EditorPage.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "catalog/PresetConversionManager.h"
#include "catalog/UserDefaultsManager.h"
#include "editor/DateStampSwitch.h"
#include "editor/EditorAlerts.h"
#include "editor/FilmThumbnails.h"
#include "handoff/ResolveSharedMedia.h"
#include "handoff/SharedContainer.h"
#include "output/ExportMetadata.h"
#include "output/PhotoShareFlows.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/ViewportZoom.h"
#include "platform/device/MemoryPressure.h"
#include "platform/diag/CrashReport.h"
#include "platform/diag/Log.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Config.h"
#include "platform/image/io/ImageFile.h"
#include "platform/net/ReachabilityManager.h"
#include "ui/editor/EditNameFlash.h"
#include "ui/editor/EditsPanel.h"
#include "ui/editor/EditorStrips.h"
#include "ui/editor/RenderView.h"
#include "ui/editor/SaveChoreography.h"
#include "ui/editor/StripArtwork.h"
#include "ui/editor/CropRotatePanel.h"
#include "ui/editor/ViewportZoomController.h"
#include "ui/output/ExportScreen.h"
#include "ui/kit/PressableButton.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr const char* kPhotoSharingMessage = "PhotoSharingMessage";
// Each new resize restarts this wait, so a dragged window edge causes one render once it rests.
constexpr int kResizeDebounceMs = 120;
constexpr int kMemoryCheckMs = 5000;

// The order must match the EditorPanel values, because panel() and showPanel use the enum as the
// index into the stack.
const char* kPanelNames[] = {"FilmsStackSubview", "AdjustmentsSubView", "MyEditsStackSubview", "ShareStackSubview"};

// The bars' buttons: ink on the panel grey; the shown tab in the active colour over a
// line of it, as a selected strip button sits on it. `compact`: the phone layout's tabs,
// which share a narrow window.
void styleBarButton(QPushButton* button, bool compact) {
  const ThemeColours& c = themeColours();
  QFont font = qtFont("SourceSansPro-Regular", compact ? 13 : 14);
  font.setLetterSpacing(QFont::AbsoluteSpacing, compact ? 0.5 : 1);
  button->setFont(font);
  button->setStyleSheet(QString("QPushButton { border: none; border-bottom: 2px solid transparent; padding: 8px %1px 6px;"
                                " color: %2; background: transparent; }"
                                "QPushButton:focus { color: %3; }"
                                "QPushButton[selected=\"true\"] { color: %3; border-bottom-color: %3; }"
                                "QPushButton:disabled { color: %4; }")
                            .arg(compact ? 5 : 10)
                            .arg(cssColour(c.ink), cssColour(c.active), cssColour(c.faintInk)));
}

PressableButton* makeButton(QWidget* parent, const char* objectName, const QString& text, const QString& accessible) {
  auto* button = new PressableButton(parent);
  button->setObjectName(objectName);
  button->setText(text);
  button->setAccessibleName(accessible);
  button->setCursor(Qt::PointingHandCursor);
  styleBarButton(button, false);
  return button;
}

QLabel* makeDot(QWidget* parent, const char* objectName) {
  auto* dot = new QLabel(parent);
  dot->setObjectName(objectName);
  dot->setFixedSize(6, 6);
  dot->setStyleSheet(QString("QLabel { border-radius: 3px; background: %1; }"
                             "QLabel[selected=\"true\"] { background: %2; }")
                         .arg(cssColour(themeColours().faintInk), cssColour(themeColours().active)));
  return dot;
}

void setSelected(QWidget* widget, bool selected) {
  // An unset property also reads as false, so isValid is needed for the first call to store a
  // false value.
  if (widget->property("selected").toBool() == selected && widget->property("selected").isValid()) return;
  widget->setProperty("selected", selected);
  // Qt does not re-evaluate a style sheet when a dynamic property changes; unpolish and polish
  // make the new look appear.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace

EditorPage::EditorPage(EditorServices services, std::optional<photos::Asset> pickerAsset, QWidget* parent)
    : QWidget(parent),
      s_(std::move(services)),
      session_(std::make_unique<EditorSession>(s_.pipelineState, s_.presets, &s_.editManager)),
      sliders_([this](const SliderValue& value) { deliverSlider(value); }) {
  setObjectName("editorPage");
  setFocusPolicy(Qt::StrongFocus);
  if (!s_.openUrl) s_.openUrl = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
  if (!s_.networkWorking) s_.networkWorking = [] { return net::sharedReachabilityManager().isNetworkWorking(); };
  buildUi();
  setUpZoom();
  session_->setListener(this);
  session_->setFrameSink([this](EditorSession::Frame frame) {
    // On the render queue: the view keeps the picture; an empty one (a request that drew
    // nothing) only reports that the request is done. The zoom view's region goes to it.
    if (frame.zoom) return zoom_->presentZoomFrame(std::move(frame.pixels), frame.request);
    if (!frame.pixels.empty()) return mtkImageView_->present(std::move(frame.pixels), frame.request);
    QMetaObject::invokeMethod(this, [this, request = frame.request] { renderFailed(request); }, Qt::QueuedConnection);
  });
  connect(mtkImageView_, &RenderView::frameDrawn, this, &EditorPage::renderFinished);

  // Observers, then the session reset.
  auto& center = dispatch::NotificationCenter::defaultCenter();
  const QPointer<EditorPage> self(this);
  const auto onMain = [self](std::function<void(EditorPage&)> work) {
    return [self, work](const dispatch::Notification&) {
      QMetaObject::invokeMethod(qApp, [self, work] {
        if (self) work(*self);
      }, Qt::QueuedConnection);
    };
  };
  observers_.push_back(center.addObserver(kPhotoSharingMessage, onMain([](EditorPage& page) {
    // A new hand-off: the start-up routes it once this editor is gone.
    page.navigateToStartScreen(false);
  })));
  observers_.push_back(center.addObserver(kPinchZoomStarted, onMain([](EditorPage& page) {
    page.compareBtnUp();
    page.zoomActive_ = true;
  })));
  observers_.push_back(center.addObserver(kPinchZoomFinished, onMain([](EditorPage& page) { page.zoomActive_ = false; })));
  observers_.push_back(center.addObserver(kPinchZoomRedraw, onMain([](EditorPage& page) {
    if (page.opened_ && page.s_.pipelineState.isPinch2ZoomEnabled)
      page.session_->TriggerImageProcessing(EditorSession::RenderKind::ZoomRedraw);
  })));
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) ResumeAfterEnteringForeground();
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) StopBeforeEnteringBackground();
  });

  openMedium(std::move(pickerAsset));
  setUpMyEdits();
  zoom_->setEnabled(opened_ && !session_->isVideo());
  cropPanel_ = attachCropRotatePanel(*this);

  memoryTimer_ = new QTimer(this);
  memoryTimer_->setInterval(kMemoryCheckMs);
  connect(memoryTimer_, &QTimer::timeout, this, &EditorPage::checkMemory);
  memoryTimer_->start();
}

EditorPage::~EditorPage() {
  // A running export ends before the session whose state it renders.
  delete exportScreen_;
  removeObservers();
  // Queued renders draw into this page's views: they end first.
  session_.reset();
}

// ---------------------------------------------------------------------------------------
// Building and laying out.

void EditorPage::buildUi() {
  // Top bar.
  // The cross the crop panel closes with, in the bars' ink.
  qelCloseButton_ = makeButton(this, "qelCloseButton", QString(), "Close the editor");
  qelCloseButton_->setIcon(tintedArtworkIcon("Icon Cancel", 22, themeColours().ink, devicePixelRatioF()));
  qelCloseButton_->setIconSize({22, 22});
  settingsButton_ = makeButton(this, "settingsButton", "Settings", "Settings");
  cropRotateButton_ = makeButton(this, "CropRotateButton", "Crop", "Crop and rotate");
  toolButton_ = makeButton(this, "toolButton", "Compare", "Hold to compare with the original");
  playPauseVideo_ = makeButton(this, "playPauseVideo", QStringLiteral("\u25B6"), "Play or pause the video");
  cropRotateButton_->hide();
  playPauseVideo_->hide();
  auto* topBar = new QHBoxLayout;
  topBar->setContentsMargins(8, 4, 8, 4);
  topBar->addWidget(qelCloseButton_);
  topBar->addWidget(settingsButton_);
  topBar->addStretch();
  topBar->addWidget(playPauseVideo_);
  topBar->addWidget(cropRotateButton_);
  topBar->addWidget(toolButton_);

  // The viewport: the render view, the still view used by compare, the failure message.
  viewPort_ = new QWidget(this);
  viewPort_->setObjectName("viewPort");
  viewPort_->setMinimumSize(120, 120);
  viewPort_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  viewPort_->installEventFilter(this);
  mtkImageView_ = new RenderView(viewPort_);
  mtkImageView_->setObjectName("mtkImageView");
  imageView_ = new RenderView(viewPort_);
  imageView_->setObjectName("imageView");
  imageView_->hide();
  failureLabel_ = new QLabel(viewPort_);
  failureLabel_->setObjectName("editorFailure");
  failureLabel_->setWordWrap(true);
  failureLabel_->setAlignment(Qt::AlignCenter);
  failureLabel_->setStyleSheet(QString("color: %1; padding: 24px;").arg(cssColour(themeColours().panel)));
  failureLabel_->hide();
  auto* stack = new QStackedLayout(viewPort_);
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->addWidget(failureLabel_);
  stack->addWidget(imageView_);
  stack->addWidget(mtkImageView_);
  // The zoom render view: the full-resolution region, over the main view once drawn.
  mtkImageViewPinchZoom_ = new RenderView(viewPort_);
  mtkImageViewPinchZoom_->setObjectName("mtkImageViewPinchZoom");
  mtkImageViewPinchZoom_->hide();
  stack->addWidget(mtkImageViewPinchZoom_);

  // The panels behind the tabs.
  panels_ = new QStackedWidget(this);
  panels_->setObjectName("bottomPanels");
  panels_->setMinimumHeight(120);
  for (const char* name : kPanelNames) {
    auto* p = new QWidget;
    p->setObjectName(name);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    panels_->addWidget(p);
  }
  exportStrip_ = new QWidget(panel(EditorPanel::Share));
  exportStrip_->setObjectName("exportStrip");
  panel(EditorPanel::Share)->layout()->addWidget(exportStrip_);
  choreography_ = new SaveChoreography(panel(EditorPanel::Share), exportStrip_,
                                       [this](bool enabled) { setButtonsEnabled(enabled); }, this);
  buildExportScreen();
  strips_ = new EditorStrips(*this, s_.store, viewPort_);
  // A film or tool changed by hand is no longer the edit the strip shows as applied.
  connect(strips_, &EditorStrips::lookChanged, this, &EditorPage::DiscardEditNoProcessing);

  // Tabs with their indicator dots.
  tabsView_ = new QWidget(this);
  tabsView_->setObjectName("tabsView");
  tabsView_->setAttribute(Qt::WA_StyledBackground);
  filmsButton_ = makeButton(tabsView_, "filmsButton", "FILMS", "Films");
  adjustmentsButton_ = makeButton(tabsView_, "adjustmentsButton", "ADJUSTMENTS", "Adjustments");
  myEditsButton_ = makeButton(tabsView_, "myEditsButton", "MY EDITS", "My edits");
  shareButton_ = makeButton(tabsView_, "shareButton", "SHARE", "Share and export");
  // The phone layout's narrow tabs until the window's width says otherwise, so that a
  // narrow window is never held wider than it is.
  for (QPushButton* tab : {filmsButton_, adjustmentsButton_, myEditsButton_, shareButton_}) styleBarButton(tab, true);
  filmIndicatorButton_ = makeDot(tabsView_, "filmIndicatorButton");
  toolIndicatorButton_ = makeDot(tabsView_, "toolIndicatorButton");
  auto* tabs = new QHBoxLayout(tabsView_);
  tabs->setContentsMargins(8, 0, 8, 0);
  tabs->addStretch();
  tabs->addWidget(filmIndicatorButton_);
  tabs->addWidget(filmsButton_);
  tabs->addWidget(toolIndicatorButton_);
  tabs->addWidget(adjustmentsButton_);
  tabs->addWidget(myEditsButton_);
  tabs->addWidget(shareButton_);
  tabs->addStretch();
  connect(strips_, &EditorStrips::toolIndicatorChanged, toolIndicatorButton_, &QWidget::setVisible);

  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  root_->addLayout(topBar);
  root_->addWidget(viewPort_, 1);
  root_->addWidget(panels_);
  root_->addWidget(tabsView_);

  // Buttons.
  connect(filmsButton_, &QPushButton::clicked, this, &EditorPage::filmsButtonClick);
  connect(adjustmentsButton_, &QPushButton::clicked, this, &EditorPage::adjustmentsButtonClick);
  connect(myEditsButton_, &QPushButton::clicked, this, &EditorPage::myEditsButtonClick);
  connect(shareButton_, &QPushButton::clicked, this, &EditorPage::shareButtonClick);
  connect(qelCloseButton_, &QPushButton::clicked, this, &EditorPage::closeButtonClick);
  connect(settingsButton_, &QPushButton::clicked, this, &EditorPage::settingsRequested);
  // While zoomed, compare waits for a press of 0.3 s (a click is not a compare).
  compareHold_ = new QTimer(this);
  compareHold_->setSingleShot(true);
  compareHold_->setInterval(300);
  connect(compareHold_, &QTimer::timeout, this, &EditorPage::compareBtnDown);
  connect(toolButton_, &QPushButton::pressed, this, [this] { zoomActive_ ? compareHold_->start() : compareBtnDown(); });
  connect(toolButton_, &PressableButton::mouseButtonUp, this, [this] {
    compareHold_->stop();
    compareBtnUp();
  });
  connect(cropRotateButton_, &QPushButton::clicked, this, [this] {
    if (cropPresenter_) cropPresenter_(s_.pipelineState.unprocessedImageLarge);
  });

  resizeDebounce_ = new QTimer(this);
  resizeDebounce_->setSingleShot(true);
  resizeDebounce_->setInterval(kResizeDebounceMs);
  connect(resizeDebounce_, &QTimer::timeout, this, &EditorPage::viewportResizeSettled);
  showPanel(EditorPanel::Films);
}

void EditorPage::applyLayout(LayoutKind kind) {
  layout_ = kind;
  // Compact width: the panels stack under the tabs; regular width: the tabs close the
  // screen under the panel, as on a tablet.
  const int panelIndex = root_->indexOf(panels_);
  const int tabsIndex = root_->indexOf(tabsView_);
  const bool tabsFirst = kind == LayoutKind::Phone;
  if ((tabsIndex < panelIndex) != tabsFirst) {
    root_->removeWidget(panels_);
    root_->removeWidget(tabsView_);
    root_->addWidget(tabsFirst ? tabsView_ : panels_);
    root_->addWidget(tabsFirst ? panels_ : tabsView_);
  }
  panels_->setMinimumHeight(kind == LayoutKind::Phone ? 110 : 140);
  const bool compact = kind == LayoutKind::Phone;
  for (QPushButton* tab : {filmsButton_, adjustmentsButton_, myEditsButton_, shareButton_}) styleBarButton(tab, compact);
  tabsView_->layout()->setSpacing(compact ? 2 : 6);
  tabsView_->layout()->setContentsMargins(compact ? 2 : 8, 0, compact ? 2 : 8, 0);
  // A hairline parts the tabs from the panel they switch.
  tabsView_->setStyleSheet(QString("#tabsView { border-%1: 1px solid %2; }")
                               .arg(tabsFirst ? "bottom" : "top", cssColour(themeColours().hairline)));
  if (editsPanel_) editsPanel_->setLayoutKind(kind);
  strips_->setLayout(kind);
}

QWidget* EditorPage::panel(EditorPanel which) const { return panels_->widget(int(which)); }

void EditorPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themeColours().panel); }

std::string EditorPage::layoutSuffix() const { return layout_ == LayoutKind::Tablet ? "iPad" : "iPhone"; }

// ---------------------------------------------------------------------------------------
// Opening.

void EditorPage::CleanUpEditorState() {
  // The reset clears what the last session left in the shared state and must run before the new
  // medium is opened. layout_ has to be set already, because the time stamp image is dropped for
  // the tablet only.
  s_.pipelineState.resetForSession();
  imageView_->clear();
  if (playerView_) {
    playerView_->StopPlaybackAndReset();
    playerView_->deleteLater();
    // deleteLater destroys the player later, so the pointer is cleared now to keep other methods
    // from using it.
    playerView_ = nullptr;
  }
  s_.editManager.previewEdit.reset();
  lastEditsPromptShown_ = false;
  if (layout_ == LayoutKind::Tablet) s_.pipelineState.timeStampImage = {};
}

void EditorPage::restoreAfterSharing() {
  PipelineStateManager& state = s_.pipelineState;
  // The flag is cleared on first use, so the look from before sharing is brought back once, not at
  // each opening.
  if (!foundation::systemVersionAtLeast("17.0") || !state.prepareEditorAfterSharing) return;
  state.prepareEditorAfterSharing = false;
  if (s_.presets.prePhotoSharingPreset) s_.presets.activePreset = *s_.presets.prePhotoSharingPreset;
  lastEditsPromptShown_ = false;
  PresetConversionManager converter;
  // The conversion works on a copy, which is stored only if the preset was a raw one. A missing
  // tool container is passed as null.
  QELPreset look = s_.presets.activePreset;
  if (converter.IsRawPreset(look)) {
    converter.ConvertPresetFromRawToNonRaw(look, state.qelToolContainer ? &*state.qelToolContainer : nullptr,
                                           s_.presets.preWarmthRawDefault, s_.presets.preTintRawDefault);
    s_.presets.activePreset = look;
  }
}

void EditorPage::openMedium(std::optional<photos::Asset> pickerAsset) {
  layout_ = layoutForWidth(window() ? window()->width() : width());
  CleanUpEditorState();
  restoreAfterSharing();

  std::string error;
  library_ = photos::Library::open(s_.libraryRoot, &error);
  if (!library_) diag::log("The editor works without the photo library: " + error);
  EditorSource source;
  source.library = library_;
  EditManager& handOff = s_.editManager;
  const bool handOffPending = handOff.extensionFilename.has_value() && !pickerAsset;
  if (handOffPending) {
    if (library_) pickerAsset = HelperManager::ResolvePHAssetForSharedMedia(*library_, handOff);
    handOff.wasPHAssetFoundForExtension = pickerAsset.has_value();
    source.video = handOff.isVideo == "yes";
  } else {
    // Opened from the picker: the original is the library's.
    handOff.wasPHAssetFoundForExtension = pickerAsset.has_value();
  }
  pickerAsset_ = pickerAsset;
  if (pickerAsset && library_) {
    source.asset = pickerAsset;
  } else if (handOffPending) {
    // The handed-over copy: a photo empties the container once decoded, a video once the
    // player has loaded its tracks.
    source.handedOver = true;
    source.file = sharedFileOf(handOff, s_.container).value_or(std::filesystem::path());
    if (!source.video) source.consumed = [container = s_.container] { DeleteSharedAppExtensionData(container); };
  } else if (pickerAsset) {
    return showFailure("The photo library cannot be opened: " + QString::fromStdString(error));
  } else {
    return showFailure("There is nothing to edit: no photo or video was handed over.");
  }

  OpeningOptions options;
  options.dateStamp = UserDefaultsManager::GetDateStampState(s_.store);
  options.store = &s_.store;
  options.screen = device::mainScreen();
  opened_ = session_->open(source, options);
  const bool video = session_->isVideo();
  cropRotateButton_->setVisible(!video && cropPresenter_ != nullptr);
  playPauseVideo_->setVisible(video);
  if (!opened_) {
    const QString what = video ? "video" : "photo";
    const QString reason = QString::fromStdString(session_->error());
    if (session_->failure() == OpenFailure::LibraryData) {
      // The library rules: the alert only without a working network; answering it closes
      // the editor. The message says what happened either way.
      if (!s_.networkWorking()) showAlertForMode(4);
      return showFailure("This " + what + " cannot be read from the photo library: " + reason);
    }
    if (session_->failure() == OpenFailure::MissingFile)
      return showFailure("This " + what + " cannot be found: " + reason);
    return showFailure("This " + what + " cannot be opened: " + reason);
  }
  if (!video && source.asset && library_) captureMetadata(*source.asset);
  if (video) {
    handedOverVideoCopy_ = source.handedOver;
    setUpPlayerView();
    playerView_->setupVideoForAsset(s_.pipelineState.avAsset);
  }
  strips_->sessionOpened();
}

void EditorPage::setUpPlayerView() {
  playerView_ = new PlayerView(this, s_.pipelineState, viewPort_);
  playerView_->setObjectName("playerView");
  // A video stands on the ground a photo stands on.
  QPalette ground = playerView_->palette();
  ground.setColor(QPalette::Window, RenderView::clearColour());
  playerView_->setPalette(ground);
  auto* stack = static_cast<QStackedLayout*>(viewPort_->layout());
  stack->addWidget(playerView_);
  stack->setCurrentWidget(playerView_);
  playerView_->raise();
  mtkImageView_->hide();
  // The button is the player's label, and a click on it plays or pauses.
  playerView_->setTimerLabel(playPauseVideo_);
}

QAbstractButton* EditorPage::playPauseButton() const { return playPauseVideo_; }

void EditorPage::setUpZoom() {
  // The render views let the pointer through to the viewport, which carries the gestures.
  for (QWidget* view : {static_cast<QWidget*>(mtkImageView_), static_cast<QWidget*>(imageView_),
                        static_cast<QWidget*>(mtkImageViewPinchZoom_)})
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
  zoom_ = new ViewportZoomController(viewPort_, mtkImageView_, mtkImageViewPinchZoom_, *session_, s_.pipelineState);
  // The zoom's scale and region are measured in the working copy fitted to the viewport:
  // a zoom begun while a resize waits for its debounce would measure against the old
  // size, stay off 100 % once the resize lands and draw a region other than the one seen.
  // The waiting resize is applied first.
  zoom_->setViewportSettler([this] {
    if (!resizeDebounce_->isActive()) return;
    resizeDebounce_->stop();
    viewportResizeSettled();
  });
  connect(zoom_, &ViewportZoomController::gestureStarted, this, &EditorPage::compareBtnUp);
  zoom_->reset();  // a session starts unzoomed
}

void EditorPage::resetZoom() {
  compareHold_->stop();
  zoom_->reset();
}

void EditorPage::playerViewTracksLoaded() {
  // The player has its own hold on the movie now: the handed-over copy can go.
  if (handedOverVideoCopy_) DeleteSharedAppExtensionData(s_.container);
}

void EditorPage::playerViewFailed(const std::string& reason) {
  showFailure("This video cannot be played: " + QString::fromStdString(reason));
  // The player lies over the other layers and would cover the message, so it is hidden.
  if (playerView_) playerView_->hide();
}

namespace {

// The metadata capture asks for a new render from the main queue after the page may be
// gone: it talks to the page through this, which lives until that request has run.
class MetadataHooks final : public ExportHooks {
 public:
  explicit MetadataHooks(EditorPage* page) : page_(page) {}
  // There is no clock to wait for here, so the next step runs at once.
  void playExportStartAnimation(std::function<void()> then) override { then(); }
  void HideClockIndicatorAndShowSavedTick(bool) override {}
  void TriggerImageProcessing() override {
    // The pointer turns null when the page is destroyed, and the late request then does nothing.
    if (page_) page_->TriggerImageProcessing();
  }
  void showNoInternetConnectionAlert() override {}
  void showAlert(const std::string&, const std::string&, const std::string&) override {}

 private:
  QPointer<EditorPage> page_;
};

}  // namespace

void EditorPage::captureMetadata(const photos::Asset& asset) {
  auto hooks = std::make_shared<MetadataHooks>(this);
  // The hooks are passed by reference, so the callback's shared pointer is what keeps them alive
  // during the capture. The caller has checked that library_ is set.
  HelperManager::ExtractMetadata(*library_, asset, s_.pipelineState, *hooks, [hooks] {
    // Queued behind the render request, so the hooks outlive it.
    dispatch::main().async([hooks] {});
  });
}

// The label starts at the bottom of the stack, so it is raised and the render view hidden to bring
// it into sight.
void EditorPage::showFailure(const QString& message) {
  failureLabel_->setText(message);
  failureLabel_->show();
  failureLabel_->raise();
  mtkImageView_->hide();
}

// isVisible is false while the page itself is not shown, so a failed opening is tested separately;
// its message can then be read before the page first appears.
QString EditorPage::failureMessage() const { return failureLabel_->isVisible() || !opened_ ? failureLabel_->text() : QString(); }

void EditorPage::setCropPresenter(std::function<void(const img::Bitmap&)> present) {
  cropPresenter_ = std::move(present);
  // The presenter may arrive after the medium was opened, so the condition used in openMedium is
  // applied again here.
  cropRotateButton_->setVisible(opened_ && !session_->isVideo() && cropPresenter_ != nullptr);
}

// ---------------------------------------------------------------------------------------
// Layout passes, the first render and the previous session's look.

void EditorPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const LayoutKind kind = layoutForWidth(window() ? window()->width() : width());
  // The property forces applyLayout on the first pass even if the kind is unchanged, because
  // buildUi has put the widgets in the tablet order.
  if (kind != layout_ || !root_->property("laidOut").toBool()) {
    applyLayout(kind);
    root_->setProperty("laidOut", true);
  }
  // Until the page has appeared, each resize does a full layout pass at once. Afterwards the event
  // filter and its delay take over.
  if (!hasAppeared_) return layoutPass();
}

bool EditorPage::eventFilter(QObject* watched, QEvent* event) {
  // The image area changes with the window and with the panel's height: once the screen
  // has appeared, the viewport follows it after the size has settled.
  if (watched == viewPort_ && event->type() == QEvent::Resize && hasAppeared_) {
    // The zoom's geometry belongs to the old size.
    if (s_.pipelineState.isPinch2ZoomEnabled) resetZoom();
    resizeDebounce_->start();
  }
  return QWidget::eventFilter(watched, event);
}

void EditorPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Showing the page again, after it was minimised for instance, must not repeat the first pass.
  if (hasAppeared_) return;
  layoutPass();
  hasAppeared_ = true;
}

void EditorPage::resizeViewportToImageArea() {
  // Only photos are rendered at the viewport's size through the session; the player handles a
  // video itself.
  if (!opened_ || session_->isVideo()) return;
  const QSize drawable = mtkImageView_->drawableSize();
  session_->resizeViewport(drawable.width(), drawable.height());
}

void EditorPage::viewportResizeSettled() {
  resizeViewportToImageArea();
  TriggerImageProcessing();
}

void EditorPage::layoutPass() {
  // Activating the layout applies pending geometry at once. Without it the viewport could still
  // have its old size when the render is sized from it.
  if (!opened_) return;
  // The layout has settled only when the viewport has a size of its own.
  if (auto* l = layout()) l->activate();
  resizeViewportToImageArea();
  TriggerImageProcessing();
  if (session_->shouldOfferLastEdits(lastEditsPromptShown_)) {
    // Several passes can run before the page appears; the flag keeps the question from being asked
    // again.
    lastEditsPromptShown_ = true;
    showAlertForMode(5);
  } else if (!PresetContainsNonDefaultValues(s_.presets.activePreset)) {
    // The active preset holds nothing beyond its defaults, so the film is only marked as active
    // without another render.
    session_->showActiveFilmWithoutRendering();
  }
}

// ---------------------------------------------------------------------------------------
// Renders.

void EditorPage::TriggerImageProcessing() {
  // Requests before a medium is open, or after opening failed, are dropped.
  if (!opened_) return;
  if (session_->isVideo()) {
    // A playing video picks the change up with its next frame; a paused one is redrawn.
    if (playerView_ && playerView_->rate() == 0) playerView_->refreshCurrentFrame();
    return;
  }
  session_->TriggerImageProcessing();
}

void EditorPage::toolValueChanged(const std::string& toolName, int position, bool second) {
  // The value is not applied here: sliders_ passes values to deliverSlider, and renderFinished
  // tells it when a frame is done. The last flag tells a drag from a release.
  sliders_.offer({toolName, position, second, false});
}

void EditorPage::toolTouchUp(const std::string& toolName, int position, bool second) {
  sliders_.finish({toolName, position, second, true});
}

void EditorPage::deliverSlider(const SliderValue& value) {
  std::string error;
  if (!opened_ || !session_->setSliderPosition(value.tool, value.position, value.second, &error)) {
    if (!error.empty()) diag::log("Slider value refused: " + error);
    QMetaObject::invokeMethod(this, [this] { sliders_.frameDrawn(); }, Qt::QueuedConnection);
    return;
  }
  if (session_->isVideo()) {
    // A paused video shows the change on its frame; the next value need not wait.
    TriggerImageProcessing();
    QMetaObject::invokeMethod(this, [this] { sliders_.frameDrawn(); }, Qt::QueuedConnection);
    return;
  }
  if (!value.released) {
    session_->TriggerImageProcessing(EditorSession::RenderKind::SliderDrag);
    return;
  }
  // The follow-up: the phone layout unlocks share and close, the tablet one clears the
  // still picture.
  const QPointer<EditorPage> self(this);
  session_->TriggerImageProcessing(EditorSession::RenderKind::SliderRelease, [self] {
    if (!self) return;
    if (self->layout_ == LayoutKind::Phone) {
      self->shareButton_->setEnabled(true);
      self->qelCloseButton_->setEnabled(true);
    } else if (!self->comparing_) {
      self->imageView_->clear();
    }
  });
}

void EditorPage::renderFailed(quint64 request) {
  // A crop whose first frame cannot be drawn is not shown: the crop panel hears of it.
  if (cropRedrawPending_) {
    cropRedrawPending_ = false;
    emit cropRenderFailed();
  }
  renderFinished(request);
}

void EditorPage::renderFinished(quint64 request) {
  // The flag is cleared before the notification is posted, so one redraw after a crop gives one
  // notification even if an observer causes another render.
  if (cropRedrawPending_) {
    cropRedrawPending_ = false;
    dispatch::NotificationCenter::defaultCenter().post(layout_ == LayoutKind::Tablet ? "CropRotateNotificationiPad"
                                                                                      : "CropRotateNotification");
  }
  // This frees the slider queue for the next value, so each render request has to end here, even
  // one without a picture.
  sliders_.frameDrawn();
  emit frameShown(request);
}

// ---------------------------------------------------------------------------------------
// Compare.

void EditorPage::compareBtnDown() {
  if (!opened_ || comparing_) return;
  comparing_ = true;
  if (session_->isVideo()) {
    s_.pipelineState.enableProcessingPipeline = false;
    if (playerView_) {
      playerView_->setShowsOriginal(true);
      if (playerView_->rate() == 0) playerView_->refreshCurrentFrame();
    }
    return;
  }
  // While zoomed, the unedited region as the zoom shows it.
  const img::Bitmap unedited = zoom_->beginCompare(*imageView_);
  if (unedited.empty()) return;
  imageView_->present(unedited);
  imageView_->show();
  mtkImageView_->hide();
}

void EditorPage::compareBtnUp() {
  if (!comparing_) return;
  comparing_ = false;
  if (session_->isVideo()) {
    s_.pipelineState.enableProcessingPipeline = true;
    if (playerView_) {
      playerView_->setShowsOriginal(false);
      if (playerView_->rate() == 0) playerView_->refreshCurrentFrame();
    }
    return;
  }
  // ProcessCompareTouchUp
  imageView_->hide();
  mtkImageView_->show();
  zoom_->endCompare(*imageView_);
}

void EditorPage::keyPressEvent(QKeyEvent* event) {
  if (opened_ && zoom_->handleKey(event)) return event->accept();
  if (event->key() == Qt::Key_Backslash) {
    if (!event->isAutoRepeat()) compareBtnDown();
    return event->accept();
  }
  QWidget::keyPressEvent(event);
}

void EditorPage::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backslash) {
    if (!event->isAutoRepeat()) compareBtnUp();
    return event->accept();
  }
  QWidget::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------
// Panels, the discard guard and closing.

void EditorPage::filmsButtonClick() { navigate(NavigationButton::Films); }
void EditorPage::adjustmentsButtonClick() { navigate(NavigationButton::Adjustments); }
void EditorPage::myEditsButtonClick() { navigate(NavigationButton::MyEdits); }
void EditorPage::shareButtonClick() { navigate(NavigationButton::Share); }
void EditorPage::closeButtonClick() { navigate(NavigationButton::Close); }

void EditorPage::setEditConfirmationAlpha(double alpha) { editConfirmationAlpha_ = alpha; }

void EditorPage::navigate(NavigationButton button) {
  // The target is remembered because the discard question is answered later. My Edits is not
  // recorded, so an earlier target stays in place.
  if (button != NavigationButton::MyEdits) pendingNavigationButton_ = button;
  // Suppose Share is clicked and the guard applies: Share is stored, alert 6 appears and the panel
  // stays. If the user agrees, the answer drops the edit and calls runNavigation for Share.
  if (needsDiscardGuard(button, editConfirmationAlpha_)) return showAlertForMode(6);
  runNavigation(button);
}

// Moves without asking, so it is for targets that passed the guard or whose question has been
// answered.
void EditorPage::runNavigation(NavigationButton button) {
  switch (button) {
    case NavigationButton::Films: return showPanel(EditorPanel::Films);
    case NavigationButton::Adjustments: return showPanel(EditorPanel::Adjustments);
    case NavigationButton::MyEdits: return showPanel(EditorPanel::MyEdits);
    case NavigationButton::Share: return showPanel(EditorPanel::Share);
    case NavigationButton::Close: return navigateToStartScreen(true);
  }
}

void EditorPage::showPanel(EditorPanel which) {
  const bool filmApplied = s_.pipelineState.currentLookupName.value_or(kDefaultLookupName) != kDefaultLookupName;
  layoutState_ = panelLayout(which, filmApplied, false);
  panels_->setCurrentIndex(int(which));
  setSelected(filmsButton_, which == EditorPanel::Films);
  setSelected(adjustmentsButton_, which == EditorPanel::Adjustments);
  setSelected(myEditsButton_, which == EditorPanel::MyEdits);
  setSelected(shareButton_, which == EditorPanel::Share);
  filmIndicatorButton_->setVisible(layoutState_.filmIndicatorVisible);
  setSelected(filmIndicatorButton_, layoutState_.filmIndicatorSelected);
  setSelected(toolIndicatorButton_, layoutState_.toolIndicatorSelected);
  if (layoutState_.tapHighlightedTool) strips_->TapHighlightedTool();
}

void EditorPage::DiscardEdit() {
  if (editsPanel_) return editsPanel_->actions().DiscardEdit();
  if (auto applied = s_.editManager.discardPreviewEdit()) session_->applyLook(*applied);
  editConfirmationAlpha_ = 0;
  TriggerImageProcessing();
}

// ---------------------------------------------------------------------------------------
// The "MY EDITS" panel.

namespace {

// Without a sync client the list stays on this computer, as a local identity keeps it.
class KeptLocally final : public EditSyncReporter {
 public:
  void SubmitEditSyncUnit(EditSyncAction, const std::vector<QELEdit>&) override {}
};

}  // namespace

void EditorPage::setUpMyEdits() {
  if (!opened_) return;
  if (!s_.editSync) localEdits_ = std::make_unique<KeptLocally>();
  EditSyncReporter& sync = s_.editSync ? *s_.editSync : *localEdits_;
  editNameLabel_ = new EditNameFlash(viewPort_);
  const QPointer<EditorPage> self(this);
  EditsPanelHooks hooks;
  hooks.askAboutEdit = [this](int mode) { showAlertForMode(mode); };
  hooks.showMessage = [this](const EditorAlert& alert) { showAlert(alert.title, alert.message, alert.cancel); };
  hooks.render = [this] { TriggerImageProcessing(); };
  hooks.confirmationAlpha = [this](double alpha) { setEditConfirmationAlpha(alpha); };
  hooks.previewing = [this](bool previewing) { dimTabs(previewing); };
  hooks.flashName = [this](const QString& name) { editNameLabel_->flash(name); };
  hooks.thumbnailPicture = [this]() -> ThumbnailPicture {
    PipelineStateManager& state = s_.pipelineState;
    if (state.isVideo) {
      if (!state.avAsset) return {};
      return {state.avAsset.get(), [movie = state.avAsset] { return FilmThumbnails::firstFrameUpright(*movie); }};
    }
    const img::Bitmap picture = state.unprocessedImage;
    if (picture.empty()) return {};
    return {picture.data(), [picture] { return picture; }};
  };
  editsPanel_ = new EditsPanel(*session_, s_.editManager, EditDocumentContext{s_.store, sync}, this, std::move(hooks),
                               panel(EditorPanel::MyEdits));
  panel(EditorPanel::MyEdits)->layout()->addWidget(editsPanel_);
  editsPanel_->setLayoutKind(layout_);
}

void EditorPage::dimTabs(bool dimmed) {
  // While an edit is tried the tabs take no clicks, and their disabled look dims them.
  tabsView_->setEnabled(!dimmed);
}

void EditorPage::DiscardEditNoProcessing() {
  if (editsPanel_) editsPanel_->actions().DiscardEditNoProcessing();
}

void EditorPage::navigateToStartScreen(bool clearHandOff) {
  if (closing_) return;
  closing_ = true;
  compareBtnUp();
  resetZoom();
  removeObservers();
  memoryTimer_->stop();
  if (playerView_) playerView_->StopPlaybackAndReset();
  emit closeRequested();
  // After the dismissal: the look is kept for the next session.
  if (opened_) session_->ConstructPreset();
  if (clearHandOff) {
    s_.editManager.clearHandOffFields();
    DeleteSharedAppExtensionData(s_.container);
  }
}

void EditorPage::removeObservers() {
  auto& center = dispatch::NotificationCenter::defaultCenter();
  for (const auto token : observers_) center.removeObserver(token);
  // Emptying the list makes a second call harmless, as happens when the destructor follows a
  // close.
  observers_.clear();
}

// ---------------------------------------------------------------------------------------
// Alerts.

void EditorPage::showAlertForMode(int mode) {
  // The mode is stored as the open question: alertViewClickedButtonAtIndex reads it back to know
  // what was answered.
  s_.pipelineState.feedbackMode = mode;
  const EditorAlert* alert = alertForMode(mode);
  if (!alert) return;
  const QPointer<EditorPage> self(this);
  // Shown from the event loop, as the alerts are dispatched asynchronously.
  QMetaObject::invokeMethod(this, [self, alert] {
    if (!self) return;
    // One alert of this kind is open at a time; a newer one replaces it.
    if (self->alert_) self->alert_->close();
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(alert->title),
                                QString::fromStdString(alert->message), QMessageBox::NoButton, self);
    box->setObjectName("editorAlert");
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Index 0 has the reject role, index 1 the accept role.
    QAbstractButton* cancel = box->addButton(QString::fromStdString(alert->cancel),
                                             alert->other.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    QAbstractButton* other =
        alert->other.empty() ? nullptr : box->addButton(QString::fromStdString(alert->other), QMessageBox::AcceptRole);
    // Escape counts as the cancel button, index 0.
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, self, [self, cancel, other](QAbstractButton* clicked) {
      if (!self) return;
      // Index 1 needs a second button that was the one clicked. An alert with a single button
      // gives 0.
      self->alertViewClickedButtonAtIndex(clicked == other && other ? 1 : 0);
    });
    self->alert_ = box;
    // open returns at once without a nested event loop, so the answer arrives later through
    // buttonClicked.
    box->open();
  }, Qt::QueuedConnection);
}

void EditorPage::alertViewClickedButtonAtIndex(int index) {
  PipelineStateManager& state = s_.pipelineState;
  switch (answerAlert(state.feedbackMode, index)) {
    case AlertAction::Nothing: return;
    case AlertAction::AskForFeedback: return showAlertForMode(2);
    case AlertAction::AskForRating: return showAlertForMode(1);
    case AlertAction::OpenStorePage:
      return s_.openUrl(foundation::configValue("store.page", "https://orvane.app"));
    case AlertAction::ComposeSupportMail: {
      QUrl mail("mailto:" + QString::fromStdString(foundation::configValue("support.email", "support@orvane.app")));
      QUrlQuery query;
      query.addQueryItem("subject", EditorAlerts::kFeedbackMailSubject);
      query.addQueryItem("body", "");
      mail.setQuery(query);
      return s_.openUrl(mail.toString(QUrl::FullyEncoded).toStdString());
    }
    case AlertAction::CloseEditor: return navigateToStartScreen(true);
    case AlertAction::UseLastEdits:
      session_->useLastEdits();
      return TriggerImageProcessing();
    case AlertAction::DiscardAndNavigate:
      DiscardEdit();
      if (pendingNavigationButton_) runNavigation(*pendingNavigationButton_);
      return;
    case AlertAction::KeepEditBeingDeleted: state.editBeingDeleted.reset(); return;
    case AlertAction::KeepEditBeingUpdated: state.editBeingUpdated.reset(); return;
    // The edit strip asked (modes 7 and 8) about the edit it keeps in the state.
    case AlertAction::DeleteEdit:
      if (editsPanel_) editsPanel_->actions().DeleteEdit();
      return;
    case AlertAction::UpdateEdit:
      if (editsPanel_) editsPanel_->actions().UpdateEdit();
      return;
  }
}

void EditorPage::processFeedback() {
  s_.pipelineState.feedbackMode = 0;
  // This runs once a save animation has finished. The question appears only when the stored
  // threshold has been reached.
  if (UserDefaultsManager::IsFeedbackThresholdReached(s_.store)) showAlertForMode(0);
}

void EditorPage::didReceiveMemoryWarning() {
  // The warning is only noted for diagnostics, under a key that includes the layout; no memory is
  // released here.
  diag::setCustomValue(layoutSuffix() + " memory warning received", "Memory warning");
}

void EditorPage::checkMemory() {
  const auto figures = device::readMemoryFigures();
  const bool shortNow = figures && device::memoryIsShort(*figures);
  // Only the change from enough to short is reported. Checks reading short, short, enough, short
  // give two reports, not three. Unreadable figures count as enough.
  if (shortNow && !memoryShort_) didReceiveMemoryWarning();
  memoryShort_ = shortNow;
}

// ---------------------------------------------------------------------------------------
// Life cycle.

void EditorPage::StopBeforeEnteringBackground() {
  // The release of a held button or key may not reach the page once it is hidden, so the compare
  // is ended here.
  compareBtnUp();
  if (!playerView_) return;
  // A video paused by the user stays paused when the application comes back.
  if (playerView_->rate() != 0) {
    playerView_->PauseVideo();
    videoPausedBeforeBackground_ = false;
  } else {
    videoPausedBeforeBackground_ = true;
  }
}

void EditorPage::ResumeAfterEnteringForeground() {
  compareBtnUp();
  if (layout_ == LayoutKind::Tablet) resetZoom();
  if (playerView_ && !videoPausedBeforeBackground_) playerView_->PlayVideo();
}

// ---------------------------------------------------------------------------------------
// The look's reports and the export hooks.

void EditorPage::filmSelected(const FilmChoice& film, std::int32_t category, bool showFilterName) {
  strips_->filmSelected(film, category, showFilterName);
  const bool filmApplied = s_.pipelineState.currentLookupName.value_or(kDefaultLookupName) != kDefaultLookupName;
  filmIndicatorButton_->setVisible(filmApplied);
  setSelected(filmIndicatorButton_, filmApplied && layoutState_.shown == EditorPanel::Films);
}

void EditorPage::toolStripChanged() { strips_->toolStripChanged(); }

void EditorPage::setButtonsEnabled(bool enabled) {
  // Locks the four tabs and close, so the user cannot leave or switch panels during a save.
  // Settings, crop and compare are left alone. The casts give the list a single element type.
  for (QWidget* b : {static_cast<QWidget*>(shareButton_), static_cast<QWidget*>(qelCloseButton_),
                     static_cast<QWidget*>(filmsButton_), static_cast<QWidget*>(adjustmentsButton_),
                     static_cast<QWidget*>(myEditsButton_)})
    b->setEnabled(enabled);
}

PhotoExportSession EditorPage::photoExportSession(std::function<void(bool, const std::string&)> saved) {
  // The page itself serves as the hooks, so the export's progress comes back through the methods
  // below.
  return PhotoExportSession{s_.pipelineState, library_, pickerAsset_, session_->chosenFilm().displayName, *this,
                            std::move(saved)};
}

void EditorPage::playExportStartAnimation(std::function<void()> then) {
  // The full-size render runs once the clock is in place; its photoExportOption is noted.
  choreography_->start([this, then = std::move(then)] {
    diag::setCustomValue("photoExportOption in cameraRollButton (" + layoutSuffix() + ")",
                         s_.pipelineState.photoExportOption);
    // The continuation may be empty; the animation then simply plays.
    if (then) then();
  });
}

void EditorPage::HideClockIndicatorAndShowSavedTick(bool afterShare) {
  const QPointer<EditorPage> self(this);
  // Both this and imageSavedSuccessfully lead to processFeedback once the animation ends, unless
  // the page has gone by then.
  choreography_->finish(afterShare, [self] {
    if (self) self->processFeedback();
  });
}

void EditorPage::imageSavedSuccessfully(bool error) {
  const QPointer<EditorPage> self(this);
  choreography_->savedCallback(error, [self] {
    if (self) self->processFeedback();
  });
}

void EditorPage::showNoInternetConnectionAlert() {
  // The share stops before saving: the clock goes without the saved tick.
  if (choreography_->clockRunning()) choreography_->abandon();
  showAlert("", ShareTexts::kNoInternet, "OK");
}

// ---------------------------------------------------------------------------------------
// The export side: the strip, the destinations, the options panel, the video export.

void EditorPage::buildExportScreen() {
  const QPointer<EditorPage> self(this);
  ExportScreenServices services{s_.pipelineState, s_.store, *this};
  services.mainView = this;
  services.stripHost = exportStrip_;
  services.library = [this] { return library_; };
  services.pickerAsset = [this] { return pickerAsset_; };
  services.filmDisplayName = [this] { return session_->chosenFilm().displayName; };
  services.originalAssetKnown = [this] { return s_.editManager.wasPHAssetFoundForExtension; };
  services.mediumOpened = [this] { return opened_; };
  services.timestampSwitchChanged = [this](bool on) {
    if (!opened_) return;
    timestampSwitchChanged(*session_, &s_.store, on);
    TriggerImageProcessing();
  };
  services.previewRate = [this] { return playerView_ ? playerView_->rate() : 0.0f; };
  services.pausePreview = [this] {
    if (playerView_) playerView_->PauseVideo();
  };
  services.playPreview = [this] {
    if (playerView_) playerView_->PlayVideo();
  };
  services.viewportSize = [this] { return viewPort_->size(); };
  // The page stays open while an export runs (Esc and the close button wait).
  services.busyChanged = [this](bool busy) { setProperty("busy", busy); };
  services.desktop = s_.desktop ? *s_.desktop : DesktopCalls::system(s_.networkWorking);
  exportScreen_ = new ExportScreen(std::move(services), this);

  // Ctrl+E saves as NEW does, in the share panel, where the save shows its progress.
  auto* exportKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
  exportKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(exportKey, &QShortcut::activated, this, [this] {
    // Nothing is exported from under the crop panel, which covers the editor.
    if (!opened_ || exportScreen_->exportInProgress() || (cropPanel_ && cropPanel_->isVisible())) return;
    if (currentPanel() != EditorPanel::Share) shareButtonClick();
    // The panel switch may first ask whether to discard a previewed edit.
    if (currentPanel() == EditorPanel::Share) exportScreen_->exportOptionClicked("NEW");
  });
}

bool EditorPage::mayQuit(std::function<void()> quit) { return exportScreen_->mayQuit(std::move(quit)); }

void EditorPage::showAlert(const std::string& title, const std::string& message, const std::string& button) {
  // A titled alert shows its title in the box as well ("Export failed", then the reason),
  // as window managers may not show a dialog's title at all.
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(title),
                              QString::fromStdString(title.empty() ? message : title), QMessageBox::NoButton, this);
  if (!title.empty()) box->setInformativeText(QString::fromStdString(message));
  box->setObjectName("editorExportAlert");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->addButton(QString::fromStdString(button), QMessageBox::AcceptRole);
  box->open();
}

}  // namespace orvane::ui
