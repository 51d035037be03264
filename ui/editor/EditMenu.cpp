/*
 * Puts up a popup with one button per menu action and reports the chosen one through a callback.
 * The static show creates the menu, places it on the screen, fades it in and focuses the first
 * row. A click queues the callback on the parent widget and closes the menu, which then deletes
 * itself, so a pointer to it must not be kept past that.
 */
#include "ui/editor/EditMenu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/kit/AnimationTime.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

const QColor kBackground = QColor::fromRgbF(0.137f, 0.137f, 0.122f);

}  // namespace

EditMenu::EditMenu(QWidget* parent, std::function<void(EditMenuItem)> chosen)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), chosen_(std::move(chosen)) {
  setObjectName("editMenu");
  setAccessibleName("Edit menu");
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // item() indexes items_ by the enum value, and the texts are looked up the same way, so this
  // order has to match the order of the enum.
  for (const EditMenuItem item : {EditMenuItem::Update, EditMenuItem::Rename, EditMenuItem::Organise,
                                  EditMenuItem::Delete}) {
    const QString text = kEditMenuItems[std::size_t(item)];
    auto* button = new QPushButton(text, this);
    button->setObjectName("editMenu" + text);
    button->setAccessibleName(text);
    button->setFixedSize(kWidth, kRowHeight);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(qtFont("SourceSansPro-Regular", 20));
    button->setStyleSheet(
        "QPushButton { color: #D4D4D4; background: transparent; border: none; border-radius: 12px; }"
        "QPushButton:hover, QPushButton:focus { color: #FFFFFF; background: #3A3A35; }"
        "QPushButton:pressed { color: #FFFFFF; background: #4F5B6E; }");
    // The queued call carries its own copy of the callback, as the menu may be deleted before it
    // runs. The parent is its context: if the parent is destroyed first, the call is dropped.
    connect(button, &QPushButton::clicked, this, [this, item] {
      // The choice runs once the menu has gone and the focus is back in the window, so
      // that what it opens (the name dialog) keeps the focus it takes.
      QMetaObject::invokeMethod(parentWidget(), [chosen = chosen_, item] {
        if (chosen) chosen(item);
      }, Qt::QueuedConnection);
      close();
    });
    rows->addWidget(button);
    items_.push_back(button);
  }
  setFixedSize(kWidth, kRowHeight * int(items_.size()));
}

EditMenu* EditMenu::show(QWidget* parent, const QPoint& globalPosition, std::function<void(EditMenuItem)> chosen) {
  auto* menu = new EditMenu(parent, std::move(chosen));
  // Next to the edit, above it when there is room (the strip sits low in the window),
  // and always on the screen.
  QPoint at(globalPosition.x() - kWidth / 2, globalPosition.y() - menu->height() - 6);
  if (const QScreen* screen = QGuiApplication::screenAt(globalPosition)) {
    const QRect area = screen->availableGeometry();
    // The menu is 4 x 60 = 240 high. Asked for at y 900 it starts at 900 - 240 - 6 = 654; at y 200
    // on a screen starting at 0 that would be -46, so it goes below, to 206.
    if (at.y() < area.top()) at.setY(globalPosition.y() + 6);
    // The inner max keeps the upper bound from falling under the lower one on a screen smaller
    // than the menu, which std::clamp does not allow.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - kWidth)));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - menu->height())));
  }
  menu->move(at);
  // It appears in 0.1 s.
  if (const int duration = kitDuration(100); duration > 0) {
    // The animation has no start value of its own: it fades from this 0.
    menu->setWindowOpacity(0);
    auto* appear = new QPropertyAnimation(menu, "windowOpacity", menu);
    appear->setDuration(duration);
    appear->setEndValue(1.0);
    appear->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // Qualified, because the static show of this class hides the inherited one.
  menu->QFrame::show();
  menu->items_.front()->setFocus();
  return menu;
}

QPushButton* EditMenu::item(EditMenuItem which) const { return items_[std::size_t(which)]; }

// The window background is translucent, so the corners outside the rounded panel stay see-through.
void EditMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kBackground);
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}

void EditMenu::keyPressEvent(QKeyEvent* event) {
  // With no row focused, the first counts as current. The moves wrap round: Up from row 0 gives (0
  // + 4 - 1) % 4 = 3, Down from row 3 gives 4 % 4 = 0.
  const auto focused = std::find(items_.begin(), items_.end(), focusWidget());
  const int index = focused == items_.end() ? 0 : int(focused - items_.begin());
  const int count = int(items_.size());
  switch (event->key()) {
    case Qt::Key_Up: return items_[std::size_t((index + count - 1) % count)]->setFocus();
    case Qt::Key_Down:
    case Qt::Key_Tab: return items_[std::size_t((index + 1) % count)]->setFocus();
    case Qt::Key_Return:
    case Qt::Key_Enter: return items_[std::size_t(index)]->click();
    case Qt::Key_Escape: return void(close());
    default: QFrame::keyPressEvent(event);
  }
}

}  // namespace orvane::ui
