#pragma once
// A render view: draws the last picture handed to it, placed in its drawable (its size
// in device pixels) as the editor places renders, on the clear colour. Pictures may be
// handed over from any thread; the view only keeps the latest and draws on the next
// paint, so the event loop never waits for a render.
#include <QWidget>
#include <cstdint>
#include <mutex>

#include "platform/image/Bitmap.h"

namespace orvane::ui {

class RenderView : public QWidget {
  Q_OBJECT
 public:
  explicit RenderView(QWidget* parent = nullptr);

  // Thread-safe: keeps `picture` as the one to draw and asks for a paint.
  void present(img::Bitmap picture, std::uint64_t request = 0);
  void clear();
  // The picture drawn last (or waiting to be drawn).
  img::Bitmap picture() const;
  // The drawable: the widget's size in device pixels.
  QSize drawableSize() const;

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
};

}  // namespace orvane::ui
