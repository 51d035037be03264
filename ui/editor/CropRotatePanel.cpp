/*
 * Runs the crop panel over the editor page: it shows the photo, lets the user pick a ratio or turn
 * the photo, and hands the result to the editor. The shared tool holds the crop state; child
 * widgets change it and signal, and refresh copies it back to the buttons and title. Presenting
 * lays the panel out before the tool gets its sizes. Using a crop starts a polled wait for the
 * editor's picture, which ends in a slide out or in a revert with a message. Display copies are
 * made on a pool thread and delivered on the interface thread.
 */
#include "ui/editor/CropRotatePanel.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/image/Context.h"
#include "platform/image/Filter.h"
#include "ui/editor/CropPhotoView.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/RotationWheelView.h"
#include "ui/kit/PageStack.h"
#include "ui/kit/PanelLook.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr int kSlideMs = 225;
constexpr int kWaitPollMs = 100;
// The panel's bottom part in the two size classes.
constexpr int CropRotateViewHeightCompact = 176;
constexpr int CropRotateViewHeightRegular = 112;
// The reduced copy of the photo the panel draws while it shows all of it.
constexpr double kReducedLongSide = 2048;

// One limit for every panel; each poll reads it, so a change reaches a wait that is already
// running.
std::atomic<long long> waitLimitMs{20000};

// The active drawing goes into the On state, which a checked button shows; without one, a single
// drawing serves both states.
QIcon artwork(const std::string& inactive, const std::string& active = {}) {
  const auto path = [](const std::string& name) {
    const auto file = foundation::Bundle::main().pathForResource(name, "svg");
    return file ? QString::fromStdString(file->string()) : QString();
  };
  QIcon icon;
  icon.addFile(path(inactive), {}, QIcon::Normal, QIcon::Off);
  if (!active.empty()) icon.addFile(path(active), {}, QIcon::Normal, QIcon::On);
  return icon;
}

// A drawing of the artwork in one colour: "Icon Cancel" is drawn light, for the dark
// Export Options panel, and the crop panel's top bar is light, so its cross is ink; the
// chosen ratio's frame is white on the active colour.
QPixmap tintedPixmap(const QIcon& icon, QSize size, const QColor& colour) {
  // A size of 22 is drawn 44 pixels wide, and the ratio of 2 makes it lay out as 22 again.
  QPixmap pixmap = QPixmap::fromImage(tinted(icon.pixmap(size, 2.0).toImage(), colour));
  pixmap.setDevicePixelRatio(2.0);
  return pixmap;
}

// The panel's buttons, in the editor's look: ink on the panel grey. The chosen ratio is a
// selected strip button (white on the active colour); the chosen instrument is a shown
// tab (the active colour over a line of it).
enum class ButtonRole { Bar, Ratio, Instrument };

QString buttonStyle(ButtonRole role) {
  const ThemeColours& c = themeColours();
  QString style = QString("QToolButton { border: none; border-radius: 8px; padding: 4px 8px; color: %1;"
                          " background: transparent; letter-spacing: 1px; }"
                          "QToolButton:focus { border: 1px dashed %2; }"
                          "QToolButton:pressed { background: %4; }"
                          "QToolButton:disabled { color: %3; }")
                      .arg(cssColour(c.ink), cssColour(c.active), cssColour(c.faintInk), cssColour(c.hairline));
  // Role rules are appended after the shared ones because, between style rules of equal weight,
  // the later one wins.
  if (role == ButtonRole::Ratio)
    style += QString("QToolButton { color: %1; } QToolButton:checked { color: %2; background: %3; }"
                     "QToolButton:checked:focus { border-color: %2; }")
                 .arg(cssColour(c.quietInk), cssColour(c.onActive), cssColour(c.active));
  if (role == ButtonRole::Instrument)
    style += QString("QToolButton { border-radius: 0; border-bottom: 2px solid transparent; }"
                     "QToolButton:checked { color: %1; border-bottom-color: %1; }")
                 .arg(cssColour(c.active));
  return style;
}

QToolButton* makeButton(QWidget* parent, const char* objectName, const QString& text, const QString& accessible,
                        ButtonRole role = ButtonRole::Bar) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setText(text);
  button->setAccessibleName(accessible);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setFont(qtFont("SourceSansPro-Regular", 13));
  button->setStyleSheet(buttonStyle(role));
  return button;
}

