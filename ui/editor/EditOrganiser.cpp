/*
 * Lets the user reorder, rename, delete and export saved edits through a list whose row order is
 * itself the working state. openWith fills the rows and opens the panel, moves by mouse or
 * keyboard both end in moveRow, and order and chosen read the uuids back from the rows. Rename,
 * delete, export and Done change no edit here: they emit signals, and follow then brings the rows
 * in line with a changed set of edits. Calling openWith instead of follow at that point would
 * throw away the order made so far.
 */
#include "ui/editor/EditOrganiser.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

// The name is for display and may change through follow; the uuid stored under this role is what
// identifies a row in lookups and signals.
constexpr int kUuidRole = Qt::UserRole;
constexpr int kMostRowsShown = 7;
constexpr int kFooterGap = 150;  // between close and confirm

// A row: the name in white, and a grip on the right that says it can be dragged.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The width comes from the base class, but the height is fixed, because fitHeight multiplies
    // the same constant to size the list.
    return {QStyledItemDelegate::sizeHint(option, index).width(), EditOrganiserList::kCellHeight};
  }
  // Paints the whole row without calling the base class, so selection and focus show only through
  // what is drawn here.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(4, 2, -4, -2);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
      p->setPen(Qt::NoPen);
      p->setBrush(QColor("#4F5B6E"));
      p->drawRoundedRect(r, 8, 8);
    }
    if (option.state & QStyle::State_HasFocus) {
      p->setPen(QPen(QColor("#A9ADB5"), 1, Qt::DotLine));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
    }
    p->setPen(Qt::white);
    p->setFont(option.font);
    // The name stops 44 pixels short of the right edge and the grip starts 30 short of it, which
    // leaves a gap of 14. The grip is 16 wide, so another 14 remain beyond it.
    const QRect text = r.adjusted(14, 0, -44, 0);
    // Line breaks and runs of spaces become single spaces, so that the name stays on one line
    // before it is elided.
    const QString name = index.data(Qt::DisplayRole).toString().simplified();
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, option.fontMetrics.elidedText(name, Qt::ElideRight, text.width()));
    p->setPen(QPen(QColor("#8C9098"), 2, Qt::SolidLine, Qt::RoundCap));
    const int x = r.right() - 30, y = r.center().y();
    for (int dy : {-6, 0, 6}) p->drawLine(x, y + dy, x + 16, y + dy);
    p->restore();
  }
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QString& accessible,
                        bool primary = false) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAccessibleName(accessible);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(qtFont("SourceSansPro-Regular", 16));
  b->setMinimumHeight(36);
  b->setStyleSheet(primary ? "QPushButton { color: #FFFFFF; background: #4F5B6E; border: none; border-radius: 8px;"
                             " padding: 0 22px; } QPushButton:focus { border: 1px solid #FFFFFF; }"
                           : "QPushButton { color: #D4D4D4; background: transparent; border: 1px solid #55585F;"
                             " border-radius: 8px; padding: 0 14px; } QPushButton:focus { border-color: #A9ADB5; }"
                             "QPushButton:disabled { color: #6B6E75; border-color: #3E4047; }");
  return b;
}

}  // namespace

