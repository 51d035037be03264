/*
 * Keeps the panel's ticks and switches in step with the pipeline state and the settings store.
 * build() runs once and willShow() before each display; both read saved choices into the panel,
 * while a press or a cinematic change writes panel, state and store together. The date stamp goes
 * to the delegate instead.
 */
#include "output/ExportOptionsPanel.h"

#include <algorithm>

#include "output/DeviceCapabilities.h"
#include "pipeline/PipelineStateManager.h"

namespace orvane {

const std::vector<ExportOptionRow>& photoExportRows() {
  static const std::vector<ExportOptionRow> rows = {
      {"80", "Jpeg - 80%", 80}, {"95", "Jpeg - 95%", 95}, {"100", "Jpeg - 100%", 100}, {"200", "TIFF", 200}, {"250", "PNG", 250}};
  return rows;
}

std::vector<ExportOptionRow> videoExportRows(bool a9Chip, bool proResSupported) {
  std::vector<ExportOptionRow> rows = {{"350", "H.264 - smaller files", 350}, {"400", "H.264 - high quality", 400}};
  // With an A9 chip and no ProRes only 350 and 400 remain.
  if (!a9Chip) {
    rows.push_back({"280", "HEVC - smaller files", 280});
    rows.push_back({"300", "HEVC - high quality", 300});
  }
  if (proResSupported) rows.push_back({"500", "ProRes - high quality", 500});
  return rows;
}

ExportOptionsPanel::Capabilities ExportOptionsPanel::deviceCapabilities() {
  return {HelperManager::isA9Chip(), HelperManager::isProResSupported()};
}

ExportOptionsPanel::ExportOptionsPanel(PipelineStateManager& state, UserDefaultsManager::Store& store,
                                       Capabilities capabilities, ExportOptionsDelegate* delegate)
    : state_(state), store_(store), delegate_(delegate),
      videoRows_(videoExportRows(capabilities.a9Chip, capabilities.proResSupported)) {}

void ExportOptionsPanel::build() {
  const std::string& photo = state_.photoExportOption;
  // "200" and "250" tick nothing yet; willShow() does that.
  if (photo == "80" || photo == "100") photoSelection_ = photo;
  if (photo == "95" || photo.empty()) photoSelection_ = "95";
  cinematic_ = UserDefaultsManager::GetCinematicFpsState(store_);
  state_.useCinematicFps = cinematic_;
}

void ExportOptionsPanel::willShow() {
  const std::string& photo = state_.photoExportOption;
  if (photo == "200" || photo == "250") photoSelection_ = photo;
  // A code whose row the device does not show ticks nothing.
  const std::string& video = state_.videoExportOption;
  // Only the tick defaults to "300"; the state's code stays empty.
  if (video.empty()) videoSelection_ = "300";
  else if (video == "280" || video == "300" || video == "350" || video == "400" || video == "500") videoSelection_ = video;
  tab_ = state_.isVideo ? ExportOptionsTab::Video : ExportOptionsTab::Photo;
  dateStamp_ = state_.timestampSwitchState;
}

bool ExportOptionsPanel::optionPressed(int tag) {
  const std::string code = std::to_string(tag);
  // Photo and video tags share no number, so the tag alone identifies the group. Searching the
  // offered rows means 280 on an A9 device returns false and stores nothing.
  const auto isCode = [&](const ExportOptionRow& r) { return r.tag == tag; };
  if (std::any_of(photoExportRows().begin(), photoExportRows().end(), isCode)) {
    photoSelection_ = code;
    state_.photoExportOption = code;
    UserDefaultsManager::SavePhotoExportOption(code, store_);
    return true;
  }
  if (std::any_of(videoRows_.begin(), videoRows_.end(), isCode)) {
    videoSelection_ = code;
    state_.videoExportOption = code;
    UserDefaultsManager::SaveVideoExportOption(code, store_);
    return true;
  }
  return false;
}

void ExportOptionsPanel::setDateStamp(bool on) {
  dateStamp_ = on;
  // The delegate may be null. It can call SetExportTimeStampSwitch() from here without a loop, as
  // that setter does not notify.
  if (delegate_) delegate_->TimeStampSwitchChanged(on);
}

void ExportOptionsPanel::setCinematic(bool on) {
  cinematic_ = on;
  state_.useCinematicFps = on;
  UserDefaultsManager::SaveCinematicFpsState(on ? "YES" : "NO", store_);
}

ExportOptionsPanel::Geometry ExportOptionsPanel::contentGeometry(double screenWidth, double screenHeight) {
  const double width = std::min(375.0, screenWidth);
  double height = width / 0.5074424743652344;
  // A 375 by 667 screen first gives a height of about 739, which does not fit, so the card becomes
  // 600.3 high; the width stays 375.
  if (height > screenHeight) height = 0.9 * screenHeight;
  return {width, height};
}

}  // namespace orvane
