#pragma once
// Tool values set as slider positions, the way a person sets them, for the benchmarks of
// whole looks.
#include "catalog/CatalogLookups.h"
#include "pipeline/ToolValueScales.h"

namespace bench_support {

inline void setSlider(orvane::QELToolContainer& tools, const char* name, int position) {
  orvane::QELTool* t = orvane::toolNamed(&tools, name);
  t->currentValue = orvane::HelperManager::convertUIMeasureToFilterValue(*t, position, false, false);
}

}  // namespace bench_support
