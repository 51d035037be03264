#pragma once
// A render view: draws the last picture handed to it, placed in its drawable (its size
// in device pixels) as the editor places renders, on the clear colour. Pictures may be
// handed over from any thread; the view only keeps the latest and draws on the next
// paint, so the event loop never waits for a render.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <mutex>

#include "platform/image/Bitmap.h"
#include "platform/image/Geometry.h"

namespace orvane::ui {

class RenderView : public QWidget {
  Q_OBJECT
 public:
  // What the views draw behind the picture; the video's view shows its frames on it too.
  static QColor clearColour();

  explicit RenderView(QWidget* parent = nullptr);

  // Thread-safe: keeps `picture` as the one to draw and asks for a paint.
  void present(img::Bitmap picture, std::uint64_t request = 0);
  void clear();
  // The picture drawn last (or waiting to be drawn).
  img::Bitmap picture() const;
  // The drawable: the widget's size in device pixels.
  QSize drawableSize() const;
  // The zoom's view transform, in points about the view's centre (a translation, then a
  // scale); the picture is drawn through it, and nothing is rendered again.
  void setViewTransform(const img::AffineTransform& transform);
  const img::AffineTransform& viewTransform() const { return viewTransform_; }
  // Draws the picture scaled to fit the drawable (the unedited region while zoomed)
  // instead of pixel for pixel.
  void setFitsPicture(bool fits);

 signals:
  // A picture was drawn for the first time; `request` is the render request it answers.
  void frameDrawn(quint64 request);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  mutable std::mutex mutex_;
  img::Bitmap picture_;
  std::uint64_t request_ = 0;
  bool drawn_ = true;
  img::AffineTransform viewTransform_;
  bool fitsPicture_ = false;
  // The picture in the painter's fastest format, made once for transformed drawing.
  std::uint64_t generation_ = 0;  // counts the pictures handed over
  QImage transformedSource_;
  std::uint64_t transformedFor_ = 0;
};

}  // namespace orvane::ui
