#pragma once
// A carousel of category titles ("NEGATIVE", "SLIDE", ... or a single "MY EDITS"): one
// title per page between a left and a right arrow, turned by a swipe (a drag), the wheel,
// the arrows or the Left and Right keys, endlessly in both directions. It holds n + 40
// pages for n titles and rests on page value + 20, so there are always pages to turn to;
// after every turn it tells its listener the new value and re-centres on the page of
// that value.
#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QTimer;
#include "ui/kit/ValueAnimation.h"

namespace orvane::ui {

class CategoryCarousel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kArrowWidth = 32;
  static constexpr int kSetValueDelayMs = 100;
  static constexpr int kPageTurnMs = 250;

  explicit CategoryCarousel(QWidget* parent = nullptr);
  ~CategoryCarousel() override;

  // The name its listener tells carousels apart by ("FilmsCategoryScrollView").
  void setId(const QString& id) { id_ = id; }
  const QString& id() const { return id_; }

  // Reloads the pages; a non-empty list then selects value 0.
  void setCategoriesArray(const QStringList& titles);
  const QStringList& categoriesArray() const { return titles_; }

  // Stores the value (one below the number of titles, else ignored) at once and, 0.1 s
  // later, rests on its page without an animation; the listener is not told. The animated
  // flag is accepted for the callers' sake and not used.
  void setCurrentValue(int value, bool animated);
  int currentIntValue() const { return value_; }
  const QString& currentStringValue() const { return title_; }

  // The page the carousel rests on, the number of pages, the title a page shows, and
  // the position in pages (fractional while turning).
  int realIndex() const { return realIndex_; }
  int pageCount() const;
  QString titleOfPage(int page) const;
  double pagePosition() const { return position_; }

  // NO: no swiping and no arrows (a carousel of one title).
  void setScrollBehaviourTo(bool enabled);
  bool scrollBehaviour() const { return scrollEnabled_; }

  void setForegroundColor(const QColor& colour);
  const QColor& foregroundColor() const { return foreground_; }
  // On: the arrows take the foreground colour too.
  void setTintingIsOn(bool on);
  bool tintingIsOn() const { return tinting_; }

  QAbstractButton* leftArrow() const { return left_; }
  QAbstractButton* rightArrow() const { return right_; }
  // The arrows' turns: to the page before or after the resting one, animated; both arrows
  // are disabled until the turn ends.
  void scrollLeft();
  void scrollRight();
  bool isTurning() const { return animation_.isRunning(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void changedCategoryTo(orvane::ui::CategoryCarousel* carousel, int value, const QString& title);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double pageWidth() const;
  void turnTo(int page);
  // The end of a swipe or of an arrow's turn.
  void processScrollView();
  void restOn(int page);
  void updateArrows();
  void stopAnimation();

  QString id_;
  QStringList titles_;
  int value_ = 0;
  QString title_;
  int realIndex_ = 20;
  double position_ = 20;
  bool scrollEnabled_ = true;
  bool tinting_ = false;
  QColor foreground_ = Qt::white;
  QAbstractButton* left_;
  QAbstractButton* right_;
  QTimer* settle_;
  ValueAnimation animation_;
  bool dragging_ = false;
  double dragStartX_ = 0, dragStartPosition_ = 0;
  int wheelRemainder_ = 0;
};

}  // namespace orvane::ui
