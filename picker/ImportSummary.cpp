/*
 * Reduces an import report to counts, a headline and the lists behind it. summarizeImport walks
 * the entries once, and details() later joins the collected lines into text.
 */
#include "picker/ImportSummary.h"

namespace orvane {
namespace {

// A RAW pair is named as one: "IMG_1.JPG + IMG_1.CR2".
std::string namesOf(const photos::ImportEntry& entry) {
  std::string names;
  // The separator needs a name before it, so a single file gets none.
  for (const auto& file : entry.files) names += (names.empty() ? "" : " + ") + file.filename().string();
  return names;
}

// Only exactly 1 takes the singular; 0 reads "0 photos and videos".
std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

ImportSummary summarizeImport(const photos::ImportReport& report) {
  ImportSummary s;
  for (const photos::ImportEntry& entry : report.entries) {
    // Counts go by entry, so a RAW pair of two files adds 1.
    switch (entry.status) {
      case photos::ImportEntry::Status::Imported: ++s.imported; break;
      case photos::ImportEntry::Status::Duplicate:
        ++s.duplicates;
        s.duplicateNames.push_back(namesOf(entry));
        break;
      case photos::ImportEntry::Status::Failed:
        ++s.failed;
        s.failures.push_back(namesOf(entry) + ": " + (entry.reason.empty() ? "cannot be read" : entry.reason));
        break;
    }
  }
  // This sentence appears even at 0, the next two only when their count is not. Three imports and
  // one duplicate read "Imported 3 photos and videos. 1 was in the library already."
  s.headline = "Imported " + counted(s.imported, "photo or video", "photos and videos") + ".";
  if (s.duplicates)
    s.headline += " " + counted(s.duplicates, "was", "were") + " in the library already.";
  if (s.failed) s.headline += " " + counted(s.failed, "file could not be read.", "files could not be read.");
  return s;
}

// Returns an empty string when there were no failures or duplicates.
std::string ImportSummary::details() const {
  std::string text;
  if (!failures.empty()) {
    text += "Could not be read:\n";
    for (const auto& line : failures) text += "  " + line + "\n";
  }
  if (!duplicateNames.empty()) {
    text += "Already in the library:\n";
    for (const auto& name : duplicateNames) text += "  " + name + "\n";
  }
  return text;
}

std::string importProgressText(std::size_t done, std::size_t total) {
  return "Importing " + std::to_string(done) + " of " + std::to_string(total);
}

}  // namespace orvane
