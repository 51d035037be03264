/*
 * Shows a card of announcements over a dimmed window and animates it in and out. The view itself
 * is the backdrop, and the card is a separate child of the same parent, so one can fade while the
 * other slides. InitSubViewsAndConstraints must run first; HideWhatsNewBannerAndShow then starts
 * the rise, and the got-it press reports the features and starts the fall. Animations write the Qt
 * properties, whose setters change an offset or alpha and then lay out or repaint, so
 * layoutInWindow can work out the geometry from the fields at any moment.
 */
#include "ui/settings/WhatsNewView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <cmath>

#include "ui/kit/PageStack.h"
#include "ui/settings/SvgImage.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

const QColor kBannerColour(19, 18, 17);
constexpr const char* kReferenceImage = "new-module-video-launch";

// A spring with damping ratio 0.9 that comes to rest at the end of its duration.
qreal springCurve(qreal t) {
  // From about t = 0.88 the formula lies just above 1, and at t = 1 it would give about 1.0015;
  // the cut-off makes the animation end on its exact target.
  constexpr double zeta = 0.9, omega = 7.0;
  const double damped = omega * std::sqrt(1 - zeta * zeta);
  if (t >= 1) return 1;
  return 1 - std::exp(-zeta * omega * t) * (std::cos(damped * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(damped * t));
}

// No start value is set, so the animation begins at whatever the property holds when it starts;
// this lets a fall take over from a half-finished rise. The group it is added to becomes its
// owner.
QPropertyAnimation* step(QObject* target, const char* property, double to, int ms, const QEasingCurve& curve) {
  auto* animation = new QPropertyAnimation(target, property);
  animation->setEndValue(to);
  animation->setDuration(ms);
  animation->setEasingCurve(curve);
  return animation;
}

// A card with its two top corners rounded (radius 25) that clips what it holds.
class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Painting the rounded shape would not clip the child widgets; the mask does, and it has to be
    // cut again for each size.
    setMask(roundedTop().toFillPolygon().toPolygon());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedTop(), kBannerColour);
  }

 private:
  QPainterPath roundedTop() const {
    const double r = WhatsNewLayout::kCornerRadius;
    QPainterPath path;
    path.moveTo(0, height());
    path.lineTo(0, r);
    // Angle 180 is the leftmost point of the corner circle and -90 runs clockwise to its top; the
    // second arc goes on from the top to the right edge.
    path.arcTo(0, 0, 2 * r, 2 * r, 180, -90);
    path.lineTo(width() - r, 0);
    path.arcTo(width() - 2 * r, 0, 2 * r, 2 * r, 90, -90);
    path.lineTo(width(), height());
    path.closeSubpath();
    return path;
  }
};

}  // namespace

WhatsNewView::WhatsNewView(QWidget* superView, std::function<void(const std::vector<WhatsNew>&)> gotIt)
    : QWidget(superView), superView_(superView), gotItAction_(std::move(gotIt)) {
  setObjectName("whatsNewBanner");
  superView_->installEventFilter(this);
}

// The card is a child of the window, not of this view, so Qt would not delete it along with the
// view.
WhatsNewView::~WhatsNewView() { delete contentView_; }

void WhatsNewView::InitSubViewsAndConstraints(const std::vector<WhatsNew>& unseenFeatures) {
  unseen_ = unseenFeatures;
  contentView_ = new Card(superView_);
  contentView_->setObjectName("whatsNewCard");
  cardOpacity_ = new QGraphicsOpacityEffect(contentView_);
  cardOpacity_->setOpacity(1);
  contentView_->setGraphicsEffect(cardOpacity_);
  hide();
  contentView_->hide();
  buildContent();
  layoutInWindow();
}

