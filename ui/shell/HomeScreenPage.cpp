/*
 * Draws the home screen and turns its button presses into signals. The model holds the state of
 * the buttons, such as their alpha and whether sign-in is offered; after calling it the page
 * copies the values into the widgets. showGate does this for the sign-in state, and applyLayout
 * places everything for the present size, first choosing phone or tablet. The cover is rendered
 * into a pixmap during layout, so painting only has to copy it.
 */
#include "ui/shell/HomeScreenPage.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QSvgRenderer>

#include "platform/foundation/Bundle.h"
#include "ui/kit/PressableButton.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

QString resourcePath(const char* name) {
  const auto path = foundation::Bundle::main().pathForResource(name, "svg");
  return path ? QString::fromStdString(path->string()) : QString();
}

// An SVG drawn at `size` device-independent pixels, sharp on the window's screen.
QPixmap renderSvg(const char* name, QSize size, qreal ratio) {
  QSvgRenderer renderer(resourcePath(name));
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  // A missing picture still gives a transparent pixmap of the full size, so callers need no
  // special case.
  if (!renderer.isValid()) return pixmap;
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Fill the box, keeping the picture's proportions and cutting what sticks out.
  const QSizeF natural = renderer.defaultSize();
  // The larger factor covers the box: a 1000 x 1000 picture in 400 x 800 gets max(0.4, 0.8) = 0.8,
  // is drawn 800 x 800 and starts at x = -200, so 200 points are cut on either side.
  const qreal scale = std::max(size.width() / natural.width(), size.height() / natural.height());
  const QSizeF drawn = natural * scale;
  renderer.render(&painter, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn));
  return pixmap;
}

// Fits the whole picture into the box, so the pixmap can be smaller than the box: 200 x 100 in 240
// x 72 becomes 144 x 72. A missing picture gives a transparent pixmap as large as the box.
QPixmap renderSvgFitted(const char* name, QSize box, qreal ratio) {
  QSvgRenderer renderer(resourcePath(name));
  QSizeF natural = renderer.isValid() ? QSizeF(renderer.defaultSize()) : QSizeF(box);
  natural.scale(QSizeF(box), Qt::KeepAspectRatio);
  QPixmap pixmap(natural.toSize() * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  if (renderer.isValid()) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), natural));
  }
  return pixmap;
}

// On phones the second placeholder is filled with nothing, so the pressed rule is empty and a
// press shows through the alpha set in the press handlers.
QString buttonStyle(bool tablet) {
  const QColor active = qtColour(sharedThemeManager().GetUIColourActive());
  const QString pressedText = tablet ? "color: rgba(204, 204, 204, 0.5);" : "";
  return QString(
             "QPushButton { background: %1; color: #F4F2F3; border: none; border-radius: 24px; padding: 0 28px;"
             " letter-spacing: 3px; }"
             "QPushButton:pressed { %2 }"
             "QPushButton:focus { outline: none; border: 2px solid #E6E3E5; }"
             "QPushButton:disabled { background: rgba(79, 91, 110, 0.28); color: rgba(244, 242, 243, 0.85); }")
      .arg(active.name(), pressedText);
}

}  // namespace

