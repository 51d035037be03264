#pragma once
// The export strip's destinations: what each option name of the export catalogue starts.
// The names are compared exactly; any other name does nothing. Every destination but the
// options panel first sets whether the original asset is replaced ("UPDATE\nORIGINAL"
// alone does), then starts the video export in its mode or the photo flow. While an
// export runs, nothing else starts.
#include <string>

namespace orvane {

class PipelineStateManager;

enum class ExportDestination { None, Options, New, UpdateOriginal, Instagram, Facebook, X, Share };

// The destination of an option name ("UPDATE\nORIGINAL" with its line break).
ExportDestination exportDestinationNamed(const std::string& optionName);

// What the destinations start; the editor's screen implements it.
class ExportDestinationsDelegate {
 public:
  virtual ~ExportDestinationsDelegate() = default;
  virtual bool exportInProgress() const = 0;
  // Whether the asset that was opened is known to the library (wasPHAssetFoundForExtension).
  virtual bool originalAssetKnown() const = 0;
  virtual void setExportOptionsView() = 0;
  virtual void VideoExportLogic(int mode) = 0;
  virtual void cameraRollButtonLogic() = 0;
  virtual void shareOnInstagram() = 0;
  virtual void shareOnFacebook() = 0;
  virtual void shareOnTwitter() = 0;
  virtual void shareOnOther() = 0;
  virtual void showAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
};

inline constexpr const char* kOriginalNotFoundMessage =
    "Could not find original asset for update. Please save as a new asset instead";

// The strip's delegate method: runs on the main thread when a button is released.
// Returns the destination it started (None for an unknown name or a running export).
ExportDestination exportOptionClicked(PipelineStateManager& state, ExportDestinationsDelegate& editor,
                                      const std::string& optionName);

}  // namespace orvane
