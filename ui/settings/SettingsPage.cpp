/*
 * Lays out the settings page and connects its buttons to SettingsScreen, the model that decides
 * what happens. Clicks go into the model, and the model answers through the functions made in
 * hooks(): alerts, the progress overlay, the deletion call and the way home. Deletion runs on a
 * thread of its own and its answer returns to the event loop before the model sees it. The dynamic
 * property "busy" is set while the overlay is shown and keeps the page from closing.
 */
#include "ui/settings/SettingsPage.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <thread>

#include "shell/AboutScreen.h"
#include "ui/kit/PageStack.h"
#include "ui/kit/PressableButton.h"
#include "ui/settings/AboutPage.h"
#include "ui/settings/EdgeSwipe.h"
#include "ui/settings/PreferencesSection.h"
#include "ui/settings/ProgressOverlay.h"
#include "ui/settings/QELSettingsButton.h"
#include "ui/settings/SvgImage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

// The pressed look of an item: 0.5 while the mouse button is down on it.
void pressable(PressableButton* button) {
  // The alpha returns on mouseButtonUp and not on clicked, because clicked does not come when the
  // button is released away from the item.
  QObject::connect(button, &QPushButton::pressed, button, [button] { button->setAlpha(0.5); });
  QObject::connect(button, &PressableButton::mouseButtonUp, button, [button] { button->setAlpha(1.0); });
}

}  // namespace