HomeScreenPage::HomeScreenPage(prefs::PreferencesStore& store, HomeScreen::Hooks hooks, QWidget* parent)
    : QWidget(parent),
      model_(store, std::move(hooks)),
      loadPhotoButton_(new PressableButton(this)),
      settingsButton_(new PressableButton(this)),
      appleIdButton_(new QPushButton(this)),
      title_(new QLabel(this)),
      gateNote_(new QLabel(this)) {
  setObjectName("homeScreen");
  setAutoFillBackground(false);

  loadPhotoButton_->setObjectName("loadPhotoButton");
  loadPhotoButton_->setText("LOAD PHOTO");
  loadPhotoButton_->setAccessibleName("Load photo");
  loadPhotoButton_->setFont(qtFont(sharedThemeManager().GetMainFont()));

  settingsButton_->setObjectName("settingsButton");
  settingsButton_->setAccessibleName("Settings");
  settingsButton_->setFlat(true);
  settingsButton_->setStyleSheet("QPushButton { border: none; background: transparent; }"
                                 "QPushButton:focus { border: 1px solid rgba(79, 91, 110, 0.5); border-radius: 6px; }");

  appleIdButton_->setObjectName("signInButton");
  appleIdButton_->setText("Sign in");
  appleIdButton_->setAccessibleName("Sign in");
  appleIdButton_->setCursor(Qt::PointingHandCursor);
  appleIdButton_->setFont(qtFont(sharedThemeManager().GetMainFont()));
  appleIdButton_->setStyleSheet(
      "QPushButton { background: #111111; color: #FFFFFF; border: none; border-radius: 8px; letter-spacing: 1px; }"
      "QPushButton:pressed { background: #333333; }"
      "QPushButton:focus { border: 2px solid #4F5B6E; }");

  gateNote_->setObjectName("gateNote");
  gateNote_->setText("Sign in to open your photos and keep your edits.");
  gateNote_->setAlignment(Qt::AlignCenter);
  gateNote_->setFont(qtFont(sharedThemeManager().GetMainFont()));
  gateNote_->setStyleSheet("color: rgba(244, 242, 243, 0.9);");

  connect(loadPhotoButton_, &QPushButton::pressed, this, [this] {
    model_.loadPhotoButtonTouchDown();
    loadPhotoButton_->setAlpha(model_.loadPhotoAlpha());
  });
  // Two signals lead here, and one press may raise both, so the handler has to stand being run
  // twice.
  const auto loadPhotoUp = [this] {
    model_.loadPhotoButtonDragInside();
    loadPhotoButton_->setAlpha(model_.loadPhotoAlpha());
  };
  connect(loadPhotoButton_, &QPushButton::released, this, loadPhotoUp);
  connect(loadPhotoButton_, &PressableButton::mouseButtonUp, this, loadPhotoUp);
  connect(loadPhotoButton_, &QPushButton::clicked, this, &HomeScreenPage::loadPhoto);
  connect(settingsButton_, &QPushButton::pressed, this, [this] {
    model_.settingsButtonTouchDown();
    settingsButton_->setAlpha(model_.settingsAlpha());
  });
  const auto settingsUp = [this] {
    model_.settingsButtonTouchUpOutside();
    settingsButton_->setAlpha(model_.settingsAlpha());
  };
  connect(settingsButton_, &QPushButton::released, this, settingsUp);
  connect(settingsButton_, &PressableButton::mouseButtonUp, this, settingsUp);
  connect(settingsButton_, &QPushButton::clicked, this, [this] {
    model_.settingsButtonClick();
    settingsButton_->setAlpha(model_.settingsAlpha());
    emit settingsRequested();
  });
  connect(appleIdButton_, &QPushButton::clicked, this, &HomeScreenPage::signInRequested);

  // Sign-in comes second in the tab order although it was created after the settings button;
  // without these calls focus would follow the order of creation.
  setTabOrder(loadPhotoButton_, appleIdButton_);
  setTabOrder(appleIdButton_, settingsButton_);

  model_.viewDidLoad();
  showGate();
}

HomeScreenPage::~HomeScreenPage() = default;

void HomeScreenPage::didSignIn() {
  model_.didSignIn();
  showGate();
}

void HomeScreenPage::unwindToAppHomeScreen() {
  model_.unwindToAppHomeScreen();
  showGate();
}

void HomeScreenPage::loadPhoto() {
  // layout_ is the kind chosen by the last applyLayout. The answer comes through a callback, which
  // may run after this method has returned, so it captures the page and no locals; answers other
  // than these two emit nothing.
  model_.loadPhotoButtonClick(layout_ == LayoutKind::Phone, [this](HomeScreen::PhotoAccessAnswer answer) {
    if (answer == HomeScreen::PhotoAccessAnswer::OpenPicker) emit openPicker();
    if (answer == HomeScreen::PhotoAccessAnswer::ShowAccessDenied) emit accessDenied();
  });
  loadPhotoButton_->setAlpha(model_.loadPhotoAlpha());
}