// The clock shown while the photo is prepared and while the cropped picture is drawn.
class ProgressClock : public QWidget {
 public:
  explicit ProgressClock(QWidget* parent) : QWidget(parent) {
    setObjectName("cropProgressClock");
    setAccessibleName("Working");
    setFixedSize(26, 26);
    timer_.setInterval(33);
    connect(&timer_, &QTimer::timeout, this, [this] {
      turns_ += 1.0 / 33;  // the minute hand: a turn in a little over a second
      update();
    });
  }
  // The timer runs only while the clock is wanted. turns_ is kept, so the hands go on from where
  // they stood.
  void setRunning(bool running) {
    setVisible(running);
    running ? timer_.start() : timer_.stop();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = width() / 2.0 - 2;
    p.setPen(QPen(themeColours().active, 1.6));
    p.drawEllipse(c, r, r);
    const auto hand = [&](double turns, double length) {
      // Minus a quarter turn puts zero at twelve, and as y grows downwards the hands run
      // clockwise: 0.25 turns gives angle 0, which is three o'clock.
      const double a = turns * 2 * M_PI - M_PI / 2;
      p.drawLine(c, c + QPointF(std::cos(a), std::sin(a)) * length);
    };
    p.setPen(QPen(themeColours().active, 1.8, Qt::SolidLine, Qt::RoundCap));
    hand(turns_, r - 3);
    hand(turns_ / 12, r - 6);
  }

 private:
  QTimer timer_;
  double turns_ = 0;
};

// The full-size photo drawn at `scale` (1: as it is) into an 8-bit sRGB bitmap, sampled
// with Lanczos when it shrinks; a linear-light photo (a developed RAW file) is encoded.
img::Bitmap displayCopy(const img::Bitmap& photo, double scale) {
  img::Image image = img::Image::fromBitmap(photo);
  // At a scale of 1 the filter is left out and only the colour and format conversion remains.
  if (scale < 1) {
    auto lanczos = img::Filter::make("CILanczosScaleTransform");
    lanczos->setValue("inputImage", image);
    lanczos->setValue("inputScale", scale);
    image = lanczos->outputImage();
  }
  const bool linear = photo.colorSpace() == img::ColorSpace::LinearSRGB;
  const img::Context context({linear ? img::WorkingSpace::LinearSRGB : img::WorkingSpace::DeviceRGB,
                              img::WorkingFormat::RGBAf, img::ColorSpace::SRGB});
  const auto bitmap = context.render(image, image.extent(), img::PixelFormat::RGBA8, img::ColorSpace::SRGB);
  // A failed render gives an empty bitmap, which wrap turns into a null image.
  return bitmap ? *bitmap : img::Bitmap();
}

// The QImage borrows the bitmap's pixels without copying them, so either the bitmap outlives the
// image or the image is converted to a copy of its own at once.
QImage wrap(const img::Bitmap& b) {
  if (b.empty()) return {};
  return QImage(b.row(0), b.width(), b.height(), qsizetype(b.rowBytes()), QImage::Format_RGBA8888_Premultiplied);
}

}  // namespace

CropRotatePanel::CropRotatePanel(EditorPage& page)
    : QWidget(&page), page_(page), tool_(std::make_shared<QELCropRotate>()) {
  setObjectName("cropRotateView");
  setAccessibleName("Crop and rotate");
  setFocusPolicy(Qt::StrongFocus);
  tool_->setDelegate(this);
  buildUi();
  hide();
  page.installEventFilter(this);
  waitPoll_ = new QTimer(this);
  waitPoll_->setInterval(kWaitPollMs);
  // Success is tested before the time limit, so a result that arrives just before a late tick
  // still counts.
  connect(waitPoll_, &QTimer::timeout, this, [this] {
    if (tool_->cropResultShown()) return finishWaiting();
    const auto waited = std::chrono::steady_clock::now() - waitStarted_;
    if (waited > std::chrono::milliseconds(waitLimitMs.load()))
      failWaiting(QString("The cropped photo was not drawn within %1 seconds, so the crop was not applied. "
                          "Try again, or leave the crop as it was.")
                      .arg(std::lround(waitLimitMs.load() / 1000.0)));
  });
  // A failure reported while no crop is awaited is ignored.
  connect(&page, &EditorPage::cropRenderFailed, this, [this] {
    if (waiting_)
      failWaiting("The cropped photo could not be drawn, so the crop was not applied. Try again, or leave the crop "
                  "as it was.");
  });
}

