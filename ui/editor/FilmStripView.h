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
#include "ui/editor/EditorStripView.h"
#include "ui/kit/ValueAnimation.h"

namespace orvane::ui {

class FilmStripView : public EditorStripView {
  Q_OBJECT
 public:
  static constexpr int kSlideMs = 150;

  FilmStripView(QELFilmScrollView& model, QWidget* parent = nullptr);

  std::function<void(const FilmStripReport&)> onReport;

  // Builds the buttons from the state (after it was rebuilt); the strip scrolls to its start.
  void reloadButtons() override;
  // Shows the state's selection.
  void syncSelection();
  void setThumbnail(const std::string& lookupName, const QImage& thumbnail);
  bool hasThumbnail(const std::string& lookupName) const { return thumbnails_.count(lookupName) > 0; }

  // The category switch: out of sight, `change` (the rebuild), back again.
  void slideOutAndBack(std::function<void()> change);

  bool isSliding() const { return slide_.isRunning(); }

 private:
  void slide(double to, std::function<void()> done);

  QELFilmScrollView& model_;
  std::map<std::string, QImage> thumbnails_;
  ValueAnimation slide_;
};

}  // namespace orvane::ui
