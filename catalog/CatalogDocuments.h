#pragma once
// Loading the shipped catalogue documents. Each loader reads one "<name>.txt" resource
// and replaces one held container:
//   - a missing or unreadable resource leaves the held container as it was;
//   - a document that is rejected (see JsonRecord.h) leaves no container at all.
// Nothing is reported to the user; the outcome is returned for callers and tests.
#include <optional>
#include <string>

#include "catalog/JsonRecord.h"
#include "catalog/QELExportOption.h"
#include "catalog/QELFilm.h"
#include "catalog/QELTool.h"
#include "catalog/WhatsNew.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DurableFile.h"

namespace orvane {

enum class DocumentLoad { Replaced, Rejected, Missing };

template <json::Record R>
DocumentLoad loadDocument(const foundation::Bundle& bundle, const std::string& name, std::optional<R>& held) {
  const auto path = bundle.pathForResource(name, "txt");
  if (!path) return DocumentLoad::Missing;
  const std::optional<std::string> text = foundation::readFile(*path);
  if (!text) return DocumentLoad::Missing;
  held = json::decode<R>(*text);
  return held ? DocumentLoad::Replaced : DocumentLoad::Rejected;
}

// "VideoTools" for a video session, else "Tools". A freshly loaded "DATE STAMP" tool
// takes the stored date-stamp setting (1 on, 0 off) in both modes; the caller hands the
// same setting on to the pipeline state and the export path.
DocumentLoad deserialiseTools(std::optional<QELToolContainer>& qelToolContainer, bool isVideo, bool dateStampOn,
                              const foundation::Bundle& bundle = foundation::Bundle::main());

DocumentLoad deserialiseFilmContainer(std::optional<QELFilmCategoryContainer>& qelFilmCategoryContainer,
                                      const foundation::Bundle& bundle = foundation::Bundle::main());

DocumentLoad deserialiseExportOptions(std::optional<QELExportOptionContainer>& qelExportOptionContainer,
                                      const foundation::Bundle& bundle = foundation::Bundle::main());

void applyDateStampSetting(QELToolContainer& tools, bool dateStampOn);

namespace HelperManager {
DocumentLoad DeserialiseWhatsNew(std::optional<WhatsNewContainer>& whatsNewContainer,
                                 const foundation::Bundle& bundle = foundation::Bundle::main());
}

}  // namespace orvane