// The tool is shared and can outlive the panel, so it must not keep a pointer to a deleted
// delegate.
CropRotatePanel::~CropRotatePanel() { tool_->setDelegate(nullptr); }

void CropRotatePanel::setWaitLimit(std::chrono::milliseconds limit) { waitLimitMs = limit.count(); }

// The children are made before applyLayout runs at the end, since that arranges the instruments
// and tools_. photoView_ and wheel_ work on the same tool, so a change made through one shows in
// the other after refresh.
void CropRotatePanel::buildUi() {
  topBar_ = new QWidget(this);
  topBar_->setObjectName("cropTopBar");
  closeButton_ = makeButton(topBar_, "CropRotateCloseButton", "", "Leave the crop without changes");
  closeButton_->setIcon(QIcon(tintedPixmap(artwork("Icon Cancel"), {22, 22}, themeColours().ink)));
  closeButton_->setIconSize({22, 22});
  closeButton_->setToolTip("Leave (Esc)");
  useButton_ = makeButton(topBar_, "CropRotateUseButton", "USE", "Use the crop");
  useButton_->setToolTip("Use (Ctrl+Enter)");
  title_ = new QLabel(topBar_);
  title_->setObjectName("cropTitle");
  title_->setAlignment(Qt::AlignCenter);
  QFont titleFont = panelTitleFont(true);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  applyPanelLook(*title_);
  clock_ = new ProgressClock(topBar_);
  clock_->hide();
  auto* top = new QHBoxLayout(topBar_);
  top->setContentsMargins(8, 6, 8, 6);
  top->addWidget(closeButton_);
  top->addStretch();
  top->addWidget(title_);
  top->addStretch();
  top->addWidget(clock_);
  top->addWidget(useButton_);

  photoView_ = new CropPhotoView(*tool_, this);

  message_ = new QLabel(this);
  message_->setObjectName("cropMessage");
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  message_->setStyleSheet("color: #FFFFFF; background: #8A3B34; padding: 8px 12px;");
  message_->hide();

  bottom_ = new QWidget(this);
  bottom_->setObjectName("cropBottomPanel");
  ratioStrip_ = new QWidget(bottom_);
  ratioStrip_->setObjectName("cropCollectionView");
  ratioStrip_->setAccessibleName("Crop ratios");
  auto* strip = new QHBoxLayout(ratioStrip_);
  strip->setContentsMargins(4, 0, 4, 0);
  strip->setSpacing(0);
  // A cell's place in ratioButtons_ is its index in kCropRatios; selectRatio, refresh and the
  // title all count on the two matching.
  for (std::size_t i = 0; i < kCropRatios.size(); ++i) {
    const CropRatio& r = kCropRatios[i];
    const QString label = QString::fromStdString(cropRatioLabel(r));
    auto* cell = makeButton(ratioStrip_, qPrintable("ratio" + QString::number(r.x) + "x" + QString::number(r.y)), label,
                            "Ratio " + label, ButtonRole::Ratio);
    cell->setCheckable(true);
    cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const std::string number = std::to_string(r.imageNumber);
    // Quiet, and white on the active colour once chosen, as a strip button's drawing.
    QIcon icon;
    icon.addPixmap(tintedPixmap(artwork("Ratio " + number + " Inactive"), {30, 30}, themeColours().quietInk),
                   QIcon::Normal, QIcon::Off);
    icon.addPixmap(tintedPixmap(artwork("Ratio " + number + " Active"), {30, 30}, themeColours().onActive),
                   QIcon::Normal, QIcon::On);
    cell->setIcon(icon);
    cell->setIconSize({30, 30});
    // Ignoring the size hint leaves the width to the equal stretch, so a longer label does not
    // widen its cell.
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cell->installEventFilter(this);
    connect(cell, &QToolButton::clicked, this, [this, i] {
      tool_->selectRatio(int(i));
      refresh();
    });
    strip->addWidget(cell, 1);  // each a seventh of the strip
    ratioButtons_[i] = cell;
  }
  rotatePanel_ = new QWidget(bottom_);
  rotatePanel_->setObjectName("rotatePanel");
  wheel_ = new RotationWheelView(*tool_, rotatePanel_);
  auto* rotate = new QVBoxLayout(rotatePanel_);
  rotate->setContentsMargins(0, 0, 0, 0);
  rotate->addWidget(wheel_);
  tools_ = new QStackedWidget(bottom_);
  tools_->addWidget(ratioStrip_);
  tools_->addWidget(rotatePanel_);

  instruments_ = new QWidget(bottom_);
  cropRadio_ = makeButton(instruments_, "CropButton", "CROP", "Crop", ButtonRole::Instrument);
  rotateRadio_ = makeButton(instruments_, "RotateButton", "ROTATE", "Rotate", ButtonRole::Instrument);
  cropRadio_->setIcon(artwork("Button Crop Inactive", "Button Crop Active"));
  rotateRadio_->setIcon(artwork("Button Rotate Inactive", "Button Rotate Active"));
  instrumentGroup_ = new QButtonGroup(this);
  for (auto [button, tag] : {std::pair{cropRadio_, kCropInstrument}, std::pair{rotateRadio_, kRotateInstrument}}) {
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize({22, 22});
    instrumentGroup_->addButton(button, tag);
  }
  instrumentGroup_->setExclusive(true);
  // idClicked comes from user clicks and not from setChecked, so refresh can set these buttons
  // without calling back into the tool.
  connect(instrumentGroup_, &QButtonGroup::idClicked, this, [this](int tag) {
    tool_->instrumentChanged(tag);
    refresh();
  });

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(topBar_);
  root->addWidget(photoView_, 1);
  root->addWidget(message_);
  root->addWidget(bottom_);

  connect(closeButton_, &QToolButton::clicked, this, &CropRotatePanel::leave);
  connect(useButton_, &QToolButton::clicked, this, &CropRotatePanel::use);
  connect(photoView_, &CropPhotoView::photoMoved, this, &CropRotatePanel::refresh);
  connect(wheel_, &RotationWheelView::turned, this, &CropRotatePanel::refresh);
  connect(photoView_, &CropPhotoView::sizeChanged, this, &CropRotatePanel::layOutTool);
  connect(wheel_, &RotationWheelView::widthChanged, this, &CropRotatePanel::layOutTool);

  setTabOrder(closeButton_, useButton_);
  setTabOrder(useButton_, photoView_);
  QWidget* previous = photoView_;
  for (QToolButton* cell : ratioButtons_) setTabOrder(previous, cell), previous = cell;
  setTabOrder(previous, wheel_);
  setTabOrder(wheel_, cropRadio_);
  setTabOrder(cropRadio_, rotateRadio_);
  applyLayout();
}

