/*
 * Builds the card of options once, in the constructor, and afterwards keeps its controls in step
 * with the panel model. A click or toggle is written to the model; tab and option clicks are
 * followed by refresh(), which reads the model back and sets the checks and the visible group from
 * it. The fraction shown_ drives both the card's position and the depth of the dimming. The ways
 * of closing meet in slideOut(), which hides the view and then emits closed. The view stays hidden
 * until slideIn().
 */
#include "ui/output/ExportOptionsView.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <cmath>

#include "ui/kit/PageStack.h"
#include "ui/output/ExportArtwork.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr int kRowHeight = 55;
constexpr int kSlideMs = 300;
constexpr int kSwipeDistance = 60;
const QColor kCard(28, 27, 26);
const QColor kText("#E6E3E5");
const QColor kOptionText = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
const QColor kSeparator(74, 74, 74);
const QColor kTabChosen(44, 44, 44);

QFont panelFont() { return qtFont("SourceSansPro-Regular", 18); }

QLabel* label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(panelFont());
  l->setStyleSheet(QString("color: %1; background: transparent;").arg(kText.name()));
  return l;
}

QWidget* separator(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, kSeparator);
  line->setPalette(p);
  return line;
}

// A row of the card: a label at the left, a control at the right.
QWidget* switchRow(const QString& text, ToggleSwitch* toggle, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setFixedHeight(kRowHeight);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 0, 16, 0);
  layout->addWidget(label(text, row));
  layout->addStretch();
  toggle->setParent(row);
  toggle->setAccessibleName(text);
  // The card is dark: the switch's off and focus colours are made for it.
  toggle->setOffColour(QColor::fromRgbF(0.302f, 0.302f, 0.302f));
  toggle->setFocusColour(kText);
  layout->addWidget(toggle);
  return row;
}

// A checkable tab: Qt flips its check on a click, and the view's refresh() then sets it from the
// model, so a click on the chosen tab leaves it chosen.
class TabButton : public QPushButton {
 public:
  TabButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCheckable(true);
    setFont(panelFont());
    setAccessibleName(text + " export options");
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kRowHeight);
    setStyleSheet(QString("QPushButton { color: %1; background: transparent; border: none; }"
                          "QPushButton:checked { background: %2; }"
                          "QPushButton:focus { text-decoration: underline; }")
                      .arg(kText.name(), kTabChosen.name()));
  }
};

}  // namespace

QELExportOptionButton::QELExportOptionButton(const ExportOptionRow& row, QWidget* parent)
    : QAbstractButton(parent), tag_(row.tag) {
  setText(QString::fromStdString(row.title));
  setAccessibleName(text());
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kRowHeight);
  setFont(panelFont());
}

