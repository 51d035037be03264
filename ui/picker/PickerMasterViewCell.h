#pragma once
// One cell of the album grid: the album's cover over its title. Covers and titles fade
// in (alpha given by the grid); an album without a cover shows "pickerBlankTile".
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace orvane::ui {

struct PickerMasterViewCell {
  QString title;
  const QImage* image = nullptr;  // nothing yet; a null image is the placeholder
  bool placeholder = false;
  double imageAlpha = 1, titleAlpha = 1;
  double animationSpeedSeconds = 0.5;

  void draw(QPainter& painter, const QRect& rect, double side) const;
};

}  // namespace orvane::ui
