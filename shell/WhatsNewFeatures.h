#pragma once
// Which announced features a user has not seen yet, and the newest feature number.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/WhatsNew.h"
#include "pipeline/PipelineStateManager.h"

namespace orvane::HelperManager {

// No last-seen value (absent or ""): every announced feature. Otherwise its leading
// number n ("abc" reads 0) and every feature whose `id` is above n, in document order.
std::vector<WhatsNew> GetUnseenWhatsNewFeatures(const std::optional<std::string>& lastSeenFeatureId,
                                                PipelineStateManager& pipelineStateManager);

// The largest `id` of the announcement document; 0 when nothing is announced.
std::int32_t GetWhatsNewFeatureMaxId(PipelineStateManager& pipelineStateManager);

}  // namespace orvane::HelperManager

namespace orvane::WhatsNewTracker {

inline constexpr const char* kRecordType = "WhatsNewTracker";  // also the record's name
inline constexpr const char* kLastSeenField = "LastSeenFeatureId";

// The value the got-it button stores for the features the banner showed ("%d"): the
// newest of them, so that none of them is announced again.
std::string lastSeenValue(const std::vector<WhatsNew>& shown);

}  // namespace orvane::WhatsNewTracker
