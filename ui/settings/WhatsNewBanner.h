#pragma once
// The home screen's banner holder: the announcement check hands it the unseen features,
// and it builds the banner once, in the application's window, and lets it rise. The
// got-it button stores the newest feature shown as the user's "LastSeenFeatureId",
// through the sync server's records (or the local identity's settings), off the event
// loop.
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "shell/WhatsNewTrigger.h"
#include "ui/settings/SettingsServices.h"
#include "ui/settings/WhatsNewView.h"

class QWidget;

namespace dispatch {
class SerialQueue;
}

namespace orvane::ui {


class WhatsNewBanner : public WhatsNewBannerHost {
 public:
  // `window`: where the banner goes (the application's window when unset).
  WhatsNewBanner(SettingsServices services, std::function<QWidget*()> window = {});
  ~WhatsNewBanner() override;

  std::vector<WhatsNew> GetUnseenWhatsNewFeatures(const std::optional<std::string>& lastSeenFeatureId,
                                                  PipelineStateManager& state) override;
  void setUpWhatsNewView(const std::vector<WhatsNew>& unseen) override;

  WhatsNewView* view() const { return view_; }
  // The home screen's destroyVideoProgressExportView: removes the banner and forgets it.
  void destroyWhatsNewView();
  // Blocks until the tracker saves started so far have finished; true if the last stored.
  bool waitForSaves();

 private:
  SettingsServices services_;
  std::function<QWidget*()> window_;
  QPointer<WhatsNewView> view_;
  std::unique_ptr<dispatch::SerialQueue> saves_;
  std::shared_ptr<std::atomic<bool>> lastSaved_;
};

}  // namespace orvane::ui
