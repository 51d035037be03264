/*
 * Draws a settings item as flat, left-aligned text with a rule under it.
 */
#include "ui/settings/QELSettingsButton.h"

#include <QPainter>

#include "ui/shell/Theme.h"

namespace orvane::ui {

QELSettingsButton::QELSettingsButton(const QString& text, QWidget* parent) : PressableButton(parent) {
  setText(text);
  setAccessibleName(text);
  setFont(qtFont(sharedThemeManager().GetSettingsFont()));
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(56);
  setStyleSheet(
      "QPushButton { background: transparent; border: none; color: #2E3542; text-align: left; padding: 0 4px;"
      " letter-spacing: 2px; }"
      "QPushButton:focus { color: #4F5B6E; text-decoration: underline; }");
}

void QELSettingsButton::paintEvent(QPaintEvent* event) {
  // The base class paints first, so the line lands on top, and its painter is finished before
  // another opens on this widget. At the minimum height of 56 the line fills pixel row 55.
  PressableButton::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(64, 64, 64));
}

}  // namespace orvane::ui
