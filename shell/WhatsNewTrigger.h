#pragma once
// The home screen's announcement check: read the user's "WhatsNewTracker" record, find the
// features not seen yet and show the banner. The banner and the computation of unseen
// features belong to the settings screens, which fill WhatsNewBannerHost.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/WhatsNew.h"
#include "pipeline/PipelineStateManager.h"

namespace orvane {

class WhatsNewBannerHost {
 public:
  virtual ~WhatsNewBannerHost() = default;
  // The announced features not seen yet; `lastSeenFeatureId` absent: all of them.
  virtual std::vector<WhatsNew> GetUnseenWhatsNewFeatures(const std::optional<std::string>& lastSeenFeatureId,
                                                          PipelineStateManager& state) = 0;
  // Shows the banner for a non-empty list, once per process.
  virtual void setUpWhatsNewView(const std::vector<WhatsNew>& unseen) = 0;
};

struct WhatsNewTrigger {
  // The fields of the user's records of a type; nothing when they could not be read (no
  // account, no network, an error). A blocking call.
  using RecordFetch = std::function<std::optional<std::vector<std::map<std::string, std::string>>>(const std::string&)>;

  RecordFetch fetchRecords;
  WhatsNewBannerHost* host = nullptr;
  // Where the blocking fetch runs, and how the answer reaches the main queue.
  std::function<void(std::function<void()>)> inBackground;
  std::function<void(std::function<void()>)> onMain;

  void handleWhatsNewNotification(PipelineStateManager& state) const;
};

}  // namespace orvane
