#pragma once
// The film's name over the picture after a film is chosen: it appears in 0.2 s, stays,
// and fades out in 0.5 s after half a second. It never takes the pointer.
#include <QLabel>
#include <QPointer>

class QGraphicsOpacityEffect;
#include <QSequentialAnimationGroup>

namespace orvane::ui {

class FilmNameLabel : public QLabel {
  Q_OBJECT
 public:
  static constexpr int kAppearMs = 200, kHoldMs = 500, kFadeMs = 500;

  // Shown centred over `picture`.
  explicit FilmNameLabel(QWidget* picture);
  void showName(const QString& name);
  double opacity() const;
  bool isAnimating() const { return animation_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QGraphicsOpacityEffect* effect_;
  QPointer<QSequentialAnimationGroup> animation_;
};

}  // namespace orvane::ui