namespace {

// The page's layout for its window as it is now (the page itself may hear of a resize
// after the panel does).
bool tabletLayout(const QWidget& page) {
  return layoutForWidth(page.window() ? page.window()->width() : page.width()) == LayoutKind::Tablet;
}

}  // namespace

// The layouts are built once and afterwards only turned and respaced, so this can run again
// whenever the window changes its size class.
void CropRotatePanel::applyLayout() {
  const bool tablet = tabletLayout(page_);
  tool_->setLayout(tablet ? CropLayout::Tablet : CropLayout::Phone);
  if (!bottomLayout_) {
    // One arrangement turned: the strip or wheel over a row of the two instruments on the
    // phone, the instruments in a column beside a strip of a comfortable width on the
    // tablet.
    instrumentsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, instruments_);
    instrumentsLayout_->addStretch();
    instrumentsLayout_->addWidget(cropRadio_);
    instrumentsLayout_->addWidget(rotateRadio_);
    instrumentsLayout_->addStretch();
    // Items are numbered in the order they are added: 0 the instruments, 1 and 3 the stretches, 2
    // the tools. BottomToTop puts the instruments lowest, and LeftToRight puts them at the left.
    bottomLayout_ = new QBoxLayout(QBoxLayout::BottomToTop, bottom_);
    bottomLayout_->addWidget(instruments_);
    bottomLayout_->addStretch();
    bottomLayout_->addWidget(tools_);
    bottomLayout_->addStretch();
  }
  instrumentsLayout_->setDirection(tablet ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  instrumentsLayout_->setContentsMargins(8, 4, 8, 4);
  instrumentsLayout_->setSpacing(tablet ? 2 : 24);
  bottomLayout_->setDirection(tablet ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop);
  bottomLayout_->setContentsMargins(tablet ? 16 : 0, 6, tablet ? 16 : 0, 6);
  bottomLayout_->setSpacing(tablet ? 24 : 4);
  bottomLayout_->setStretch(1, tablet ? 1 : 0);
  // On the tablet the tools get 6 parts of 8 between the two stretches, up to 780 wide; on the
  // phone the stretches get no share.
  bottomLayout_->setStretch(2, tablet ? 6 : 1);
  bottomLayout_->setStretch(3, tablet ? 1 : 0);
  tools_->setMaximumWidth(tablet ? 780 : QWIDGETSIZE_MAX);
  bottom_->setFixedHeight(tablet ? CropRotateViewHeightRegular : CropRotateViewHeightCompact);
}

void CropRotatePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColours().panel);
}

QAbstractButton* CropRotatePanel::useButton() const { return useButton_; }
QAbstractButton* CropRotatePanel::closeButton() const { return closeButton_; }
QAbstractButton* CropRotatePanel::cropButton() const { return cropRadio_; }
QAbstractButton* CropRotatePanel::rotateButton() const { return rotateRadio_; }

bool CropRotatePanel::waiting() const { return waiting_; }

// The label keeps its old text when hidden, so its visibility decides whether there is a message.
QString CropRotatePanel::message() const { return message_->isVisible() ? message_->text() : QString(); }

void CropRotatePanel::PresentCropRotateView(const img::Bitmap& image) {
  if (image.empty() || waiting_) return;
  // The same first row and width count as the same photo, whose display copies are then kept.
  if (image.row(0) != image_.row(0) || image.width() != image_.width()) prepareDisplayCopies(image);
  message_->hide();
  setGeometry(page_.rect());
  if (tabletLayout(page_) != (tool_->layout() == CropLayout::Tablet)) applyLayout();
  show();
  raise();
  // Activating the layout now gives photoView_ and wheel_ their real sizes, which are read for the
  // tool just below; a pending layout would leave it with old ones.
  if (auto* l = layout()) l->activate();
  // Set only now so that, on the first showing, size signals sent during that layout do not reach
  // the tool before it has a photo.
  laidOut_ = true;
  tool_->PresentCropRotateView({double(image.width()), double(image.height())}, photoView_->scrollBounds(),
                               wheel_->width());
  refresh();
  slide(true);
  (tool_->instrument() == kRotateInstrument ? static_cast<QWidget*>(wheel_) : ratioButtons_[0])->setFocus();
}

void CropRotatePanel::prepareDisplayCopies(const img::Bitmap& image) {
  image_ = image;
  // The view may still borrow fullDisplay_'s pixels, so it is emptied right after this, before it
  // can paint again.
  fullDisplay_ = {};
  photoView_->setPhoto({}, {}, image.width());
  static_cast<ProgressClock*>(clock_)->setRunning(true);
  // The photo as it is is drawn for close looks when it is already 8-bit sRGB; the
  // copies are made off the interface thread.
  const bool drawable = image.format() == img::PixelFormat::RGBA8 && image.colorSpace() == img::ColorSpace::SRGB;
  // A photo of 6000 by 4000 gets 2048 / 6000 = 0.341, about 2048 by 1365; one with no side over
  // 2048 keeps scale 1 and is not enlarged.
  const double scale = std::min(1.0, kReducedLongSide / std::max(image.width(), image.height()));
  // The panel may be deleted while the pool works. The pointer then turns null, and it is tested
  // only on the interface thread.
  QPointer<CropRotatePanel> self(this);
  QThreadPool::globalInstance()->start([self, image, scale, drawable] {
    const img::Bitmap reduced = displayCopy(image, scale);
    // No second copy is made when the photo itself can be drawn, or when the scale is 1 and the
    // reduced copy already has every pixel.
    const img::Bitmap full = drawable || scale == 1 ? img::Bitmap() : displayCopy(image, 1);
    // Posted to qApp and not to the panel, because the panel may be gone by now.
    QMetaObject::invokeMethod(qApp, [self, image, reduced, full, drawable] {
      // The first row's address stands for the photo: if another was presented meanwhile, this
      // late result is dropped. The test relies on copies of a Bitmap sharing their pixels.
      if (!self || self->image_.row(0) != image.row(0)) return;
      // Stored first, since the full image wrapped below borrows from it. The reduced bitmap is
      // not kept by the panel, so the format conversion gives its image pixels of its own.
      self->fullDisplay_ = drawable ? image : full;
      self->photoView_->setPhoto(wrap(reduced).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                 wrap(self->fullDisplay_), image.width());
      // While a crop is awaited the clock belongs to that wait and keeps running.
      if (!self->waiting_) static_cast<ProgressClock*>(self->clock_)->setRunning(false);
    }, Qt::QueuedConnection);
  });
}