// The title's box stops 40 short of the right edge. The tick takes 16 of margin and 18 of width
// there, which leaves a gap of 6 between them.
void QELExportOptionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), isDown() ? QColor(24, 24, 24) : Qt::black);
  p.setPen(kOptionText);
  p.setFont(font());
  p.drawText(rect().adjusted(13, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (isChecked()) {
    const QSize tick(18, 14);
    exportArtwork("confirm-no-padding").paint(&p, QRect(QPoint(width() - 16 - tick.width(), (height() - tick.height()) / 2), tick));
  }
  if (hasFocus()) {
    p.setPen(QPen(themeColours().active, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

// makeGroup() creates cinematic_ and fills the button groups, so it has to run before the
// connections that use them.
ExportOptionsView::ExportOptionsView(ExportOptionsPanel& panel, QWidget* editorMainView)
    : QWidget(editorMainView), panel_(panel), slide_(this) {
  setObjectName("exportOptionsView");
  setAccessibleName("Export Options");
  setFocusPolicy(Qt::StrongFocus);
  editorMainView->installEventFilter(this);

  content_ = new QWidget(this);
  content_->setObjectName("exportOptionsContent");
  content_->setAttribute(Qt::WA_StyledBackground, false);
  content_->installEventFilter(this);
  auto* card = new QVBoxLayout(content_);
  card->setContentsMargins(0, 0, 0, 0);
  card->setSpacing(0);

  // Header: the title, centred, and the close button.
  auto* header = new QWidget(content_);
  header->setFixedHeight(kRowHeight);
  auto* headerLayout = new QHBoxLayout(header);
  // The left margin equals the close button's width of 55, which centres the title over the whole
  // card.
  headerLayout->setContentsMargins(55, 0, 0, 0);
  QLabel* title = label("Export Options", header);
  title->setAlignment(Qt::AlignCenter);
  headerLayout->addWidget(title, 1);
  auto* close = new QPushButton(header);
  close->setObjectName("exportOptionsClose");
  close->setAccessibleName("Close the export options");
  close->setIcon(exportArtwork("Icon Cancel"));
  close->setIconSize({22, 22});
  close->setFixedSize(55, kRowHeight);
  close->setCursor(Qt::PointingHandCursor);
  close->setStyleSheet("QPushButton { border: none; background: transparent; }"
                       "QPushButton:focus { background: #2C2C2C; }");
  headerLayout->addWidget(close);
  close_ = close;
  card->addWidget(header);
  card->addWidget(separator(content_));

  scroll_ = new QScrollArea(content_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
  auto* rows = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);

  dateStamp_ = new ToggleSwitch;
  dateStamp_->setObjectName("exportDateStampSwitch");
  rowsLayout->addWidget(switchRow("Date stamp", dateStamp_, rows));

  auto* tabs = new QWidget(rows);
  auto* tabsLayout = new QHBoxLayout(tabs);
  tabsLayout->setContentsMargins(0, 0, 0, 0);
  tabsLayout->setSpacing(0);
  photoTab_ = new TabButton("Photo", tabs);
  photoTab_->setObjectName("exportPhotoTab");
  videoTab_ = new TabButton("Video", tabs);
  videoTab_->setObjectName("exportVideoTab");
  tabsLayout->addWidget(photoTab_, 1);
  tabsLayout->addWidget(videoTab_, 1);
  rowsLayout->addWidget(tabs);

  photoButtons_ = new QButtonGroup(this);
  videoButtons_ = new QButtonGroup(this);
  photoGroup_ = makeGroup(panel_.photoRows(), photoButtons_, false);
  videoGroup_ = makeGroup(panel_.videoRows(), videoButtons_, true);
  photoGroup_->setParent(rows);
  videoGroup_->setParent(rows);
  rowsLayout->addWidget(photoGroup_);
  rowsLayout->addWidget(videoGroup_);
  rowsLayout->addStretch();
  scroll_->setWidget(rows);
  card->addWidget(scroll_, 1);

  connect(close_, &QAbstractButton::clicked, this, &ExportOptionsView::slideOut);
  connect(dateStamp_, &QAbstractButton::toggled, this, [this](bool on) {
    if (on != panel_.dateStampOn()) panel_.setDateStamp(on);
  });
  connect(cinematic_, &QAbstractButton::toggled, this, [this](bool on) {
    if (on != panel_.cinematicOn()) panel_.setCinematic(on);
  });
  connect(photoTab_, &QAbstractButton::clicked, this, [this] {
    panel_.selectTab(ExportOptionsTab::Photo);
    refresh();
  });
  connect(videoTab_, &QAbstractButton::clicked, this, [this] {
    panel_.selectTab(ExportOptionsTab::Video);
    refresh();
  });
  // idClicked comes from a user's click and not from setChecked(), so refresh() cannot set this
  // off again.
  for (QButtonGroup* group : {photoButtons_, videoButtons_})
    connect(group, &QButtonGroup::idClicked, this, [this](int tag) {
      panel_.optionPressed(tag);
      refresh();
    });
  hide();
}

// Returns the box without a parent, which the caller sets. Three rows with the cinematic switch
// give three buttons, two lines between them, one more line and the switch row: seven items.
QWidget* ExportOptionsView::makeGroup(const std::vector<ExportOptionRow>& rows, QButtonGroup* group, bool withCinematic) {
  auto* box = new QWidget;
  box->setAutoFillBackground(true);
  QPalette p = box->palette();
  p.setColor(QPalette::Window, Qt::black);
  box->setPalette(p);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  group->setExclusive(true);
  for (const ExportOptionRow& row : rows) {
    if (layout->count() > 0) layout->addWidget(separator(box));
    auto* button = new QELExportOptionButton(row, box);
    button->setObjectName(QString("exportOption%1").arg(row.tag));
    group->addButton(button, row.tag);
    // One map serves both tabs, so codes must differ across the two lists; a repeated one would
    // leave only the later button here.
    buttons_[row.code] = button;
    layout->addWidget(button);
  }
  if (withCinematic) {
    layout->addWidget(separator(box));
    cinematic_ = new ToggleSwitch;
    cinematic_->setObjectName("exportCinematicSwitch");
    layout->addWidget(switchRow(QString::fromUtf8(kCinematicTitle), cinematic_, box));
  }
  return box;
}

QELExportOptionButton* ExportOptionsView::optionButton(const std::string& code) const {
  const auto found = buttons_.find(code);
  return found == buttons_.end() ? nullptr : found->second;
}

void ExportOptionsView::refresh() {
  const bool photo = panel_.tab() == ExportOptionsTab::Photo;
  photoTab_->setChecked(photo);
  videoTab_->setChecked(!photo);
  photoGroup_->setVisible(photo);
  videoGroup_->setVisible(!photo);
  // The groups are radio buttons: the model's choice is the one ticked, or none.
  for (QButtonGroup* group : {photoButtons_, videoButtons_}) {
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // the ticks are cleared and set, and restored below.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  }
  if (const auto code = panel_.selectedPhotoCode()) {
    if (auto* b = optionButton(*code)) b->setChecked(true);
  }
  if (const auto code = panel_.selectedVideoCode()) {
    if (auto* b = optionButton(*code)) b->setChecked(true);
  }
  photoButtons_->setExclusive(true);
  videoButtons_->setExclusive(true);
  // Mutes both switches while they are set, so their toggled handlers do not run for a change the
  // user did not make.
  const QSignalBlocker stamp(dateStamp_), cinematic(cinematic_);
  dateStamp_->setChecked(panel_.dateStampOn());
  cinematic_->setChecked(panel_.cinematicOn());
}

// willShow() comes before refresh(), so the controls show what the model holds after it. The slide
// begins at the current shown_, which need not be 0 if the card was on its way out.
void ExportOptionsView::slideIn() {
  closing_ = false;
  panel_.willShow();
  refresh();
  setGeometry(parentWidget()->rect());
  show();
  raise();
  setFocus();
  (panel_.tab() == ExportOptionsTab::Photo ? photoTab_ : videoTab_)->setFocus();
  animateSlide(1, {});
}

// closing_ stays set until the next slideIn(), so further requests are ignored and one closing
// does not start a second slide.
void ExportOptionsView::slideOut() {
  if (closing_) return;
  closing_ = true;
  animateSlide(0, [this] {
    hide();
    emit closed();
  });
}

// The time follows the distance left: from 0.5 to 0 it is 300 * 0.5 = 150 ms. With animations off,
// or already at the target, the value is set at once and `done` runs before this returns.
void ExportOptionsView::animateSlide(double to, std::function<void()> done) {
  slide_.stop();
  const int ms = PageStack::animationsEnabled() ? int(kSlideMs * std::abs(to - shown_)) : 0;
  if (ms == 0) {
    shown_ = to;
    placeContent();
    update();
    if (done) done();
    return;
  }
  slide_.run(shown_, to, ms, to > shown_ ? QEasingCurve::OutCubic : QEasingCurve::InCubic, [this](double value) {
    shown_ = value;
    placeContent();
    update();
  }, std::move(done));
}

// Leaves the fraction shown_ of the card's height in view. For a view 800 high and a card of 600,
// shown_ 0.5 puts the top at 800 - 300 = 500; 0 puts it at 800, just below the edge.
void ExportOptionsView::placeContent() {
  const auto g = ExportOptionsPanel::contentGeometry(width(), height());
  const int w = int(std::lround(g.width)), h = int(std::lround(g.height));
  const int top = height() - int(std::lround(h * shown_));
  content_->setGeometry((width() - w) / 2, top, w, h);
}

void ExportOptionsView::resizeEvent(QResizeEvent*) { placeContent(); }

bool ExportOptionsView::event(QEvent* event) {
  // Esc closes the panel before the window's own Esc shortcut sees it.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      // Accepting the override makes Qt deliver the key as an ordinary press, and that press does
      // the closing.
      if (event->type() == QEvent::KeyPress) slideOut();
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

// The stops are collected afresh on each call, because a tab change swaps the groups:
// isVisibleTo() drops the hidden one's buttons.
bool ExportOptionsView::focusNextPrevChild(bool next) {
  // Tab and Backtab go round the card's controls while it is open.
  QList<QWidget*> stops;
  for (QWidget* w : content_->findChildren<QWidget*>())
    if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops << w;
  if (stops.isEmpty()) return false;
  const qsizetype at = stops.indexOf(focusWidget());
  // Going back adds size - 1 rather than subtracting 1, so the index cannot turn negative: from 0
  // of 6 it is 5 % 6 = 5. When none of the stops has focus, both directions begin at the first.
  const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : stops.size() - 1)) % stops.size();
  stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  // Brings a row that is scrolled out of sight into view; the close button lies outside the
  // scrolled widget and needs none.
  scroll_->ensureWidgetVisible(stops[to]);
  return true;
}

bool ExportOptionsView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  if (watched == content_) {
    if (event->type() == QEvent::Paint) {
      QPainter p(content_);
      p.setRenderHint(QPainter::Antialiasing);
      // The path runs 15 below the card, where the lower pair of rounded corners is cut off.
      QPainterPath card;
      // The card's top corners are rounded; its foot sits on the window's bottom edge.
      card.addRoundedRect(QRectF(content_->rect()).adjusted(0, 0, 0, 15), 15, 15);
      p.fillPath(card, kCard);
      return true;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates, because positions relative to the card would shift if it moved under the
    // pointer.
    if (event->type() == QEvent::MouseButtonPress) swipeFrom_ = mouse->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonRelease) swipeFrom_.reset();
    // With a press at y 400, a move to 460 does nothing and one to 461 closes.
    if (event->type() == QEvent::MouseMove && swipeFrom_ &&
        mouse->globalPosition().toPoint().y() - swipeFrom_->y() > kSwipeDistance) {
      swipeFrom_.reset();
      slideOut();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The dimming deepens with the slide, from clear at 0 to half opaque at 1.
void ExportOptionsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor dim(19, 18, 17);
  dim.setAlphaF(float(0.5 * shown_));
  p.fillRect(rect(), dim);
}

// Presses that the card's widgets leave unhandled also travel up to here, hence the test of the
// position. The event stays accepted, so it does not go on to the editor behind.
void ExportOptionsView::mousePressEvent(QMouseEvent* event) {
  // A click on the dimmed area around the card closes the panel.
  if (!content_->geometry().contains(event->position().toPoint())) slideOut();
}

void ExportOptionsView::keyPressEvent(QKeyEvent* event) {
  // Up and Down move along the rows, as Tab does.
  if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
    focusNextPrevChild(event->key() == Qt::Key_Down);
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace orvane::ui