void WhatsNewView::buildContent() {
  const qreal ratio = superView_->devicePixelRatioF();
  scroll_ = new QScrollArea(contentView_);
  scroll_->setObjectName("whatsNewScrollView");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(
      "QScrollArea, #whatsNewContent { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 30px 2px 30px 0; }"
      "QScrollBar::handle:vertical { background: rgba(230, 227, 229, 90); border-radius: 2px; min-height: 30px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
  scroll_->viewport()->setAutoFillBackground(false);
  scrollContent_ = new QWidget;
  scrollContent_->setObjectName("whatsNewContent");

  auto* title = new QPushButton("What's new", scrollContent_);
  title->setObjectName("whatsNewTitle");
  title->setFlat(true);
  title->setFocusPolicy(Qt::NoFocus);
  title->setFont(qtFont("SourceSansPro-Regular", 22));
  title->setStyleSheet("QPushButton { color: #E6E3E5; border: none; background: transparent; }");
  for (const WhatsNew& feature : unseen_) {
    auto* button = new QPushButton(scrollContent_);
    button->setObjectName("whatsNewFeature");
    button->setAccessibleName(QString::fromStdString(feature.buttonName));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet("QPushButton { border: none; background: transparent; }");
    const QSizeF size = svgImageSize(feature.buttonName.c_str());
    button->setIcon(QIcon(svgImage(feature.buttonName.c_str(), ratio)));
    button->setIconSize(size.toSize());
    button->setProperty("featureId", feature.id);
  }
  gotIt_ = new QPushButton(scrollContent_);
  gotIt_->setObjectName("gotItButton");
  gotIt_->setAccessibleName("Got it");
  gotIt_->setFlat(true);
  gotIt_->setStyleSheet("QPushButton { border: none; background: transparent; }");
  const QSizeF gotItSize = svgImageSize("button-got-it");
  gotIt_->setIcon(QIcon(svgImage("button-got-it", ratio)));
  gotIt_->setIconSize(gotItSize.toSize());
  connect(gotIt_, &QPushButton::clicked, this, &WhatsNewView::buttonTapped);
  // The scroll area takes ownership of the content but does not resize it by default, so
  // layoutInWindow sets its size.
  scroll_->setWidget(scrollContent_);
}

// Where the constraints put everything for the window's present size.
void WhatsNewView::layoutInWindow() {
  // A window resize or a setter may come before the card is built.
  if (!contentView_) return;
  const QSize window = superView_->size();
  const double reference = svgImageSize(kReferenceImage).height();
  card_ = WhatsNewLayout::card(window.width(), window.height(), int(unseen_.size()), reference);
  setGeometry(0, int(std::lround(backdropBottom_)), window.width(), window.height());
  const int cardWidth = int(std::lround(card_.width)), cardHeight = int(std::lround(card_.height));
  // Offset 0 rests the card on the window's lower edge: a 600 high card in an 800 high window
  // starts at 200, and with cardBottom_ at 800 it starts at 1000, out of sight.
  contentView_->setGeometry((window.width() - cardWidth) / 2,
                            window.height() - cardHeight + int(std::lround(cardBottom_)), cardWidth, cardHeight);
  scroll_->setGeometry(0, 0, cardWidth, cardHeight);

  std::vector<WhatsNewImageSize> sizes;
  for (const WhatsNew& feature : unseen_) {
    const QSizeF size = svgImageSize(feature.buttonName.c_str());
    sizes.push_back({size.width(), size.height()});
  }
  const WhatsNewContentLayout content = WhatsNewLayout::content(card_, sizes);
  // A vertical scroll bar can take room from the viewport, so centring uses the viewport's width
  // and not the card's.
  const int width = scroll_->viewport()->width();
  scrollContent_->resize(width, content.contentHeight);
  const auto centred = [width](QWidget* w, double top, QSizeF size) {
    w->setGeometry(int((width - size.width()) / 2), int(std::lround(top)), int(size.width()), int(size.height()));
  };
  auto* title = scrollContent_->findChild<QPushButton*>("whatsNewTitle");
  centred(title, content.titleTop, QSizeF(width, WhatsNewLayout::kTitleHeight));
  const auto features = scrollContent_->findChildren<QPushButton*>("whatsNewFeature", Qt::FindDirectChildrenOnly);
  // Buttons are found in the order they were created, which is the order of unseen_, so index i
  // means the same feature in the buttons, the sizes and the tops.
  for (qsizetype i = 0; i < features.size() && i < qsizetype(sizes.size()); ++i)
    centred(features[i], content.featureTops[i], QSizeF(sizes[i].width, sizes[i].height));
  centred(gotIt_, content.gotItTop, QSizeF(svgImageSize("button-got-it").width(), WhatsNewLayout::kGotItHeight));
}

bool WhatsNewView::eventFilter(QObject* watched, QEvent* event) {
  // The window already has its new size when this event arrives, and passing the event on lets the
  // window handle it as usual.
  if (watched == superView_ && event->type() == QEvent::Resize) layoutInWindow();
  return QWidget::eventFilter(watched, event);
}

void WhatsNewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor colour = kBannerColour;
  colour.setAlphaF(float(backdropAlpha_));
  painter.fillRect(rect(), colour);
}

