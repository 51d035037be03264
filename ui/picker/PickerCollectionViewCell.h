#pragma once
// One cell of the asset grid: what it shows and how it is drawn. The grid keeps no
// widget per cell; it draws each cell in view from this description.
#include <QImage>
#include <QRect>
#include <QString>
#include <string>

class QPainter;

namespace orvane::ui {

struct PickerCollectionViewCell {
  std::string assetIdentifier;  // the asset the cell shows
  const QImage* thumbnailImage = nullptr;
  bool favoriteBadge = false;
  bool rawBadge = false;
  QString durationLabel;  // videos only

  void draw(QPainter& painter, const QRect& rect) const;
};

}  // namespace orvane::ui
