#pragma once
// What the share flows ask of the desktop: whether the network works, whether a URL can
// be opened (a handler for its scheme), opening it (the browser for web pages), showing
// a file in its folder, and the "Open in" menu of a file (the applications installed for
// its type, "Show in folder", "Copy"). The editor's screen implements it on the
// desktop; tests record. Every call may come from any thread; the implementation moves
// its screen work to the main thread.
#include <filesystem>
#include <functional>
#include <string>

namespace orvane {

class ShareServices {
 public:
  virtual ~ShareServices() = default;
  virtual bool isNetworkWorking() = 0;
  virtual bool canOpenURL(const std::string& url) = 0;
  virtual bool openURL(const std::string& url) = 0;
  virtual void showInFolder(const std::filesystem::path& file) = 0;
  // `dismissed` runs on the main queue when the menu has closed, with whether the user
  // handed the file to something that may still read it (an application, the file
  // manager, the clipboard).
  virtual void presentOpenInMenu(const std::filesystem::path& file, const std::string& typeIdentifier,
                                 std::function<void(bool handedOver)> dismissed) = 0;
};

// The web pages that stand in for the networks' applications (configuration values
// "share.instagram", "share.facebook" and "share.x").
std::string instagramUploadPage();
std::string facebookUploadPage();
std::string xUploadPage();

}  // namespace orvane
