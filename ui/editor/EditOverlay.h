#pragma once
// A panel of the edits that opens over the editor: the page behind is dimmed and takes
// no clicks, the panel is centred in it and fades in and out in 0.2 s, Tab stays inside
// it, and Esc asks to close it (instead of closing the editor). The fade follows the
// kit's time scale.
#include <QFrame>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace orvane::ui {

class EditOverlay : public QWidget {
  Q_OBJECT
 public:
  // `parent`: the page it covers, and follows in size.
  explicit EditOverlay(QWidget* parent);

  // The panel the contents go into.
  QFrame* card() const { return card_; }
  void open(QWidget* focus);
  void close();
  bool isOpen() const { return open_; }

 signals:
  void escapePressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void fade(double to);

  QFrame* card_;
  QGraphicsOpacityEffect* effect_;
  QPropertyAnimation* animation_;
  bool open_ = false;
};

}  // namespace orvane::ui
