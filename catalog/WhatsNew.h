/*
 * Describes the announcement list as JSON records: the container's single key holds the entries,
 * and each entry pairs an id with the name of a button.
 */
#pragma once
// The feature announcements ("WhatsNew").
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/JsonRecord.h"

namespace orvane {

struct WhatsNew {
  std::int32_t id = 0;
  std::string buttonName;

  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("id", &WhatsNew::id), field("buttonName", &WhatsNew::buttonName)};
  }
};

struct WhatsNewContainer {
  std::vector<WhatsNew> whatsNew;

  static constexpr auto fields() { return std::tuple{json::field("whatsNew", &WhatsNewContainer::whatsNew)}; }
};

}  // namespace orvane