// The member order matters: model_ takes its store from services_, so services_ must be built
// first. hooks() runs before the child widgets exist, which works because its functions just
// capture `this` and reach the widgets when called later.
SettingsPage::SettingsPage(MainWindow& window, SettingsServices services, QWidget* parent)
    : QWidget(parent),
      window_(window),
      services_(std::move(services)),
      model_(services_.store, hooks()),
      closeButton_(new PressableButton(this)),
      tellaFriendButton_(new QELSettingsButton("TELL A FRIEND", this)),
      dravelPresetsButton_(new QELSettingsButton("OUR WEB SITE", this)),
      aboutButton_(new QELSettingsButton("ABOUT", this)),
      deleteAccountButton_(new QELSettingsButton("DELETE MY ACCOUNT", this)),
      preferences_(new PreferencesSection(services_.store, this)),
      uiDisablerView_(new ProgressOverlay(this)) {
  setObjectName("settingsPage");
  setAutoFillBackground(false);
  closeButton_->setObjectName("closeButton");
  closeButton_->setAccessibleName("Close the settings");
  closeButton_->setFlat(true);
  closeButton_->setIcon(QIcon(svgImage("6+-Cross-Selected", devicePixelRatioF())));
  closeButton_->setIconSize(QSize(32, 32));
  closeButton_->setFixedSize(44, 44);
  closeButton_->setStyleSheet("QPushButton { border: none; background: transparent; }");
  tellaFriendButton_->setObjectName("tellaFriendButton");
  dravelPresetsButton_->setObjectName("dravelPresetsButton");
  aboutButton_->setObjectName("aboutButton");
  deleteAccountButton_->setObjectName("deleteAccountButton");
  for (QELSettingsButton* item : {tellaFriendButton_, dravelPresetsButton_, aboutButton_, deleteAccountButton_})
    pressable(item);

  auto* title = new QLabel("SETTINGS", this);
  title->setFont(qtFont(sharedThemeManager().GetWelcomeFont()));
  title->setAlignment(Qt::AlignCenter);
  auto* top = new QHBoxLayout;
  top->addWidget(closeButton_);
  top->addWidget(title, 1);
  // As wide as the close button, so that the title stays centred on the page.
  top->addSpacing(44);

  auto* items = new QWidget(this);
  auto* itemColumn = new QVBoxLayout(items);
  itemColumn->setContentsMargins(0, 0, 0, 0);
  itemColumn->setSpacing(0);
  for (QELSettingsButton* item : {tellaFriendButton_, dravelPresetsButton_, aboutButton_, deleteAccountButton_})
    itemColumn->addWidget(item);

  // Made without a parent because the scroll area takes ownership in setWidget().
  auto* body = new QWidget;
  columns_ = new QBoxLayout(QBoxLayout::TopToBottom, body);
  columns_->setContentsMargins(24, 8, 24, 24);
  columns_->setSpacing(32);
  columns_->addWidget(items, 1, Qt::AlignTop);
  columns_->addWidget(preferences_, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  body->setObjectName("settingsBody");
  scroll->setStyleSheet("QScrollArea, #settingsBody { background: transparent; }");
  scroll->viewport()->setAutoFillBackground(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 0);
  layout->addLayout(top);
  layout->addWidget(scroll, 1);

  connect(closeButton_, &QPushButton::pressed, this, [this] {
    model_.CloseButtonTouchDown();
    closeButton_->setAlpha(model_.closeAlpha());
  });
  connect(closeButton_, &PressableButton::mouseButtonUp, this, [this] {
    // A release off the button brings no clicked signal, so the model is told here that the press
    // was abandoned; the alpha is then read back from it.
    if (!closeButton_->underMouse()) model_.CloseButtonTouchUpOutside();
    closeButton_->setAlpha(model_.closeAlpha());
  });
  connect(closeButton_, &QPushButton::clicked, this, &SettingsPage::CloseButtonClick);
  connect(tellaFriendButton_, &QPushButton::clicked, this, &SettingsPage::TellAFriendButtonClick);
  connect(dravelPresetsButton_, &QPushButton::clicked, this, &SettingsPage::DravelPresetsButtonClick);
  connect(aboutButton_, &QPushButton::clicked, this, &SettingsPage::AboutButtonClick);
  connect(deleteAccountButton_, &QPushButton::clicked, this, &SettingsPage::DeleteMyAccountButtonClick);
  // The swipe object is a child of the page and goes with it, so it needs no pointer here.
  new EdgeSwipe(this, [this] { CloseButtonClick(); });

  // The model loads first, since the next two lines read its overlay state and whether account
  // deletion is offered.
  model_.viewDidLoad();
  uiDisablerView_->apply(model_.overlay());
  deleteAccountButton_->setVisible(!model_.deleteAccountHidden());
  setTabOrder(closeButton_, tellaFriendButton_);
}

SettingsScreen::Hooks SettingsPage::hooks() {
  SettingsScreen::Hooks h;
  // With no network check supplied, the network counts as working.
  h.isNetworkWorking = [this] { return !services_.isNetworkWorking || services_.isNetworkWorking(); };
  h.showAlert = [this](const SettingsAlert& alert) {
    // Shown from the event loop, as the main queue would.
    QTimer::singleShot(0, this, [this, alert] { showAlert(alert); });
  };
  h.animateProgressUI = [this](bool show, bool clock, double seconds, std::function<void()> done) {
    // The model's state changes first because apply() reads it. Showing applies it before the
    // fade, so the overlay is visible and knows its dimming. Hiding applies it after the fade,
    // since a hidden state would remove the overlay at once and leave nothing to fade.
    model_.progressUI(show, clock);
    setProperty("busy", show);
    if (show) {
      uiDisablerView_->apply(model_.overlay());
      uiDisablerView_->fade(true, seconds, std::move(done));
    } else {
      uiDisablerView_->fade(false, seconds, [this, done = std::move(done)] {
        uiDisablerView_->apply(model_.overlay());
        done();
      });
    }
  };
  h.deleteUserData = [this](const std::string& appleId, std::function<void(const std::string&)> answer) {
    // The server's answer is awaited off the event loop so that the clock keeps turning;
    // the overlay holds every input meanwhile.
    QPointer<SettingsPage> self(this);
    // The function is copied so that the thread does not reach into services_, which goes away
    // with the page.
    auto call = services_.deleteUserData;
    std::thread([self, call, appleId, answer = std::move(answer)] {
      // Without a deletion service the answer is "-1", the same text the service itself may
      // return.
      const std::string text = call ? call(appleId) : std::string("-1");
      // Posted to qApp because the page may be gone by now. `self` is tested on the GUI thread,
      // where widgets are destroyed, and the answer is dropped if the page no longer exists.
      QMetaObject::invokeMethod(qApp, [self, answer, text] {
        if (self) answer(text);
      }, Qt::QueuedConnection);
    }).detach();
  };
  h.unwindToAppHomeScreen = [this] { window_.performSegue("unwindToAppHomeScreen"); };
  return h;
}

// Runs the alert as a modal box and, if the alert expects an answer, gives the model the index of
// the chosen button. The alert must have at least one button, because the first serves as the
// Escape button. With two or more, the first takes the reject role; a single one takes the accept
// role.
void SettingsPage::showAlert(const SettingsAlert& alert) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(alert.title), QString::fromStdString(alert.message),
                  QMessageBox::NoButton, this);
  box.setObjectName(alert.answered ? "deletionConfirmation" : "settingsAlert");
  std::vector<QAbstractButton*> buttons;
  for (std::size_t i = 0; i < alert.buttons.size(); ++i)
    buttons.push_back(box.addButton(QString::fromStdString(alert.buttons[i]),
                                    i == 0 && alert.buttons.size() > 1 ? QMessageBox::RejectRole
                                                                       : QMessageBox::AcceptRole));
  box.setEscapeButton(buttons.front());
  box.exec();
  if (!alert.answered) return;
  const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  // The index follows the alert's own order, not the order on screen, which the platform may
  // arrange by role. Of two buttons the second gives 1; Escape gives 0, as does a button that is
  // not found.
  model_.alertViewClickedButtonAtIndex(chosen == buttons.end() ? 0 : int(chosen - buttons.begin()));
}