void CropRotatePanel::layOutTool() {
  if (!laidOut_ || !isVisible() || waiting_) return;
  if (tabletLayout(page_) != (tool_->layout() == CropLayout::Tablet)) {
    // Not in the middle of the layout pass that told of the new size.
    QMetaObject::invokeMethod(this, [this] {
      applyLayout();
      // The tool has the new layout kind by now, so this call goes on to the sizes instead of
      // queueing itself again.
      layOutTool();
    }, Qt::QueuedConnection);
    return;
  }
  const img::Size bounds = photoView_->scrollBounds();
  // The photo and the wheel can both report one resize; a call that finds nothing new ends here.
  if (bounds == tool_->scrollView().bounds && wheel_->width() == tool_->wheel().boundsWidth) return;
  tool_->redrawElements(bounds, wheel_->width());
  refresh();
}

void CropRotatePanel::refresh() {
  const auto selected = tool_->selectedRatio();
  // A cell toggles itself when clicked and belongs to no exclusive group, so each one is set from
  // the tool's choice, or cleared when there is none.
  for (std::size_t i = 0; i < ratioButtons_.size(); ++i) ratioButtons_[i]->setChecked(selected && *selected == int(i));
  const bool rotating = tool_->instrument() == kRotateInstrument;
  (rotating ? rotateRadio_ : cropRadio_)->setChecked(true);
  tools_->setCurrentWidget(rotating ? rotatePanel_ : ratioStrip_);
  QString title;
  if (rotating) {
    const double angle = tool_->wheel().angleDegrees();
    // Angles within 0.05 of zero are shown as 0.0; otherwise -0.04 would read as -0.0.
    title = "STRAIGHTEN  " + QString::number(std::fabs(angle) < 0.05 ? 0.0 : angle, 'f', 1) + QChar(0x00B0);
  } else {
    title = selected ? "CROP  " + QString::fromStdString(cropRatioLabel(kCropRatios[std::size_t(*selected)]))
                     : QString(tool_->cropGridVisible() ? "CROP  PHOTO" : "CROP");
  }
  title_->setText(title);
  photoView_->update();
  wheel_->update();
}

void CropRotatePanel::use() {
  if (waiting_ || !isVisible()) return;
  message_->hide();
  // Closed slides out at once. The other two results need a new picture, so the panel stays, busy,
  // until waitPoll_ finds it shown or the limit passes.
  switch (tool_->CropRotateUseButtonTouchUpInside()) {
    case QELCropRotate::UseResult::Closed: return slide(false);
    case QELCropRotate::UseResult::Cropped:
    case QELCropRotate::UseResult::CropRemoved:
      // The editor draws the new crop; the panel goes once it is on screen.
      waiting_ = true;
      waitStarted_ = std::chrono::steady_clock::now();
      setBusy(true);
      waitPoll_->start();
      return;
  }
}

// The tool's delegate call. The redraw is marked as pending and the session gets the result before
// processing is triggered.
void CropRotatePanel::qelCropRotate(QELCropRotate&, bool cropped) {
  page_.resetZoom();
  page_.setCropRedrawPending();
  page_.session().cropRotateResult(cropped);
  page_.TriggerImageProcessing();
}

// The poll is stopped first so that it cannot end the same wait twice. The controls are enabled
// again here, ready for the next showing.
void CropRotatePanel::finishWaiting() {
  waitPoll_->stop();
  waiting_ = false;
  tool_->finishUse();
  setBusy(false);
  slide(false);
}

