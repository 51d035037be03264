#pragma once
// The photo shares of the export strip: Instagram (saved, then the network opened on the
// saved asset), Facebook (saved, then the network's page), X and other applications
// (saved, then a share file in the chosen photo format handed on). Facebook, X and other
// applications save nothing without a working network.
//
// On the desktop the networks' share kits are their web pages: the file is shown in its
// folder and the page opens in the browser; "installed" means a browser can open it.
// The share file of X and of other applications stays in the temporary directory until
// the next export.
//
// Each flow starts with the editor's export-start animation and does its work in its
// completion (which the screen runs off the interface thread); the screen work is moved
// to the main queue.
#include <optional>

#include "output/PhotoExport.h"

namespace orvane {

class ShareServices;

void shareOnInstagram(PhotoExportSession& session);
void shareOnFacebook(PhotoExportSession& session, ShareServices& share);
void shareOnTwitter(PhotoExportSession& session, ShareServices& share);
void shareOnOther(PhotoExportSession& session, ShareServices& share);

// After the save: `uiImage` is the rendered photo of the save (none when it failed).
void postToFacebook(PhotoExportSession& session, ShareServices& share, const std::optional<img::Bitmap>& uiImage);
void postToTwitter(PhotoExportSession& session, ShareServices& share);
void postToOther(PhotoExportSession& session, ShareServices& share);

// The alert texts of these flows.
namespace ShareTexts {
inline constexpr const char* kNoInternet = "No internet connection. Please try again later";
inline constexpr const char* kFacebookMissing =
    "Sorry, you need to install Facebook app version 7 or above to use this feature.";
inline constexpr const char* kTwitterMissing = "Sorry, we can't connect to Twitter.";
inline constexpr const char* kInstagramMissing = "Instagram is not available. Please install it from App Store";
}  // namespace ShareTexts

}  // namespace orvane