void HomeScreenPage::showGate() {
  loadPhotoButton_->setEnabled(model_.loadPhotoEnabled());
  appleIdButton_->setVisible(!model_.appleIdButtonHidden());
  gateNote_->setVisible(!model_.appleIdButtonHidden());
  // Before the first resize event there is no real size to lay out for; afterwards a changed gate
  // needs a new placement.
  if (laidOut_) applyLayout();
}

void HomeScreenPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyLayout();
}

void HomeScreenPage::applyLayout() {
  laidOut_ = true;
  // Chosen before anything else, because renderCover and loadPhoto read the stored kind.
  layout_ = layoutForWidth(width());
  const bool tablet = layout_ == LayoutKind::Tablet;
  const int w = width(), h = height();
  const qreal ratio = devicePixelRatioF();

  renderCover();
  // On a narrow phone the box keeps 30 points free at either side: a width of 280 gives 220, and
  // from 300 on it stays 240.
  const QSize titleBox = tablet ? QSize(420, 110) : QSize(std::min(240, w - 60), 72);
  title_->setPixmap(renderSvgFitted(tablet ? "app-title" : "orvane-title", titleBox, ratio));
  // The label takes the pixmap's size first, because centring uses its width.
  title_->adjustSize();
  title_->move((w - title_->width()) / 2, static_cast<int>(h * (tablet ? 0.20 : 0.16)));

  // The settings button keeps 22 points from the top and trailing edges.
  settingsButton_->setIcon(QIcon(renderSvgFitted("GlobalMenuIcon", QSize(32, 32), ratio)));
  settingsButton_->setIconSize(QSize(32, 32));
  settingsButton_->setGeometry(w - 22 - 40, 22, 40, 40);

  loadPhotoButton_->setStyleSheet(buttonStyle(tablet));
  // The same rule with 40 points at either side: a 300 wide phone gets a 220 wide button.
  const int buttonWidth = tablet ? 260 : std::min(240, w - 80);
  const int gateShown = appleIdButton_->isVisible() ? 1 : 0;
  const int buttonsTop = static_cast<int>(h * (tablet ? 0.60 : 0.62)) - gateShown * 40;
  loadPhotoButton_->setGeometry((w - buttonWidth) / 2, buttonsTop, buttonWidth, 48);
  // The sign-in button: 193 x 53 points, centred under the load-photo button.
  appleIdButton_->setGeometry((w - 193) / 2, buttonsTop + 48 + 24, 193, 53);
  // With buttonsTop at 496 the sign-in button starts at 568 and this note at 633.
  gateNote_->setGeometry(20, buttonsTop + 48 + 24 + 53 + 12, w - 40, 24);
  update();
}

void HomeScreenPage::renderCover() {
  const bool tablet = layout_ == LayoutKind::Tablet;
  cover_ = renderSvg(tablet ? "cover-2019-09-28" : "cover-iPhone", size(), devicePixelRatioF());
  if (!tablet) return;
  // Tablet: a gradient as tall as the page and twice the screen's width, (36, 83, 116)
  // at alpha 0.5 at the top fading to nothing at the bottom.
  QPainter painter(&cover_);
  // The pixmap carries the screen's ratio, so height() in points spans all of it; the part of the
  // fill beyond its width is clipped.
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, QColor(36, 83, 116, 128));
  gradient.setColorAt(1, QColor(36, 83, 116, 0));
  painter.fillRect(QRect(0, 0, width() * 2, height()), gradient);
}

void HomeScreenPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The plain colour shows through wherever the cover is transparent, and everywhere if its
  // picture is missing.
  painter.fillRect(rect(), qtColour(sharedThemeManager().GetBgColourMain()));
  painter.drawPixmap(0, 0, cover_);
}

}  // namespace orvane::ui