void WhatsNewView::setCardBottom(double value) {
  cardBottom_ = value;
  layoutInWindow();
}

void WhatsNewView::setBackdropBottom(double value) {
  backdropBottom_ = value;
  layoutInWindow();
}

void WhatsNewView::setBackdropAlpha(double value) {
  backdropAlpha_ = value;
  update();
}

double WhatsNewView::cardAlpha() const { return cardOpacity_ ? cardOpacity_->opacity() : 1; }
void WhatsNewView::setCardAlpha(double value) {
  if (cardOpacity_) cardOpacity_->setOpacity(value);
}

bool WhatsNewView::animating() const { return running_ && running_->state() == QAbstractAnimation::Running; }

void WhatsNewView::run(QAbstractAnimation* chain) {
  // Stopping a chain midway does not emit finished, so its closing step is skipped, and
  // DeleteWhenStopped frees it; running_ is a QPointer and becomes null by itself once its chain
  // is gone.
  if (running_) running_->stop();
  running_ = chain;
  chain->start(QAbstractAnimation::DeleteWhenStopped);
  // Without animations the chain ends at once, in the same state.
  if (!PageStack::animationsEnabled()) chain->setCurrentTime(chain->totalDuration());
}

void WhatsNewView::HideWhatsNewBannerAndShow(QSizeF size) {
  const double h = size.height();
  // Below the screen, transparent: the starting point of the rise.
  setCardBottom(h);
  setBackdropAlpha(0);
  setCardAlpha(0);
  setBackdropBottom(h);
  setBackdropBottom(0);
  show();
  contentView_->show();
  raise();
  // Raised last, so the card lies above the backdrop.
  contentView_->raise();
  layoutInWindow();

  auto* chain = new QSequentialAnimationGroup(this);
  // The card becomes opaque in the first 100 ms, while still below the window; the rise takes the
  // next 1000.
  chain->addAnimation(step(this, "cardAlpha", 1, 100, QEasingCurve::InQuad));
  auto* rise = new QParallelAnimationGroup;
  QEasingCurve spring;
  spring.setCustomType(springCurve);
  rise->addAnimation(step(this, "backdropAlpha", WhatsNewLayout::kBackdropAlpha, 1000, spring));
  // At half time the curve has reached about 0.91, so a card that began 800 down has about 72 left
  // to go.
  rise->addAnimation(step(this, "cardBottom", 0, 1000, spring));
  chain->addAnimation(rise);
  connect(chain, &QAbstractAnimation::finished, this, [this] {
    setCardBottom(0);
    gotIt_->setFocus();
  });
  run(chain);
}

void WhatsNewView::HideWhatsNewBanner(QSizeF size) {
  const double h = size.height();
  auto* chain = new QSequentialAnimationGroup(this);
  auto* fall = new QParallelAnimationGroup;
  fall->addAnimation(step(this, "cardBottom", h, 200, QEasingCurve::InQuad));
  fall->addAnimation(step(this, "backdropAlpha", 0, 200, QEasingCurve::InQuad));
  chain->addAnimation(fall);
  // The hidden view stays alive, with its card, until its owner or the window deletes it.
  connect(chain, &QAbstractAnimation::finished, this, [this, h] {
    setCardAlpha(0);
    setBackdropBottom(h);
    // Invisible from here on; hidden too, so that it takes no input.
    hide();
    contentView_->hide();
  });
  run(chain);
}

void WhatsNewView::buttonTapped() {
  // The callback returns nothing, so the banner falls whatever came of it.
  if (gotItAction_) gotItAction_(unseen_);
  HideWhatsNewBanner(superView_->size());
}

}  // namespace orvane::ui
