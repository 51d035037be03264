/*
 * Fills a column with a category title over a strip of export buttons, and passes presses from the
 * widgets to the strip model. Loading a category stores its catalogue and forces a rebuild; a
 * resize asks for one too, but it goes ahead only when the device type differs from the last one
 * built. The model is set up first in a rebuild, because the button factory reads its sizes and
 * titles. On a click the model decides which option name, if any, reaches the callback.
 */
#include "ui/output/ExportStripView.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "shell/DeviceTypeManager.h"
#include "shell/WindowLayout.h"
#include "ui/kit/ButtonStrip.h"
#include "ui/kit/CategoryCarousel.h"
#include "ui/kit/PanelLook.h"
#include "ui/output/ExportArtwork.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

// The destinations' buttons in the panels' look: the option's picture over the whole
// button (its icon above the title, quiet, white while the button is down and selected),
// its name word-wrapped from 80 points down.
class ExportButtonFactory final : public StripButtonFactory {
 public:
  // Keeps a reference to the strip, so the strip must be set up before the factory is used and
  // must outlive it; rebuild() makes one on the stack for a single pass.
  ExportButtonFactory(const ExportStrip& strip, qreal ratio) : strip_(strip), ratio_(ratio) {}
  int buttonWidth() const override { return int(std::lround(strip_.metrics().width)); }
  int buttonHeight() const override { return int(std::lround(strip_.metrics().height)); }
  StripButton* makeButton(int index, QWidget* parent) override {
    const ExportStripButton& model = strip_.buttons()[std::size_t(index)];
    auto* b = new StripButton(parent);
    const QString title = QString::fromStdString(model.exportOptionName);
    b->setText(title);
    // Line breaks in a title become spaces here, so "UPDATE\nORIGINAL" gives "exportButton:UPDATE
    // ORIGINAL".
    b->setObjectName("exportButton:" + QString(title).replace('\n', ' '));
    // Lowers the whole title, then puts back a capital first letter: "UPDATE\nORIGINAL" is
    // announced as "Update original".
    b->setAccessibleName(QString(title).replace('\n', ' ').toLower().replace(0, 1, title.left(1).toUpper()));
    const QFont font = qtFont("SourceSansPro-Regular", strip_.metrics().titleFontSize);
    // 80 points down, unless a title of two lines ("UPDATE\nORIGINAL") would not fit
    // the button at this font's line height: it then starts as low as it can.
    const int lines = int(title.count('\n')) + 1;
    // With a button 120 high and a line spacing of 22, one title line leaves 120 - 22 - 2 = 96, so
    // 80 wins; two lines leave 120 - 44 - 2 = 74, and the title starts there.
    const StripButtonStyle style =
        panelButtonStyle(strip_.metrics().titleFontSize,
                         std::min(80, buttonHeight() - lines * QFontMetrics(font).lineSpacing() - 2));
    b->setStripStyle(style);
    const QSize size(buttonWidth(), buttonHeight());
    const QIcon art = exportArtwork(model.qelExportOptionEntity.imageName.c_str());
    // The size is in logical units; the ratio asks for enough pixels to stay sharp on a dense
    // screen.
    const QImage drawing = art.pixmap(size, ratio_).toImage();
    // One drawing is tinted twice, so the picture takes the title's colour in both the normal and
    // the selected state.
    b->setPicture(tinted(drawing, style.titleColor), QRectF(QPointF(0, 0), QSizeF(size)),
                  tinted(drawing, style.selectedTitleColor));
    b->setPictureCornerRadius(0);
    return b;
  }

 private:
  const ExportStrip& strip_;
  qreal ratio_;
};

}  // namespace

QELExportOptionsScrollView::QELExportOptionsScrollView(QWidget* parent)
    : QWidget(parent), carousel_(new CategoryCarousel(this)), buttons_(new ButtonStrip(this)) {
  setObjectName("exportOptionsScrollView");
  carousel_->setObjectName("exportCategoryScrollView");
  carousel_->setId("ExportCategoryScrollView");
  carousel_->setScrollBehaviourTo(false);
  // Keyboard focus passes over the title and goes to the buttons.
  carousel_->setFocusPolicy(Qt::NoFocus);
  buttons_->setObjectName("exportButtons");
  buttons_->setAccessibleName("Export destinations");
  auto* layout = new QVBoxLayout(this);
  setUpPanelColumn(*layout);
  layout->addWidget(carousel_);
  layout->addWidget(buttons_, 0, Qt::AlignHCenter);

  connect(buttons_, &ButtonStrip::buttonPressed, this, [this](int index) {
    strip_.touchDown(index);
    buttons_->setButtonSelected(index, true);
  });
  // The highlight is cleared before the callback runs, whether or not the model returns a name.
  // Without a name or a callback the click ends here.
  connect(buttons_, &ButtonStrip::buttonClicked, this, [this](int index) {
    const auto name = strip_.touchUpInside(index);
    buttons_->deselectAll();
    if (name && clicked_) clicked_(*name);
  });
  // Scrolling tells the model and drops the highlight, so a button pressed at the start of a drag
  // does not stay lit.
  connect(buttons_, &ButtonStrip::contentOffsetChanged, this, [this] {
    strip_.scrolled();
    buttons_->deselectAll();
  });
}

QELExportOptionsScrollView::~QELExportOptionsScrollView() = default;

// Takes its own copy of the container, since a later change of device type builds the buttons
// again from it. If no category matches, the carousel gets an empty list.
void QELExportOptionsScrollView::initScrollViewForCategory(const QELExportOptionContainer& container,
                                                           std::int32_t category) {
  container_ = container;
  category_ = category;
  QStringList title;
  for (const QELExportCategory& c : container.qelExportCategories)
    if (c.exportCategory == category) title << QString::fromStdString(c.name);
  carousel_->setCategoriesArray(title);
  // A resize may already have stored the current device type; without this reset rebuild() would
  // return early and keep the buttons of the previous category.
  deviceType_ = -1;
  rebuild();
}

void QELExportOptionsScrollView::rebuild() {
  const int type = sharedDeviceTypeManager().GetDeviceType();
  if (type == deviceType_) return;
  deviceType_ = type;
  // Must come before the factory and the button count below, which both read what this call sets
  // up.
  strip_.initScrollViewForCategory(container_, category_, type);
  ExportButtonFactory factory(strip_, devicePixelRatioF());
  buttons_->rebuild(factory, int(strip_.buttons().size()));
  // Connected anew after each rebuild, for the buttons the strip holds now. The tag is captured by
  // value, so each handler keeps its own button's number.
  for (StripButton* b : buttons_->buttons())
    connect(b, &QAbstractButton::released, this, [this, tag = b->tag()] { strip_.touchUpOutside(tag); });
  // As wide as its buttons where the window allows; the strip scrolls otherwise.
  buttons_->setMaximumWidth(int(std::lround(strip_.contentWidth())));
  // Rounded the same way as the factory's buttonHeight(), so strip and buttons agree to the pixel.
  buttons_->setFixedHeight(int(std::lround(strip_.metrics().height)));
}

// The phone look follows the width of the whole window, not of this widget. Calling rebuild() on
// every resize is cheap, as it returns at once while the device type stays the same.
void QELExportOptionsScrollView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyPanelLook(*carousel_, layoutForWidth(window()->width()) == LayoutKind::Phone);
  rebuild();
}

}  // namespace orvane::ui