void SettingsPage::CloseButtonClick() {
  model_.CloseButtonClick();
  closeButton_->setAlpha(model_.closeAlpha());
  // The edge swipe sees mouse events before the overlay can swallow them, so the overlay alone
  // does not stop a close during a deletion. The test for the top page keeps a late call from
  // dismissing some other page.
  if (property("busy").toBool() || window_.pages()->top() != this) return;
  window_.dismissTop();
}

void SettingsPage::TellAFriendButtonClick() {
  const std::string url = SettingsScreen::invitationUrl(SettingsScreen::storePageAddress());
  // fromEncoded() reads the address as already percent-encoded, so its escapes are kept.
  if (services_.openUrl) services_.openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url)));
}

void SettingsPage::DravelPresetsButtonClick() {
  if (services_.openUrl) services_.openUrl(QUrl(QString::fromStdString(SettingsScreen::makerWebSiteAddress())));
}

void SettingsPage::AboutButtonClick() {
  auto* about = new AboutPage(window_, QString::fromStdString(AboutScreen::aboutText()),
                              QString::fromUtf8(AboutScreen::kFooterText));
  window_.presentPage("aboutScreenSegue", about);
}

void SettingsPage::DeleteMyAccountButtonClick() { model_.DeleteMyAccountButtonClick(); }

void SettingsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The overlay belongs to no layout, so its size has to follow the page by hand.
  uiDisablerView_->setGeometry(rect());
  applyLayout();
}

// Picks the layout from the page's current width, so resizing the window can switch between one
// column and two while the page is open.
void SettingsPage::applyLayout() {
  layout_ = layoutForWidth(width());
  const bool tablet = layout_ == LayoutKind::Tablet;
  columns_->setDirection(tablet ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Side by side the two columns share the width; one below the other they keep their height.
  columns_->setStretch(0, tablet ? 1 : 0);
  columns_->setStretch(1, tablet ? 1 : 0);
}

void SettingsPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The page paints its own ground; the scroll area and its body are transparent and let it show
  // through.
  painter.fillRect(rect(), qtColour(sharedThemeManager().GetBgColourMain()));
}

}  // namespace orvane::ui
