#include "output/PhotoShareFlows.h"

#include "output/ExportHooks.h"
#include "output/ShareServices.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Config.h"

namespace orvane {
namespace {

// The alert of a flow, on the main queue.
void alert(PhotoExportSession& session, const std::string& message, const std::string& button) {
  dispatch::main().async([&session, message, button] { session.hooks.showAlert("", message, button); });
}

// The shares that need the network: offline they end here, having saved nothing.
bool online(PhotoExportSession& session, ShareServices& share) {
  if (share.isNetworkWorking()) return true;
  session.state.feedbackMode = -1;
  dispatch::main().async([&session] { session.hooks.showNoInternetConnectionAlert(); });
  return false;
}

// Saves the photo as a new asset and goes on with the share (mode 2).
void saveThen(PhotoExportSession& session, ShareServices& share,
              void (*post)(PhotoExportSession&, ShareServices&, const std::optional<img::Bitmap>&)) {
  session.hooks.playExportStartAnimation([&session, &share, post] {
    if (!online(session, share)) return;
    const auto result = DoExport(session, std::nullopt, 2, false);
    post(session, share, result ? result->uiImage : std::nullopt);
  });
}

// The share file of mode 3, in the photo format chosen ("QelToSocial.png").
std::filesystem::path shareFile(PhotoExportSession& session) {
  const auto result = DoExport(session, std::nullopt, 3, false);
  return result && result->instagramURL ? *result->instagramURL : std::filesystem::path();
}

}  // namespace

std::string instagramUploadPage() { return foundation::configValue("share.instagram", "https://www.instagram.com/"); }
std::string facebookUploadPage() { return foundation::configValue("share.facebook", "https://www.facebook.com/"); }
std::string xUploadPage() { return foundation::configValue("share.x", "https://x.com/compose/post"); }

void shareOnInstagram(PhotoExportSession& session) {
  session.state.replaceExistingAsset = false;
  session.hooks.playExportStartAnimation([&session] { DoExport(session, std::nullopt, 4, false); });
}

void shareOnFacebook(PhotoExportSession& session, ShareServices& share) {
  saveThen(session, share, [](PhotoExportSession& s, ShareServices& sh, const std::optional<img::Bitmap>& image) {
    postToFacebook(s, sh, image);
  });
}

void shareOnTwitter(PhotoExportSession& session, ShareServices& share) {
  saveThen(session, share, [](PhotoExportSession& s, ShareServices& sh, const std::optional<img::Bitmap>&) {
    postToTwitter(s, sh);
  });
}

void shareOnOther(PhotoExportSession& session, ShareServices& share) {
  saveThen(session, share, [](PhotoExportSession& s, ShareServices& sh, const std::optional<img::Bitmap>&) {
    postToOther(s, sh);
  });
}

void postToFacebook(PhotoExportSession& session, ShareServices& share, const std::optional<img::Bitmap>& uiImage) {
  const std::string page = facebookUploadPage();
  if (!share.canOpenURL(page)) {
    alert(session, ShareTexts::kFacebookMissing, "OK");
  } else {
    // The share "validates" when the photo was rendered and its file written; otherwise
    // the asset stays saved and nothing is shown.
    std::error_code ec;
    const std::filesystem::path file = session.lastSavedFile;
    if (uiImage && !uiImage->empty() && !file.empty() && std::filesystem::is_regular_file(file, ec)) {
      share.showInFolder(file);
      share.openURL(page);
    }
  }
  dispatch::main().async([&session] { session.hooks.HideClockIndicatorAndShowSavedTick(true); });
}

void postToTwitter(PhotoExportSession& session, ShareServices& share) {
  const std::string page = xUploadPage();
  if (share.canOpenURL(page)) {
    const std::filesystem::path file = shareFile(session);
    share.showInFolder(file);
    share.openURL(page);
  } else {
    alert(session, ShareTexts::kTwitterMissing, "Cancel");
  }
  dispatch::main().async([&session] { session.hooks.HideClockIndicatorAndShowSavedTick(true); });
}

void postToOther(PhotoExportSession& session, ShareServices& share) {
  const std::filesystem::path file = shareFile(session);
  // The photo's menu leaves its file for the next export to clear.
  share.presentOpenInMenu(file, "com.instagram.photo", [](bool) {});
  dispatch::main().async([&session] { session.hooks.HideClockIndicatorAndShowSavedTick(true); });
}

}  // namespace orvane