EditOrganiserList::EditOrganiserList(QWidget* parent) : QListWidget(parent) {
  setObjectName("editsTable");
  setAccessibleName("Edits in their order; drag a row, or Alt+Up and Alt+Down, to move it");
  setItemDelegate(new RowDelegate(this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Qt's own drag and drop stays off, since the mouse handlers below move the rows and both would
  // answer the same gesture.
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFont(qtFont("SourceSansPro-Regular", 18));
  setStyleSheet("QListWidget { background: transparent; border: none; outline: none; }");
}

// The target is the row's index after the move. With A B C D, moving 0 to 2 takes A out, leaving B
// C D, and inserts it at 2, giving B C A D. Indexes out of range are ignored, which callers rely
// on at the ends of the list. takeItem hands the item over and insertItem gives it back to the
// list.
void EditOrganiserList::moveRow(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count() || from == to) return;
  QListWidgetItem* item = takeItem(from);
  insertItem(to, item);
  clearSelection();
  setCurrentItem(item);
  item->setSelected(true);
  scrollToItem(item);
}

void EditOrganiserList::mousePressEvent(QMouseEvent* event) {
  // A press with another button or on an empty spot leaves -1, which keeps mouseMoveEvent from
  // starting a drag.
  pressedRow_ = event->button() == Qt::LeftButton ? row(itemAt(event->position().toPoint())) : -1;
  pressedAt_ = event->position().toPoint();
  dragging_ = false;
  QListWidget::mousePressEvent(event);
}

void EditOrganiserList::mouseMoveEvent(QMouseEvent* event) {
  if (pressedRow_ < 0 || !(event->buttons() & Qt::LeftButton)) return QListWidget::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  // Small movements are swallowed, not passed on, so a shaky click neither moves a row nor starts
  // the base class's selecting by dragging.
  if (!dragging_ && (at - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
  if (!dragging_) {
    dragging_ = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
  }
  // The row follows the pointer; above or below the list it goes to the first or last
  // place, and the list scrolls along.
  int target = row(itemAt(QPoint(viewport()->width() / 2, at.y())));
  // No row lies under the pointer: above the list the target is row 0, otherwise the last row.
  if (target < 0) target = at.y() < 0 ? 0 : count() - 1;
  // Within 25 pixels of the top or bottom edge each mouse move scrolls the list by 10 pixels. A
  // pointer held still does not scroll it.
  if (at.y() < kCellHeight / 2) verticalScrollBar()->setValue(verticalScrollBar()->value() - kCellHeight / 5);
  if (at.y() > viewport()->height() - kCellHeight / 2)
    verticalScrollBar()->setValue(verticalScrollBar()->value() + kCellHeight / 5);
  if (target != pressedRow_) {
    moveRow(pressedRow_, target);
    // The dragged row now sits at the target, so the next move has to start from there; with the
    // old index a different row would be moved.
    pressedRow_ = target;
  }
  event->accept();
}

void EditOrganiserList::mouseReleaseEvent(QMouseEvent* event) {
  // Remembered before the reset below, because the end of a drag is consumed here while a plain
  // click still goes to the base class.
  const bool dragged = dragging_;
  pressedRow_ = -1;
  dragging_ = false;
  viewport()->unsetCursor();
  if (dragged) return event->accept();
  QListWidget::mouseReleaseEvent(event);
}

// Alt+Up on the first row asks for row -1 and Alt+Down on the last for count(); moveRow ignores
// both, as it does when no row is current. Rename and delete need a current row.
void EditOrganiserList::keyPressEvent(QKeyEvent* event) {
  const int at = currentRow();
  if (event->modifiers() & Qt::AltModifier) {
    if (event->key() == Qt::Key_Up) return moveRow(at, at - 1);
    if (event->key() == Qt::Key_Down) return moveRow(at, at + 1);
  }
  if (event->key() == Qt::Key_F2 && at >= 0) return emit renameRequested();
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && at >= 0) return emit deleteRequested();
  QListWidget::keyPressEvent(event);
}

EditOrganiser::EditOrganiser(QWidget* page) : EditOverlay(page) {
  setObjectName("EditOrganiserTableView");
  card()->setAccessibleName("Organise edits");
  header_ = new QLabel("Organise", card());
  header_->setObjectName("organiserHeader");
  header_->setFont(qtFont("SourceSansPro-Regular", 22));
  header_->setStyleSheet("color: #FFFFFF;");
  header_->setAlignment(Qt::AlignCenter);
  header_->setFixedHeight(50);
  list_ = new EditOrganiserList(card());
  list_->setFixedWidth(340);
  rename_ = makeButton(card(), "organiserRename", "Rename", "Rename the chosen edit");
  delete_ = makeButton(card(), "organiserDelete", "Delete", "Delete the chosen edit");
  export_ = makeButton(card(), "organiserExport", "Export\u2026", "Export the chosen edits to a file");
  close_ = makeButton(card(), "organiserClose", "Close", "Close without changing the order");
  done_ = makeButton(card(), "organiserDone", "Done", "Keep this order", true);

  auto* column = new QVBoxLayout(card());
  column->setContentsMargins(16, 6, 16, 16);
  column->setSpacing(8);
  column->addWidget(header_);
  column->addWidget(list_);
  auto* actions = new QHBoxLayout;
  actions->addWidget(rename_);
  actions->addWidget(delete_);
  actions->addStretch();
  actions->addWidget(export_);
  column->addLayout(actions);
  auto* footer = new QHBoxLayout;
  footer->addStretch();
  footer->addWidget(close_);
  footer->addSpacing(kFooterGap);
  footer->addWidget(done_);
  footer->addStretch();
  column->addLayout(footer);

  // Done and Close only emit; closing the panel is left to whoever listens. Esc takes the same
  // path as Close.
  connect(done_, &QPushButton::clicked, this, [this] { emit rearranged(order()); });
  connect(close_, &QPushButton::clicked, this, &EditOrganiser::closed);
  connect(this, &EditOverlay::escapePressed, this, &EditOrganiser::closed);
  // The button, F2 and a double click share this step, and the delete button and key share the
  // next one. An empty uuid means that no row is current, and nothing is emitted.
  const auto rename = [this] {
    if (const std::string uuid = currentUuid(); !uuid.empty()) emit renameRequested(uuid);
  };
  const auto remove = [this] {
    if (const std::string uuid = currentUuid(); !uuid.empty()) emit deleteRequested(uuid);
  };
  connect(rename_, &QPushButton::clicked, this, rename);
  connect(list_, &EditOrganiserList::renameRequested, this, rename);
  connect(list_, &QListWidget::itemDoubleClicked, this, rename);
  connect(delete_, &QPushButton::clicked, this, remove);
  connect(list_, &EditOrganiserList::deleteRequested, this, remove);
  connect(export_, &QPushButton::clicked, this, [this] {
    std::vector<std::string> uuids = chosen();
    emit exportRequested(uuids.empty() ? order() : uuids);
  });
  connect(list_, &QListWidget::itemSelectionChanged, this, &EditOrganiser::updateButtons);
  connect(list_, &QListWidget::currentRowChanged, this, &EditOrganiser::updateButtons);
}

void EditOrganiser::addRow(const QELEdit& edit, int at) {
  auto* item = new QListWidgetItem(QString::fromStdString(edit.editName));
  item->setData(kUuidRole, QString::fromStdString(edit.uuid));
  item->setToolTip(QString::fromStdString(edit.editName));
  // Leaving out the editable flag prevents typing into the row, so a double click ends in the
  // rename signal instead.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (at < 0) list_->addItem(item);
  else list_->insertItem(at, item);
}

// Starts afresh from the given order. The height is set before opening, so the card is laid out at
// its final size, and the list gets the focus for its keys to work at once.
void EditOrganiser::openWith(const std::vector<QELEdit>& edits) {
  list_->clear();
  for (const QELEdit& edit : edits) addRow(edit);
  if (list_->count()) list_->setCurrentRow(0);
  fitHeight();
  updateButtons();
  open(list_);
}

void EditOrganiser::follow(const std::vector<QELEdit>& edits) {
  // Read before any row goes, as removing the current row makes the list choose another.
  const std::string current = currentUuid();
  // Runs from the end because taking a row out shifts the ones after it; going forwards would skip
  // the row that moves into the gap. takeItem gives up ownership, hence the delete.
  for (int i = list_->count() - 1; i >= 0; --i) {
    const std::string uuid = list_->item(i)->data(kUuidRole).toString().toStdString();
    const auto it = std::find_if(edits.begin(), edits.end(), [&](const QELEdit& e) { return e.uuid == uuid; });
    if (it == edits.end()) delete list_->takeItem(i);
    else list_->item(i)->setText(QString::fromStdString(it->editName));
  }
  // Taken after the removals, so it holds the surviving rows in the user's order. Edits not among
  // them are appended, whatever their place in the incoming list.
  const std::vector<std::string> shown = order();
  for (const QELEdit& edit : edits)
    if (std::find(shown.begin(), shown.end(), edit.uuid) == shown.end()) addRow(edit);
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->data(kUuidRole).toString().toStdString() == current) list_->setCurrentRow(i);
  // Reached without a current row, for example when the list was empty and has just gained its
  // first edit.
  if (list_->currentRow() < 0 && list_->count()) list_->setCurrentRow(0);
  fitHeight();
  updateButtons();
}

std::vector<std::string> EditOrganiser::order() const {
  std::vector<std::string> uuids;
  for (int i = 0; i < list_->count(); ++i) uuids.push_back(list_->item(i)->data(kUuidRole).toString().toStdString());
  return uuids;
}

// Walks the rows from top to bottom, so the result follows the list and not the order in which
// rows were clicked.
std::vector<std::string> EditOrganiser::chosen() const {
  std::vector<std::string> uuids;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) uuids.push_back(list_->item(i)->data(kUuidRole).toString().toStdString());
  return uuids;
}

std::string EditOrganiser::currentUuid() const {
  const QListWidgetItem* item = list_->currentItem();
  return item ? item->data(kUuidRole).toString().toStdString() : std::string();
}

// Rename and delete act on the current row, whereas export needs just one row in the list, since
// with nothing selected it takes them all.
void EditOrganiser::updateButtons() {
  const bool one = list_->currentItem() != nullptr;
  rename_->setEnabled(one);
  delete_->setEnabled(one);
  export_->setEnabled(list_->count() > 0);
}

void EditOrganiser::fitHeight() {
  // An empty list keeps the height of one row and a long one scrolls after seven: 0 edits give 54
  // pixels, 3 give 154 and 20 give 354.
  const int rows = std::clamp(list_->count(), 1, kMostRowsShown);
  list_->setFixedHeight(rows * EditOrganiserList::kCellHeight + 4);
}

}  // namespace orvane::ui
