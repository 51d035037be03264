#include "ui/editor/FilmStripView.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ui/editor/StripLook.h"
#include "ui/kit/AnimationTime.h"

namespace orvane::ui {
namespace {

// A film: its name at the top, the picture through it below, and a thin rule where a
// new pack begins.
class FilmButton final : public StripButton {
 public:
  FilmButton(const QELFilmButton& film, QWidget* parent) : StripButton(parent), firstInPack_(film.isFirstInPack) {}

 protected:
  void paintExtras(QPainter& p) override {
    if (!firstInPack_ || tag() == 0) return;
    p.setPen(QPen(QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.35f), 1));
    p.drawLine(QPointF(0.5, 14), QPointF(0.5, height() - 14));
  }

 private:
  bool firstInPack_;
};

class FilmButtonFactory final : public StripButtonFactory {
 public:
  FilmButtonFactory(const QELFilmScrollView& model, const StripButtonSize& size,
                    const std::map<std::string, QImage>& thumbnails)
      : model_(model), size_(size), thumbnails_(thumbnails) {}
  int buttonWidth() const override { return size_.buttonWidth; }
  int buttonHeight() const override { return size_.buttonHeight; }
  StripButton* makeButton(int index, QWidget* parent) override {
    const QELFilmButton& film = model_.buttons()[std::size_t(index)];
    auto* b = new FilmButton(film, parent);
    b->setObjectName(QString("film:%1").arg(QString::fromStdString(film.lookupId)));
    b->setStripStyle(stripButtonStyle(size_));
    b->setText(QString::fromStdString(film.lookupDisplayName));
    b->setAccessibleName(film.isNone ? QString("No film")
                                     : QString("Film %1").arg(QString::fromStdString(film.lookupDisplayName)));
    b->setAccessibleDescription(QString::fromStdString(film.filmPack));
    b->setSelected(film.selected);
    if (const auto it = thumbnails_.find(film.lookupName); it != thumbnails_.end())
      b->setPicture(it->second, pictureArea());
    return b;
  }
  // Under the title (two lines at most), the rest of the button.
  QRectF pictureArea() const {
    const double top = size_.titleTopMargin + 2.4 * size_.fontSize + 4;
    return QRectF(8, top, size_.buttonWidth - 16, size_.buttonHeight - top - 6);
  }

 private:
  const QELFilmScrollView& model_;
  StripButtonSize size_;
  const std::map<std::string, QImage>& thumbnails_;
};

}  // namespace

FilmStripView::FilmStripView(QELFilmScrollView& model, QWidget* parent)
    : QWidget(parent), model_(model), strip_(new ButtonStrip(this)) {
  setObjectName("QELFilmScrollView");
  strip_->setObjectName("filmStrip");
  strip_->setAccessibleName("Films");
  strip_->setBackgroundColor(kStripBand);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(strip_, &ButtonStrip::buttonClicked, this, [this](int index) {
    model_.filterClicked(index);
    syncSelection();
    strip_->afterScrollFeed([this, index] {
      if (const auto report = model_.update(index); report && onReport) onReport(*report);
    });
  });
}

void FilmStripView::setButtonSize(const StripButtonSize& size) {
  if (size.buttonWidth == size_.buttonWidth && size.buttonHeight == size_.buttonHeight && size.fontSize == size_.fontSize &&
      strip_->count() == int(model_.buttons().size()))
    return;
  size_ = size;
  const double offset = strip_->contentOffset();
  reloadButtons();
  strip_->setContentOffset(offset);
  updateGeometry();
}

void FilmStripView::reloadButtons() {
  FilmButtonFactory factory(model_, size_, thumbnails_);
  strip_->rebuild(factory, int(model_.buttons().size()));
  strip_->scrollToStart();
  placeStrip();
}

void FilmStripView::syncSelection() {
  const auto& buttons = model_.buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) strip_->setButtonSelected(int(i), buttons[i].selected);
}

void FilmStripView::setThumbnail(const std::string& lookupName, const QImage& thumbnail) {
  thumbnails_[lookupName] = thumbnail;
  FilmButtonFactory factory(model_, size_, thumbnails_);
  const auto& buttons = model_.buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].lookupName == lookupName)
      if (StripButton* b = strip_->button(int(i))) b->setPicture(thumbnail, factory.pictureArea());
}

QSize FilmStripView::sizeHint() const { return {size_.buttonWidth * 4, size_.buttonHeight}; }

void FilmStripView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeStrip();
}

void FilmStripView::placeStrip() { strip_->setGeometry(0, int(slide_), width(), size_.buttonHeight); }

void FilmStripView::slide(double to, std::function<void()> done) {
  const int duration = kitDuration(kSlideMs);
  if (duration <= 0) {
    slide_ = to;
    placeStrip();
    if (done) done();
    return;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(slide_);
  animation->setEndValue(to);
  animation->setDuration(duration);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    slide_ = v.toDouble();
    placeStrip();
  });
  connect(animation, &QVariantAnimation::finished, this, [done = std::move(done)] {
    if (done) done();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FilmStripView::slideOutAndBack(std::function<void()> change) {
  slide(height(), [this, change = std::move(change)] {
    if (change) change();
    slide(0, {});
  });
}

}  // namespace orvane::ui
