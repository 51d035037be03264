/*
 * Builds the announcement banner in the window and stores the user's acknowledgement off the event
 * loop. setUpWhatsNewView makes the view and gives it a callback; the got-it press runs it, and it
 * queues a save whose result goes into a flag shared with waitForSaves. The view's callback
 * borrows the queue from this object, so the destructor lets go of both.
 */
#include "ui/settings/WhatsNewBanner.h"

#include <QApplication>
#include <QMainWindow>
#include <atomic>

#include "platform/diag/Log.h"
#include "platform/dispatch/SerialQueue.h"
#include "shell/WhatsNewFeatures.h"
#include "ui/settings/WhatsNewView.h"

namespace orvane::ui {
namespace {

QWidget* applicationWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == "mainWindow" && widget->isVisible()) return widget;
  return nullptr;
}

}  // namespace

WhatsNewBanner::WhatsNewBanner(SettingsServices services, std::function<QWidget*()> window)
    : services_(std::move(services)),
      window_(window ? std::move(window) : applicationWindow),
      saves_(std::make_unique<dispatch::SerialQueue>("orvane.whatsnew.tracker")),
      lastSaved_(std::make_shared<std::atomic<bool>>(false)) {}

WhatsNewBanner::~WhatsNewBanner() {
  saves_.reset();  // finishes a save in flight
  destroyWhatsNewView();
}

std::vector<WhatsNew> WhatsNewBanner::GetUnseenWhatsNewFeatures(const std::optional<std::string>& lastSeenFeatureId,
                                                                PipelineStateManager& state) {
  return HelperManager::GetUnseenWhatsNewFeatures(lastSeenFeatureId, state);
}

void WhatsNewBanner::setUpWhatsNewView(const std::vector<WhatsNew>& unseen) {
  // view_ goes null by itself if the window deletes the banner, so a later call can build a new
  // one; a banner that has only been hidden still blocks it.
  if (unseen.empty() || view_) return;
  QWidget* window = window_();
  if (!window) return;
  auto save = services_.saveRecord;
  dispatch::SerialQueue* queue = saves_.get();
  auto saved = lastSaved_;
  view_ = new WhatsNewView(window, [save, queue, saved](const std::vector<WhatsNew>& shown) {
    const CloudRecord record{WhatsNewTracker::kRecordType, WhatsNewTracker::kRecordType,
                             {{WhatsNewTracker::kLastSeenField, WhatsNewTracker::lastSeenValue(shown)}}};
    queue->async([save, record, saved] {
      *saved = save && save(record);
      // Without an account or a server the same features are announced at the next start.
      if (!*saved) diag::log("the last seen feature could not be stored");
    });
  });
  view_->InitSubViewsAndConstraints(unseen);
  view_->HideWhatsNewBannerAndShow(window->size());
}

void WhatsNewBanner::destroyWhatsNewView() {
  delete view_.data();
  view_ = nullptr;
}

bool WhatsNewBanner::waitForSaves() {
  // The queue is serial, so this empty job runs after the saves queued before it. The result is
  // false when nothing has been saved yet.
  saves_->sync([] {});
  return *lastSaved_;
}

}  // namespace orvane::ui
