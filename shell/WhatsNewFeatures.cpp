/*
 * Compares the ids of the announced features with the last one a user has seen.
 * GetUnseenWhatsNewFeatures selects what is new, and lastSeenValue turns the features shown into
 * the text that, passed back in, filters them out.
 */
#include "shell/WhatsNewFeatures.h"

#include <algorithm>

#include "catalog/UserDefaultsManager.h"

namespace orvane::HelperManager {

std::vector<WhatsNew> GetUnseenWhatsNewFeatures(const std::optional<std::string>& lastSeenFeatureId,
                                                PipelineStateManager& pipelineStateManager) {
  if (!pipelineStateManager.whatsNewContainer) return {};
  const std::vector<WhatsNew>& all = pipelineStateManager.whatsNewContainer->whatsNew;
  if (!lastSeenFeatureId || lastSeenFeatureId->empty()) return all;
  // With ids 3, 5, 4 and the text "4", only 5 remains.
  const std::int64_t lastSeen = UserDefaultsManager::numberFromText(*lastSeenFeatureId);
  std::vector<WhatsNew> unseen;
  for (const WhatsNew& feature : all)
    if (feature.id > lastSeen) unseen.push_back(feature);
  return unseen;
}

std::int32_t GetWhatsNewFeatureMaxId(PipelineStateManager& pipelineStateManager) {
  if (!pipelineStateManager.whatsNewContainer || pipelineStateManager.whatsNewContainer->whatsNew.empty()) return 0;
  const std::vector<WhatsNew>& all = pipelineStateManager.whatsNewContainer->whatsNew;
  // The document need not be sorted by id, so the last entry is just the starting value.
  std::int32_t largest = all.back().id;
  for (const WhatsNew& feature : all) largest = std::max(largest, feature.id);
  return largest;
}

}  // namespace orvane::HelperManager

namespace orvane::WhatsNewTracker {

std::string lastSeenValue(const std::vector<WhatsNew>& shown) {
  // Empty text counts as nothing seen when it is passed back in.
  if (shown.empty()) return {};
  std::int32_t newest = shown.front().id;
  for (const WhatsNew& feature : shown) newest = std::max(newest, feature.id);
  return std::to_string(newest);
}

}  // namespace orvane::WhatsNewTracker
