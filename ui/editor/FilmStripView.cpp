/*
 * Turns the model's film list into strip buttons and carries taps back to the model. The model
 * owns the selection, so a tap changes it there first and the buttons are then redrawn from it.
 * Thumbnails arrive separately through `setThumbnail` and are kept by lookup name, so buttons
 * built later find them again. The category switch moves the whole strip down, runs the rebuild
 * there and moves it back.
 */
#include "ui/editor/FilmStripView.h"

#include <QPainter>

#include "ui/editor/StripLook.h"
#include "ui/kit/AnimationTime.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

// A film: its name at the top, the picture through it below, and a thin rule where a
// new pack begins.
class FilmButton final : public StripButton {
 public:
  FilmButton(const QELFilmButton& film, QWidget* parent) : StripButton(parent), firstInPack_(film.isFirstInPack) {}

 protected:
  void paintExtras(QPainter& p) override {
    // The button with tag 0 gets no rule even when it begins a pack. Below, x = 0.5 puts the
    // one-unit line on the middle of the first column.
    if (!firstInPack_ || tag() == 0) return;
    p.setPen(QPen(themeColours().hairline, 1));
    p.drawLine(QPointF(0.5, 14), QPointF(0.5, height() - 14));
  }

 private:
  bool firstInPack_;
};

// Holds references to the model and the thumbnails, so a factory must not outlive them; the view
// makes one on the stack for each use.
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
    // Pictures are keyed by `lookupName`, not by the id or the title used above. A film with no
    // thumbnail yet keeps its button without a picture.
    if (const auto it = thumbnails_.find(film.lookupName); it != thumbnails_.end())
      b->setPicture(it->second, pictureArea());
    return b;
  }
  QRectF pictureArea() const { return thumbnailArea(size_); }

 private:
  const QELFilmScrollView& model_;
  StripButtonSize size_;
  const std::map<std::string, QImage>& thumbnails_;
};

}  // namespace

FilmStripView::FilmStripView(QELFilmScrollView& model, QWidget* parent)
    : EditorStripView("filmStrip", "Films", filmButtonSize(1, false), parent), model_(model), slide_(this) {
  setObjectName("QELFilmScrollView");
  connect(strip_, &ButtonStrip::buttonClicked, this, [this](int index) {
    model_.filterClicked(index);
    syncSelection();
    strip_->afterScrollFeed([this, index] {
      // `update` runs even when `onReport` is unset, because the model has to take the selection
      // in either case.
      if (const auto report = model_.update(index); report && onReport) onReport(*report);
    });
  });
}

void FilmStripView::reloadButtons() {
  FilmButtonFactory factory(model_, size_, thumbnails_);
  strip_->rebuild(factory, int(model_.buttons().size()));
  strip_->scrollToStart();
}

void FilmStripView::syncSelection() {
  const auto& buttons = model_.buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) strip_->setButtonSelected(int(i), buttons[i].selected);
}

void FilmStripView::setThumbnail(const std::string& lookupName, const QImage& thumbnail) {
  // Stored before the buttons are touched, so a later rebuild shows it too. The loop doesn't stop
  // at the first match: several buttons may share a lookup name.
  thumbnails_[lookupName] = thumbnail;
  FilmButtonFactory factory(model_, size_, thumbnails_);
  const auto& buttons = model_.buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].lookupName == lookupName)
      if (StripButton* b = strip_->button(int(i))) b->setPicture(thumbnail, factory.pictureArea());
}

void FilmStripView::slide(double to, std::function<void()> done) {
  const int duration = kitDuration(kSlideMs);
  // Without animation the move and `done` both happen before this call returns.
  if (duration <= 0) {
    setStripTop(to);
    if (done) done();
    return;
  }
  slide_.run(stripTop(), to, duration, QEasingCurve::InOutQuad, [this](double top) { setStripTop(top); },
             std::move(done));
}

void FilmStripView::slideOutAndBack(std::function<void()> change) {
  // `change` runs once the strip's top has reached the view's height, so the rebuild isn't seen.
  slide(height(), [this, change = std::move(change)] {
    if (change) change();
    slide(0, {});
  });
}

}  // namespace orvane::ui
