/*
 * Describes the export catalogue as three nested JSON records: the container holds categories, and
 * each category holds its options. Each struct's fields() pairs JSON keys with the members they
 * belong to, so the structs themselves are plain data.
 */
#pragma once
// The export option catalogue ("Export").
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/JsonRecord.h"

namespace orvane {

struct QELExportOption {
  std::string optionName;
  std::string imageName;
  std::int32_t id = 0;
  std::string selector;

  // The key strings are the document's format: a member can be renamed freely, but a changed key
  // no longer matches existing documents.
  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("optionName", &QELExportOption::optionName),
                      field("imageName", &QELExportOption::imageName), field("id", &QELExportOption::id),
                      field("selector", &QELExportOption::selector)};
  }
};

struct QELExportCategory {
  std::int32_t exportCategory = 0;
  std::string name;
  std::vector<QELExportOption> qelExportOptions;

  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("exportCategory", &QELExportCategory::exportCategory),
                      field("name", &QELExportCategory::name),
                      field("qelExportOptions", &QELExportCategory::qelExportOptions)};
  }
};

struct QELExportOptionContainer {
  std::vector<QELExportCategory> qelExportCategories;

  static constexpr auto fields() {
    return std::tuple{json::field("qelExportCategories", &QELExportOptionContainer::qelExportCategories)};
  }
};

}  // namespace orvane
