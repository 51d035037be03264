/*
 * Fetches the records in the background, then lets the banner host pick the unseen features and
 * show them on the main queue.
 */
#include "shell/WhatsNewTrigger.h"

namespace orvane {

void WhatsNewTrigger::handleWhatsNewNotification(PipelineStateManager& state) const {
  if (!host || !fetchRecords) return;
  // Copies keep the queued work independent of this trigger's lifetime; state goes by reference
  // and must outlive both hops.
  auto fetch = fetchRecords;
  auto toMain = onMain;
  WhatsNewBannerHost* banner = host;
  inBackground([fetch, toMain, banner, &state] {
    const auto records = fetch("WhatsNewTracker");
    if (!records) return;
    std::optional<std::string> lastSeen;
    if (!records->empty()) {
      const auto& first = records->front();
      if (const auto it = first.find("LastSeenFeatureId"); it != first.end()) lastSeen = it->second;
    }
    toMain([banner, lastSeen, &state] { banner->setUpWhatsNewView(banner->GetUnseenWhatsNewFeatures(lastSeen, state)); });
  });
}

}  // namespace orvane
