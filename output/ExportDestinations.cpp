/*
 * Turns the name of an export option into a destination and starts the matching work on the
 * editor. The name is mapped first, then a running export or an unknown name ends the call before
 * any state changes. Otherwise the pipeline state's medium picks between the video export and the
 * photo flow, and its replace flag tells that flow whether to overwrite the original.
 */
#include "output/ExportDestinations.h"

#include "pipeline/PipelineStateManager.h"

namespace orvane {

ExportDestination exportDestinationNamed(const std::string& name) {
  if (name == "OPTIONS") return ExportDestination::Options;
  if (name == "NEW") return ExportDestination::New;
  // The line break is part of the name: "UPDATE ORIGINAL" with a space falls through to None.
  if (name == "UPDATE\nORIGINAL") return ExportDestination::UpdateOriginal;
  if (name == "INSTAGRAM") return ExportDestination::Instagram;
  if (name == "FACEBOOK") return ExportDestination::Facebook;
  if (name == "X") return ExportDestination::X;
  if (name == "SHARE") return ExportDestination::Share;
  return ExportDestination::None;
}

ExportDestination exportOptionClicked(PipelineStateManager& state, ExportDestinationsDelegate& editor,
                                      const std::string& optionName) {
  const ExportDestination destination = exportDestinationNamed(optionName);
  // A second export would share the filter objects and the temporary directory with the
  // running one; the options are not changed under it either.
  if (destination == ExportDestination::None || editor.exportInProgress()) return ExportDestination::None;
  const bool video = state.isVideo;
  switch (destination) {
    case ExportDestination::Options:
      // Opening the panel starts no export, so the replace flag keeps its value.
      editor.setExportOptionsView();
      break;
    case ExportDestination::UpdateOriginal:
      state.replaceExistingAsset = true;
      if (!editor.originalAssetKnown()) {
        editor.showAlert("", kOriginalNotFoundMessage, "OK");
        return destination;
      }
      video ? editor.VideoExportLogic(0) : editor.cameraRollButtonLogic();
      break;
    case ExportDestination::New:
      state.replaceExistingAsset = false;
      // Mode 0 also serves updating the original, so only the flag, set before this call, tells
      // the two apart.
      video ? editor.VideoExportLogic(0) : editor.cameraRollButtonLogic();
      break;
    case ExportDestination::Instagram:
      state.replaceExistingAsset = false;
      video ? editor.VideoExportLogic(1) : editor.shareOnInstagram();
      break;
    case ExportDestination::Facebook:
      state.replaceExistingAsset = false;
      video ? editor.VideoExportLogic(2) : editor.shareOnFacebook();
      break;
    case ExportDestination::X:
      state.replaceExistingAsset = false;
      video ? editor.VideoExportLogic(3) : editor.shareOnTwitter();
      break;
    case ExportDestination::Share:
      state.replaceExistingAsset = false;
      video ? editor.VideoExportLogic(4) : editor.shareOnOther();
      break;
    // Already returned above; listed so that the switch names every destination.
    case ExportDestination::None: break;
  }
  return destination;
}

}  // namespace orvane
