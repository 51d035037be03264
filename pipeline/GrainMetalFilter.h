#pragma once
// The grain texture as a filter: "GrainMetalFilter" runs the grain kernel over a
// reduced extent sized so that one texel covers 4·s pixels of the full-size picture,
// whatever size is being rendered (W / (4 s) · k by H / (4 s) · k, k = full size /
// rendered size). The picture only sizes the texture; its pixels are not read.
#include <memory>
#include <string>

#include "platform/image/Filter.h"

namespace orvane {

class GrainMetalFilter final : public img::Filter {
 public:
  static constexpr const char* kName = "GrainMetalFilter";
  GrainMetalFilter();

 protected:
  img::Image makeOutputImage() const override;
};

// Makes GrainMetalFilter by its name, and nothing for any other name.
class CustomFiltersVendorGrainMetal {
 public:
  static std::shared_ptr<img::Filter> filterWithName(const std::string& name);
  // Registers the filter with the filter registry, category "Custom Filters".
  static void registerFilters();
};

}  // namespace orvane
