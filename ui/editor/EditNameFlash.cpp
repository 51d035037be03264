/*
 * Shows a name briefly over the parent widget: it grows into place, holds, fades and hides itself.
 * in_ drives scale_ and its end starts out_, which drives opacity_ and ends in hide; paintEvent
 * only reads the two values. Calling flash again stops both and starts over with the new name.
 */
#include "ui/editor/EditNameFlash.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/kit/AnimationTime.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {

EditNameFlash::EditNameFlash(QWidget* over)
    : QWidget(over), in_(new QVariantAnimation(this)), out_(new QVariantAnimation(this)) {
  setObjectName("editNameLabel");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  over->installEventFilter(this);
  in_->setDuration(200);
  in_->setStartValue(0.0);
  in_->setEndValue(1.0);
  connect(in_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Grows from three quarters to full size: halfway, the scale is 0.875.
    scale_ = 0.75 + 0.25 * v.toDouble();
    opacity_ = 1;
    update();
  });
  connect(in_, &QVariantAnimation::finished, out_, [this] { out_->start(); });
  out_->setDuration(1000);  // 0.5 s held, then 0.5 s of fading
  out_->setStartValue(0.0);
  out_->setEndValue(1.0);
  connect(out_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // The clamp makes the hold: at 0.25 the value 1.5 is cut to 1, at 0.75 it is 0.5, and at the
    // end 0.
    opacity_ = std::clamp(2.0 - 2.0 * v.toDouble(), 0.0, 1.0);
    update();
  });
  connect(out_, &QVariantAnimation::finished, this, &QWidget::hide);
  hide();
}

void EditNameFlash::flash(const QString& name) {
  name_ = name.simplified();
  setAccessibleName(name_);
  setGeometry(parentWidget()->rect());
  // Stopped midway, neither animation emits finished, so an old run cannot hide the new name.
  in_->stop();
  out_->stop();
  show();
  raise();
  if (kitDuration(200) <= 0) {
    // The end of the show at once: nothing is left over the picture.
    opacity_ = 0;
    return hide();
  }
  in_->setDuration(kitDuration(200));
  out_->setDuration(kitDuration(1000));
  in_->start();
}

bool EditNameFlash::eventFilter(QObject* watched, QEvent* event) {
  // The label follows its parent's size; the event itself is passed on.
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void EditNameFlash::paintEvent(QPaintEvent*) {
  if (opacity_ <= 0 || name_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  p.translate(rect().center());
  p.scale(scale_, scale_);
  // A width of 560 gives 40 pixels; 200 is raised to 22 and 1000 is held at 44.
  const QFont font = qtFont("SourceSansPro-Regular", std::clamp(width() / 14, 22, 44));
  QPainterPath text;
  const QFontMetrics metrics(font);
  const QString shown = metrics.elidedText(name_, Qt::ElideRight, width() - 40);
  // The origin is the centre of the widget, so the text is centred on it and scales about it.
  text.addText(-metrics.horizontalAdvance(shown) / 2.0, metrics.ascent() / 2.0 - metrics.descent() / 2.0, font, shown);
  // The fill covers the inner half of the outline, leaving 1.5 of its 3 units as a dark rim.
  p.setPen(QPen(QColor(0, 0, 0, 110), 3));
  p.drawPath(text);
  p.fillPath(text, Qt::white);
}

}  // namespace orvane::ui
