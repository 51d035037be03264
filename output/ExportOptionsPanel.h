#pragma once
// The Export Options panel's state: the photo formats and the video codecs the device
// offers as two groups of radio buttons (the choice kept in the pipeline state and the
// settings store at once), the Photo and Video tabs, the date-stamp switch, which the
// editor handles, and the cinematic switch, kept as the session's choice and in the
// settings store.
#include <optional>
#include <string>
#include <vector>

#include "catalog/UserDefaultsManager.h"

namespace orvane {

class PipelineStateManager;

struct ExportOptionRow {
  std::string code;   // "80" ... "500"
  std::string title;  // "Jpeg - 80%" ...
  int tag = 0;        // the code as a number
};

// "Jpeg - 80%", "Jpeg - 95%", "Jpeg - 100%", "TIFF", "PNG".
const std::vector<ExportOptionRow>& photoExportRows();
// "H.264 - smaller files", "H.264 - high quality", then the HEVC rows (not on an A9
// device) and "ProRes - high quality" (where ProRes is supported).
std::vector<ExportOptionRow> videoExportRows(bool a9Chip, bool proResSupported);

inline constexpr const char* kCinematicTitle = "Cinematic export (24 fps)";

enum class ExportOptionsTab { Photo, Video };

class ExportOptionsDelegate {
 public:
  virtual ~ExportOptionsDelegate() = default;
  virtual void TimeStampSwitchChanged(bool on) = 0;
};

class ExportOptionsPanel {
 public:
  struct Capabilities {
    bool a9Chip = false;
    bool proResSupported = true;
  };
  // The device's capabilities as the export engine sees them.
  static Capabilities deviceCapabilities();

  ExportOptionsPanel(PipelineStateManager& state, UserDefaultsManager::Store& store, Capabilities capabilities,
                     ExportOptionsDelegate* delegate);

  // Once, when the panel is made: the JPEG choice ticked, and the cinematic switch from
  // the settings store, also as the session's choice.
  void build();
  // Each time the panel is shown: the stored codes ticked again, the first tab by the
  // medium, the date-stamp switch from the session.
  void willShow();

  const std::vector<ExportOptionRow>& photoRows() const { return photoExportRows(); }
  const std::vector<ExportOptionRow>& videoRows() const { return videoRows_; }
  std::optional<std::string> selectedPhotoCode() const { return photoSelection_; }
  std::optional<std::string> selectedVideoCode() const { return videoSelection_; }
  ExportOptionsTab tab() const { return tab_; }
  bool dateStampOn() const { return dateStamp_; }
  bool cinematicOn() const { return cinematic_; }

  void selectTab(ExportOptionsTab tab) { tab_ = tab; }
  // A press on an option button, dispatched by its tag; false for an unknown tag.
  bool optionPressed(int tag);
  void setDateStamp(bool on);
  // The editor's own date-stamp switch changed: this one follows without telling back.
  void SetExportTimeStampSwitch(bool on) { dateStamp_ = on; }
  void setCinematic(bool on);

  // The content card: at most 375 points wide, else the screen's width; 739 points high
  // for 375 (width / 0.50744...), at most 0.9 of the screen's height.
  struct Geometry {
    double width = 0, height = 0;
  };
  static Geometry contentGeometry(double screenWidth, double screenHeight);

 private:
  PipelineStateManager& state_;
  UserDefaultsManager::Store& store_;
  ExportOptionsDelegate* delegate_;
  std::vector<ExportOptionRow> videoRows_;
  std::optional<std::string> photoSelection_, videoSelection_;
  ExportOptionsTab tab_ = ExportOptionsTab::Photo;
  bool dateStamp_ = false, cinematic_ = false;
};

}  // namespace orvane
