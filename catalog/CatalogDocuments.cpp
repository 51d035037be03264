/*
 * Binds each catalogue container to the name of its resource and leaves reading, decoding and
 * replacing to the loadDocument template, whose outcome goes back to the caller unchanged. Loading
 * the tools takes one more step, which writes the stored date-stamp setting into the new list.
 */
#include "catalog/CatalogDocuments.h"

#include "catalog/CatalogLookups.h"

namespace orvane {

void applyDateStampSetting(QELToolContainer& tools, bool dateStampOn) {
  if (QELTool* stamp = toolNamed(&tools, "DATE STAMP")) {
    stamp->currentValue = dateStampOn ? 1.0f : 0.0f;
    stamp->rawCurrentValue = stamp->currentValue;
  }
}

DocumentLoad deserialiseTools(std::optional<QELToolContainer>& qelToolContainer, bool isVideo, bool dateStampOn,
                              const foundation::Bundle& bundle) {
  const DocumentLoad outcome = loadDocument(bundle, isVideo ? "VideoTools" : "Tools", qelToolContainer);
  // After Rejected the optional is empty and must not be dereferenced. After Missing it may be
  // empty too, or still hold the earlier tools, whose stamp value then stays as it was.
  if (outcome == DocumentLoad::Replaced) applyDateStampSetting(*qelToolContainer, dateStampOn);
  return outcome;
}

DocumentLoad deserialiseFilmContainer(std::optional<QELFilmCategoryContainer>& qelFilmCategoryContainer,
                                      const foundation::Bundle& bundle) {
  return loadDocument(bundle, "FreeLookups", qelFilmCategoryContainer);
}

DocumentLoad deserialiseExportOptions(std::optional<QELExportOptionContainer>& qelExportOptionContainer,
                                      const foundation::Bundle& bundle) {
  return loadDocument(bundle, "Export", qelExportOptionContainer);
}

DocumentLoad HelperManager::DeserialiseWhatsNew(std::optional<WhatsNewContainer>& whatsNewContainer,
                                                const foundation::Bundle& bundle) {
  return loadDocument(bundle, "WhatsNew", whatsNewContainer);
}

}  // namespace orvane
