#pragma once
// The film strip (phone and tablet twins in one: they differ in button sizes only): the
// buttons of the film strip's state, each titled with its film's name and showing the
// current picture through that film once its thumbnail is made. A tap selects the film
// and scrolls it towards the middle; then the strip's state takes it and the report, if
// any, goes to `onReport`. While the category changes the buttons slide out of sight.
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "editor/QELFilmScrollView.h"
#include "editor/StripButtonSizes.h"
#include "ui/kit/ButtonStrip.h"

namespace orvane::ui {

class FilmStripView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSlideMs = 150;

  FilmStripView(QELFilmScrollView& model, QWidget* parent = nullptr);

  std::function<void(const FilmStripReport&)> onReport;

  void setButtonSize(const StripButtonSize& size);
  const StripButtonSize& buttonSize() const { return size_; }
  // Builds the buttons from the state (after it was rebuilt); the strip scrolls to its start.
  void reloadButtons();
  // Shows the state's selection.
  void syncSelection();
  void setThumbnail(const std::string& lookupName, const QImage& thumbnail);
  bool hasThumbnail(const std::string& lookupName) const { return thumbnails_.count(lookupName) > 0; }

  // The category switch: out of sight, `change` (the rebuild), back again.
  void slideOutAndBack(std::function<void()> change);

  ButtonStrip* strip() const { return strip_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeStrip();
  void slide(double to, std::function<void()> done);

  QELFilmScrollView& model_;
  ButtonStrip* strip_;
  StripButtonSize size_;
  std::map<std::string, QImage> thumbnails_;
  double slide_ = 0;  // how far the buttons are moved down, in points
};

}  // namespace orvane::ui
