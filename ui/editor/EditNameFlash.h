#pragma once
// The name of the edit being tried, shown large over the picture for a moment: it grows
// in from three quarters of its size in 0.2 s, stays, and fades out in 0.5 s after 0.5 s.
#include <QWidget>

class QVariantAnimation;

namespace orvane::ui {

class EditNameFlash : public QWidget {
  Q_OBJECT
 public:
  explicit EditNameFlash(QWidget* over);
  void flash(const QString& name);
  QString name() const { return name_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString name_;
  double scale_ = 1, opacity_ = 0;
  QVariantAnimation* in_;
  QVariantAnimation* out_;
};

}  // namespace orvane::ui
