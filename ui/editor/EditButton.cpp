/*
 * Draws one entry of the edit strip by hand and tells a tap from a long press and from a request
 * for the menu. A left press starts hold_; if that runs out while the button is still down, held
 * marks the press with heldDown_ and emits menuRequested, and the release that follows is
 * swallowed. An earlier release stops the timer and goes on to QAbstractButton as a normal click.
 */
#include "ui/editor/EditButton.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include "platform/foundation/Bundle.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr int kCorner = 10;
const QColor kActive("#4F5B6E");
const QColor kTitle("#2E3542");
const QColor kPlaceholder("#D2CFD1");

// The SVG is rendered before the ratio is set, so the painter works in device pixels: at ratio 2
// the pixmap is 144 x 144, filled by the artwork, and is later drawn as 72 x 72. Without a valid
// SVG the result is null, and paintEvent leaves the picture out.
QPixmap plusArtwork(qreal ratio) {
  const auto file = foundation::Bundle::main().pathForResource("feed-button-edit-add", "svg");
  QSvgRenderer svg(file ? QString::fromStdString(file->string()) : QString());
  if (!svg.isValid()) return {};
  QPixmap pixmap(QSize(EditButton::kThumbnailSide, EditButton::kThumbnailSide) * ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  svg.render(&painter);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

EditButton::EditButton(const QELEdit& entry, int fontPixels, QWidget* parent)
    : QAbstractButton(parent), entry_(entry) {
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(qtFont("SourceSansPro-Regular", fontPixels));
  const QString name = QString::fromStdString(entry_.editName);
  setText(entry_.isPlusButton ? QString() : name);
  setAccessibleName(entry_.isPlusButton ? "Save the current look as a new edit" : "Edit " + name);
  setAccessibleDescription(entry_.isPlusButton ? QString() : "Try this edit; right-click or hold for its menu");
  setToolTip(entry_.isPlusButton ? "Save the current look as a new edit" : name);
  if (entry_.isPlusButton) plusArtwork_ = plusArtwork(qApp ? qApp->devicePixelRatio() : 1.0);
  hold_.setSingleShot(true);
  hold_.setInterval(kHoldMs);
  connect(&hold_, &QTimer::timeout, this, &EditButton::held);
}

void EditButton::setThumbnail(const QPixmap& thumbnail) {
  thumbnail_ = thumbnail;
  update();
}

void EditButton::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

void EditButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The pressed look, as every button of the screen has it.
  if (isDown() && !heldDown_) p.setOpacity(0.5);
  const QRectF card = QRectF(rect()).adjusted(3, 2, -3, -2);
  if (highlighted_) {
    p.setPen(Qt::NoPen);
    p.setBrush(kActive);
    p.drawRoundedRect(card, kCorner, kCorner);
  }
  const QRectF picture((width() - kThumbnailSide) / 2.0, 8, kThumbnailSide, kThumbnailSide);
  if (entry_.isPlusButton) {
    if (!plusArtwork_.isNull()) p.drawPixmap(picture.topLeft(), plusArtwork_);
  } else {
    QPainterPath clip;
    clip.addRoundedRect(picture, 6, 6);
    p.save();
    p.setClipPath(clip);
    if (thumbnail_.isNull()) {
      p.fillRect(picture, kPlaceholder);
    } else {
      // The picture fills the square, centred.
      const QSizeF size = QSizeF(thumbnail_.size()) / thumbnail_.devicePixelRatio();
      // The larger factor covers the square: a 144 x 96 picture at ratio 1 gives max(0.5, 0.75),
      // so it is drawn 108 x 72 and the clip cuts 18 off each side.
      const qreal scale = std::max(picture.width() / size.width(), picture.height() / size.height());
      const QSizeF drawn = size * scale;
      p.drawPixmap(QRectF(picture.center() - QPointF(drawn.width(), drawn.height()) / 2, drawn), thumbnail_,
                   QRectF(QPointF(), thumbnail_.size()));
    }
    p.restore();
    const QRectF title(card.left() + 4, picture.bottom() + 4, card.width() - 8, card.bottom() - picture.bottom() - 6);
    p.setPen(highlighted_ ? QColor(Qt::white) : kTitle);
    p.setFont(font());
    // The title box is 93 - 8 = 85 wide, so the name is elided at 170, about two wrapped lines.
    // Line breaks within a name become spaces first.
    const QString elided = QFontMetrics(font()).elidedText(text().simplified(), Qt::ElideRight, int(title.width()) * 2);
    p.drawText(title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, elided);
  }
  if (hasFocus()) {
    // The focus ring keeps its full strength while the button is pressed.
    p.setOpacity(1);
    p.setPen(QPen(kActive, 1.5, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(1, 1, -1, -1), kCorner, kCorner);
  }
}

void EditButton::mousePressEvent(QMouseEvent* event) {
  // Cleared on each press, in case the release of a held press did not reach this button.
  heldDown_ = false;
  if (event->button() == Qt::LeftButton && !entry_.isPlusButton) hold_.start();
  QAbstractButton::mousePressEvent(event);
}

void EditButton::mouseReleaseEvent(QMouseEvent* event) {
  hold_.stop();
  // Moving the pointer after the hold can set the button down again, since QAbstractButton still
  // counts it as pressed; passed on, such a release would click.
  if (heldDown_) {
    // The press became the menu: it is not also a tap.
    heldDown_ = false;
    setDown(false);
    event->accept();
    update();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void EditButton::held() {
  // The button is no longer down if the pointer was dragged off it: no menu then.
  if (!isDown()) return;
  heldDown_ = true;
  setDown(false);
  update();
  emit menuRequested(mapToGlobal(QPoint(width() / 2, height() / 2)));
}

void EditButton::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // Accepted above even for the new-edit entry, so the event does not travel on to the parent.
  if (entry_.isPlusButton) return;
  // The menu key has no pointer position to offer, so the middle of the button, (49, 56) in its
  // own coordinates, stands in.
  const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                 : mapToGlobal(QPoint(width() / 2, height() / 2));
  emit menuRequested(at);
}

void EditButton::keyPressEvent(QKeyEvent* event) {
  // Enter activates, as Space does.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return click();
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace orvane::ui
