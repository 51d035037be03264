#pragma once
// A tool's slider: whole positions from minimum to maximum, the tool's label drawn inside
// at the right end, a track filled up to the thumb (one-sided tools) or plain on both
// sides (two-sided ones), and an optional centre mark: a dot at a given position with a
// filled line from it to the thumb. Drawn for the light panels: the filled part in the
// active colour, the rest a hairline, the label quiet, the thumb white.
//
// Pressing anywhere on the track takes the thumb there. Every move by the user is
// reported (moved), as are the press (touchDown), the release over the slider or away
// from it (touchUp) and a double-click. The keyboard: Up and Down move one position,
// with Shift ten (each step reported as a move and a release); Delete or Backspace asks
// for a reset. Values set by the program are not reported.
#include <QAbstractSlider>
#include <QColor>
#include <QFont>
#include <optional>

namespace orvane::ui {

class ToolSlider : public QAbstractSlider {
  Q_OBJECT
 public:
  enum class Track { WhiteOnGrey, TransparentGrey };  // filled up to the thumb, or plain
  static constexpr double kThumbRadius = 12.5;

  explicit ToolSlider(QWidget* parent = nullptr);

  // The tool's label text, drawn right-aligned at the right end.
  void initLabel(const QString& text);
  const QString& labelText() const { return label_; }
  void setLabelFont(const QFont& font);

  void setTrack(Track track);
  Track track() const { return track_; }

  // The centre mark at `position` (the middle of the scale when none is given), or none.
  void displayCenterMark(bool shown, std::optional<int> position = std::nullopt);
  bool isCentreMarkShown() const { return markShown_; }
  int centreMarkPosition() const;

  // Where a position sits along the slider (the thumb's centre), and the other way.
  double xForValue(double value) const;
  int valueForX(double x) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void touchDown(int value);
  void moved(int value);
  // `byPointer`: let go by the mouse (a keyboard step is released at once).
  void touchUp(int value, bool byPointer);
  void doubleClicked();
  void resetRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void moveTo(int value);
  double trackY() const;

  QString label_;
  QFont labelFont_;
  Track track_ = Track::WhiteOnGrey;
  bool markShown_ = false;
  std::optional<int> mark_;
  bool dragging_ = false;
};

}  // namespace orvane::ui
