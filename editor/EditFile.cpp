/*
 * Turns a list of edits into a JSON document on disk and back, then works out which of the edits
 * read may join an existing list. Reading and joining are separate steps: readEditFile checks and
 * filters the file, and prepareEditImport repairs names, drops duplicates and hands out new
 * identifiers. The caller's list is only read; what should be appended comes back in the result.
 */
#include "editor/EditFile.h"

#include <algorithm>

#include "catalog/JsonRecord.h"
#include "catalog/PresetConversionManager.h"
#include "editor/EditNameRules.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Uuid.h"

namespace orvane {
namespace {

constexpr const char* kCategoryName = "MY EDITS";

// The same name and the same look; the look's own identifier is not part of it.
bool sameEdit(const QELEdit& a, const QELEdit& b) {
  return a.editName == b.editName && lookKey(a.qelPreset) == lookKey(b.qelPreset);
}

}  // namespace

std::string writeEditFile(const std::filesystem::path& file, const std::optional<QELEdit>& plusEntry,
                          const std::vector<QELEdit>& edits) {
  QELEditCategory category;
  category.editCategory = 0;
  category.name = kCategoryName;
  // The new-edit entry goes ahead of the saved edits; readEditFile later drops it by its flag, not
  // by its place.
  if (plusEntry) category.qelEdits.push_back(*plusEntry);
  category.qelEdits.insert(category.qelEdits.end(), edits.begin(), edits.end());
  QELEditCategoryContainer document;
  document.qelEditCategories.push_back(std::move(category));
  const std::string text = json::toJson(document).dump(2) + "\n";
  if (const std::error_code ec = foundation::writeFileDurably(file, text))
    return "The file " + file.filename().string() + " could not be written: " + ec.message() + ".";
  return {};
}

std::optional<std::vector<QELEdit>> readEditFile(const std::filesystem::path& file, std::string* error) {
  // Every refusal below goes through this helper; `error` may be null, and the caller then learns
  // only that there is no result.
  const auto fail = [error](std::string why) -> std::optional<std::vector<QELEdit>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const std::string name = file.filename().string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail(name + " is not a file that can be read.");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return fail(name + " cannot be read: " + ec.message() + ".");
  // Tested before the contents are loaded, so an oversized file never fills memory. A file of
  // exactly 8,388,608 bytes (8 << 20) still passes.
  if (size > kEditFileMaxBytes) return fail(name + " is too large to be an edit file.");
  const auto text = foundation::readFile(file);
  if (!text) return fail(name + " cannot be read.");

  std::string why;
  std::optional<QELEditCategoryContainer> document = json::decode<QELEditCategoryContainer>(*text, &why);
  if (!document) return fail(name + " is not an Orvane edit file (" + why + ").");
  if (document->qelEditCategories.empty()) return fail(name + " is not an Orvane edit file (it has no category).");
  // Edits kept by an older version may be in RAW units with the highlights it stored
  // wrongly; they get the repair the stored list gets.
  PresetConversionManager().CorrectRawHighlights(document);
  std::vector<QELEdit> edits;
  // Later categories are ignored. A category holding nothing but the plus entry leaves the list
  // empty and ends in the error below.
  for (const QELEdit& edit : document->qelEditCategories.front().qelEdits)
    if (!edit.isPlusButton) edits.push_back(edit);
  if (edits.empty()) return fail(name + " holds no edits.");
  return edits;
}

EditImport prepareEditImport(const std::vector<QELEdit>& fromFile, const std::vector<QELEdit>& list) {
  EditImport result;
  for (QELEdit edit : fromFile) {
    // Repaired before the comparison: "Dusk" with a trailing line break becomes "Dusk" and so
    // matches a stored "Dusk".
    edit.editName = repairedEditName(edit.editName);
    edit.isPlusButton = false;
    edit.editVersion = "2";
    const auto isCopy = [&](const QELEdit& e) { return !e.isPlusButton && sameEdit(e, edit); };
    // The second search catches repeats within the file: of two equal entries new to the list, the
    // first is added and the second is counted.
    if (std::any_of(list.begin(), list.end(), isCopy) || std::any_of(result.added.begin(), result.added.end(), isCopy)) {
      ++result.alreadyThere;
      continue;
    }
    edit.uuid = foundation::makeUuid();
    result.added.push_back(std::move(edit));
  }
  return result;
}

}  // namespace orvane
