/*
 * Translates between a preset and the session's tool records in both directions. Capture copies a
 * tool's current value into its preset field and sets a flag when that value differs from the
 * tool's default; restore reads the flag to decide whether to write the value back. Both look a
 * tool up in the plain-field table first and handle GRAIN, SHARPEN, DUST and DATE STAMP apart.
 * Restore then settles the film through the target and refreshes the tool strip last.
 */
#include "catalog/LookCapture.h"

#include "catalog/CatalogLookups.h"
#include "catalog/PresetToolFields.h"
#include "platform/foundation/Uuid.h"

namespace orvane {
namespace {

float current(const QELTool& t, bool raw) { return raw ? t.rawCurrentValue : t.currentValue; }
float neutral(const QELTool& t, bool raw) { return raw ? t.rawDefaultValue : t.defaultValue; }
void setCurrent(QELTool& t, bool raw, float v) { (raw ? t.rawCurrentValue : t.currentValue) = v; }

void restoreDustTexture(const QELPreset& preset, const RestoreOptions& options, LookTarget& target) {
  if (!preset.isDustNonDefault) return;
  // A fresh texture takes priority over the stored name. In the other branch, a stored name equal
  // to the current one sends no change notice.
  if (options.isRestoredOnPhotoLoad || options.getNewDustTexture) {
    target.chooseNewDustTexture();
    target.dustTextureChanged();
  } else if (preset.dustTextureName && *preset.dustTextureName != target.currentDustTextureName()) {
    target.setDustTextureName(*preset.dustTextureName);
    target.dustTextureChanged();
  }
}

void restoreFilm(const QELPreset& preset, const RestoreOptions& options, const QELFilmCategoryContainer* films,
                 LookTarget& target) {
  if (preset.lookupName == kDefaultLookupName) {
    target.selectNoFilm(options.showFilterName);
  } else if (const auto match = findFilmByLookupName(films, preset.lookupName)) {
    target.selectFilm(*match->film, match->filterCategory, options.showFilterName);
  } else {
    target.rerender();
  }
}

}  // namespace

QELPreset ConstructLook(const QELToolContainer* tools, bool raw, const CurrentFilm& film,
                        const std::string& dustTextureName) {
  QELPreset p;
  p.processVersion = "2";
  p.uuid = foundation::makeUuid();
  p.isRawPresetNew = raw ? "1" : "0";
  p.lookupName = film.lookupName;
  p.lookupDisplayName = film.lookupDisplayName;
  if (!tools) return p;

  for (const QELTool& tool : tools->qelTools) {
    // Compared exactly, without the rounding the mode conversions use, so even the smallest float
    // difference marks the tool as changed.
    const bool differs = current(tool, raw) != neutral(tool, raw);
    // BRIGHTNESS and RAW EXPOSURE lead to the same field, so if the container holds both, the
    // later one decides value and flag.
    if (const PlainToolField* f = plainToolField(tool.toolName)) {
      p.*(f->flag) = differs;
      p.*(f->value) = current(tool, raw);
    } else if (tool.toolName == "GRAIN") {
      // One flag covers both grain values; the second is read from the same slot in either mode.
      p.isGrainNonDefault = differs || tool.currentValue2 != tool.defaultValue2;
      p.grainV1 = current(tool, raw);
      p.grainV2 = tool.currentValue2;
    } else if (tool.toolName == "SHARPEN") {
      p.isSharpenNonDefault = differs;
      p.sharpen = current(tool, raw);
      p.sharpenUseLeftRange = differs && tool.useLeftRange;
    } else if (tool.toolName == "DUST") {
      p.isDustNonDefault = differs;
      p.dust = current(tool, raw);
      // The name is kept even at default dust, but restore ignores it while the flag is clear.
      p.dustTextureName = dustTextureName;
    } else if (tool.toolName == "DATE STAMP") {
      p.isTimeStampDisabled = current(tool, raw);
    }
  }
  return p;
}

void RestorePreset(const QELPreset& preset, const RestoreOptions& options, QELToolContainer* tools, bool raw,
                   const QELFilmCategoryContainer* films, LookTarget& target) {
  if (tools) {
    for (QELTool& tool : tools->qelTools) {
      if (const PlainToolField* f = plainToolField(tool.toolName)) {
        // With the flag clear and defaults not requested, the tool keeps its present value; it is
        // not reset.
        if (preset.*(f->flag) || options.includeDefaults) setCurrent(tool, raw, preset.*(f->value));
      } else if (tool.toolName == "GRAIN") {
        if (preset.isGrainNonDefault || options.includeDefaults) {
          setCurrent(tool, raw, preset.grainV1);
          tool.currentValue2 = preset.grainV2;
        }
      } else if (tool.toolName == "SHARPEN") {
        if (preset.isSharpenNonDefault || options.includeDefaults) {
          setCurrent(tool, raw, preset.sharpen);
          tool.useLeftRange = preset.sharpenUseLeftRange;
        }
      } else if (tool.toolName == "DUST") {
        setCurrent(tool, raw, preset.dust);  // always written, whatever the flag
        restoreDustTexture(preset, options, target);
      } else if (tool.toolName == "DATE STAMP") {
        // Both slots are written, so the setting reads the same in either mode.
        tool.currentValue = preset.isTimeStampDisabled;
        tool.rawCurrentValue = preset.isTimeStampDisabled;
      }
    }
  }
  // Runs even when `tools` is null, so the film is still restored.
  restoreFilm(preset, options, films, target);
  target.refreshToolStrip();
}

}  // namespace orvane
