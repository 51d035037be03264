#pragma once
// The user's saved looks ("MY EDITS") and the edit feed of the sync server.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/JsonRecord.h"
#include "catalog/QELPreset.h"

namespace orvane {

struct QELEdit {
  bool isPlusButton = false;
  std::string editName;
  QELPreset qelPreset;
  std::string uuid;
  std::string editVersion;
  std::int64_t editOrder = 0;

  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("isPlusButton", &QELEdit::isPlusButton), field("editName", &QELEdit::editName),
                      field("qelPreset", &QELEdit::qelPreset),       field("uuid", &QELEdit::uuid),
                      field("editVersion", &QELEdit::editVersion),   field("editOrder", &QELEdit::editOrder)};
  }
};

struct QELEditCategory {
  std::int32_t editCategory = 0;
  std::string name;
  std::vector<QELEdit> qelEdits;

  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("editCategory", &QELEditCategory::editCategory), field("name", &QELEditCategory::name),
                      field("qelEdits", &QELEditCategory::qelEdits)};
  }
};

// The edit document: its first category holds the user's edits, headed by the
// new-edit entry.
struct QELEditCategoryContainer {
  std::vector<QELEditCategory> qelEditCategories;

  static constexpr auto fields() {
    return std::tuple{json::field("qelEditCategories", &QELEditCategoryContainer::qelEditCategories)};
  }
};

struct QELEditsWrapper {
  std::vector<QELEdit> qelEdits;

  static constexpr auto fields() { return std::tuple{json::field("qelEdits", &QELEditsWrapper::qelEdits)}; }
};

}  // namespace orvane
