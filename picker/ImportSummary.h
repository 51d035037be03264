#pragma once
// What the picker tells the user after an import: how many photos and videos came in,
// which were in the library already, and every file that could not be read, with why.
#include <string>
#include <vector>

#include "platform/photos/Importer.h"

namespace orvane {

struct ImportSummary {
  std::size_t imported = 0, duplicates = 0, failed = 0;
  std::string headline;                 // one sentence
  std::vector<std::string> duplicateNames;
  std::vector<std::string> failures;    // "name: reason", one a file or pair
  std::string details() const;          // the lists, one line each
};

ImportSummary summarizeImport(const photos::ImportReport& report);

// "12 of 40" while an import runs.
std::string importProgressText(std::size_t done, std::size_t total);

}  // namespace orvane
