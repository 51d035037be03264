/*
 * Builds the window and the delegate on top of the main queue, then routes Qt's application events
 * and messages from later starts to them. becomeTheInstance() belongs before start(), which shows
 * the window and takes the argument. Teardown follows the dependencies backwards.
 */
#include "ui/shell/ShellApplication.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/NotificationCenter.h"
#include "platform/foundation/Bundle.h"
#include "ui/shell/HomeScreenPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SingleInstance.h"

namespace orvane::ui {

ShellApplication::ShellApplication(AppServices services, QObject* parent)
    : QObject(parent), instance_(new SingleInstance(this)) {
  // Set before the window exists, because its hooks post to dispatch::main().
  dispatch::setMainQueue(&mainQueue_);
  // Copied rather than moved, since the delegate is built from services next.
  window_ = std::make_unique<MainWindow>(services);
  delegate_ = std::make_unique<AppDelegate>(AppDelegate::Services{
      services.store, services.pipelineState, foundation::Bundle::main(),
      [this](LayoutKind) { window_->show(); },
      [this](bool disabled) { screenSaver_.setInhibited(disabled); }});
  connect(instance_, &SingleInstance::received, window_.get(), &MainWindow::handleArgument);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) delegate_->applicationDidBecomeActive();
    else delegate_->applicationWillResignActive();
  });
  connect(qGuiApp, &QGuiApplication::aboutToQuit, this, [this] { delegate_->applicationWillTerminate(); });
  watchWhatsNew();
}

ShellApplication::~ShellApplication() {
  // The observer points at state reached through the window's services, so it goes before the
  // window; the main queue goes last.
  if (whatsNewToken_) dispatch::NotificationCenter::defaultCenter().removeObserver(whatsNewToken_);
  window_.reset();
  dispatch::setMainQueue(nullptr);
}

bool ShellApplication::becomeTheInstance() { return instance_->listen(); }

void ShellApplication::start(const QString& argument) {
  window_->restoreGeometryFromSettings();
  // The saved geometry must be restored first, because the resulting width is passed on here.
  delegate_->didFinishLaunching(window_->width());
  // The announcement check runs once per launch, when the home screen is up.
  dispatch::main().async([this] {
    dispatch::NotificationCenter::defaultCenter().post(window_->services().pipelineState.WhatsNewResolvedNotification);
  });
  if (!argument.isEmpty()) window_->handleArgument(argument);
}

void ShellApplication::watchWhatsNew() {
  AppServices& s = window_->services();
  WhatsNewTrigger trigger{s.fetchRecords, s.whatsNewBanner,
                          [this](std::function<void()> block) { background_.async(std::move(block)); },
                          [](std::function<void()> block) { dispatch::main().async(std::move(block)); }};
  PipelineStateManager* state = &s.pipelineState;
  whatsNewToken_ = dispatch::NotificationCenter::defaultCenter().addObserver(
      state->WhatsNewResolvedNotification,
      [trigger, state](const dispatch::Notification&) { trigger.handleWhatsNewNotification(*state); });
}

}  // namespace orvane::ui