// The panel stays open with the reason shown, so the user can try again or leave. The tool reverts
// first because the session is then told whether the restored state has a crop or turn.
void CropRotatePanel::failWaiting(const QString& why) {
  waitPoll_->stop();
  waiting_ = false;
  // The crop of before comes back, in the editor too.
  tool_->revertUse();
  page_.resetZoom();
  page_.session().cropRotateResult(tool_->wasImageCroppedOrRotated());
  page_.TriggerImageProcessing();
  setBusy(false);
  message_->setText(why);
  message_->show();
}

// Disabling stops the mouse and the child widgets' keys; Esc and Ctrl+Enter, which the panel
// handles itself, are stopped by the waiting_ tests in leave and use.
void CropRotatePanel::setBusy(bool busy) {
  static_cast<ProgressClock*>(clock_)->setRunning(busy);
  for (QWidget* w : {static_cast<QWidget*>(photoView_), static_cast<QWidget*>(bottom_),
                     static_cast<QWidget*>(useButton_), static_cast<QWidget*>(closeButton_)})
    w->setEnabled(!busy);
}

void CropRotatePanel::leave() {
  if (waiting_ || !isVisible()) return;
  tool_->CropRotateCloseButtonTouchUpInside();
  slide(false);
}

void CropRotatePanel::slide(bool in) {
  // A slide stopped halfway does not emit finished, so its closing step, with hide and closed, is
  // not run.
  if (slide_) slide_->stop();
  const QPoint shown(0, 0), below(0, height());
  if (!in) {
    // Shown again, every ratio and instrument comes back from the tool.
    for (QToolButton* cell : ratioButtons_) cell->setChecked(false);
  }
  // Without animations this runs at once, so closed can be emitted before slide returns. The page
  // is given the focus before closed goes out.
  const auto done = [this, in] {
    move(0, 0);
    if (in) return;
    hide();
    page_.setFocus();
    emit closed();
  };
  if (!PageStack::animationsEnabled()) return done();
  auto* animation = new QPropertyAnimation(this, "pos", this);
  animation->setDuration(kSlideMs);
  animation->setStartValue(in ? below : shown);
  animation->setEndValue(in ? shown : below);
  animation->setEasingCurve(in ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  connect(animation, &QPropertyAnimation::finished, this, done);
  slide_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool CropRotatePanel::eventFilter(QObject* watched, QEvent* event) {
  // The page's resize is followed but not consumed, so the page still handles it.
  if (watched == &page_ && event->type() == QEvent::Resize && isVisible()) setGeometry(page_.rect());
  if (event->type() == QEvent::KeyPress) {
    // Left and Right move along the ratio strip.
    auto* key = static_cast<QKeyEvent*>(event);
    const auto cell = std::find(ratioButtons_.begin(), ratioButtons_.end(), watched);
    if (cell != ratioButtons_.end() && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
      // From cell 3, Right gives 4. From cell 0, Left gives -1 and the focus stays, but the key is
      // still consumed so that the button's own arrow handling does not act on it.
      const int i = int(cell - ratioButtons_.begin()) + (key->key() == Qt::Key_Left ? -1 : 1);
      if (i >= 0 && i < int(ratioButtons_.size())) ratioButtons_[std::size_t(i)]->setFocus();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Accepting the override makes Qt send Esc as a normal key press, which can reach keyPressEvent,
// instead of firing the window's shortcut.
bool CropRotatePanel::event(QEvent* event) {
  // Esc leaves the panel, before the window's Esc (which closes the editor) hears of it.
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

// Keys that the focused child ignores arrive here. Enter without Ctrl is swallowed like the rest.
void CropRotatePanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return leave();
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier))
    return use();
  // The panel covers the editor: its keys (compare, the preview's zoom) wait behind it.
  event->accept();
}

// The page owns the panel as its parent. The presenter holds a guarded pointer, so a call after
// the panel is deleted does nothing.
CropRotatePanel* attachCropRotatePanel(EditorPage& page) {
  auto* panel = new CropRotatePanel(page);
  page.setCropTool(panel->toolLink());
  QPointer<CropRotatePanel> guarded(panel);
  page.setCropPresenter([guarded](const img::Bitmap& image) {
    if (guarded) guarded->PresentCropRotateView(image);
  });
  return panel;
}

}  // namespace orvane::ui
