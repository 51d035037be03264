/*
 * Reads, checks and stores the user's settings for the sync server, photo library, render threads
 * and log file. The setters return a text to show when they refuse a value and nullopt when they
 * accept it; a refused value leaves the stored one as it was. An empty text removes the key of a
 * text setting, and the getters treat an empty entry like a missing one. apply() puts the stored
 * thread count and log file into effect.
 */
#include "shell/AppPreferences.h"

#include "catalog/UserDefaultsManager.h"
#include "handoff/SignIn.h"
#include "platform/diag/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/image/RenderThreads.h"

namespace orvane::AppPreferences {
namespace {

namespace fs = std::filesystem;

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of blanks alone must end here, because substr() throws when it starts at npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool signedIn(prefs::PreferencesStore& store) {
  const auto appleId = UserDefaultsManager::GetAppleId(store);
  return appleId && !appleId->empty();
}

}  // namespace

std::string syncServerAddress(prefs::PreferencesStore& store) { return SignIn::serverAddress(store); }

Refusal setSyncServerAddress(const std::string& address, prefs::PreferencesStore& store) {
  // Checked before anything else, so even clearing the address is refused while an account is
  // signed in.
  if (signedIn(store)) return "The account signed in belongs to its server; delete the account to use another one.";
  std::string value = trimmed(address);
  while (!value.empty() && value.back() == '/') value.pop_back();
  if (value.empty()) {
    store.remove(SignIn::kServerAddressKey);
    return std::nullopt;
  }
  const bool web = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
  if (!web || value.find_first_of(" \t\"<>\\") != std::string::npos || value.size() <= std::string("https://").size())
    return "The server address must start with http:// or https://.";
  store.set(SignIn::kServerAddressKey, value);
  return std::nullopt;
}

std::string accountDescription(prefs::PreferencesStore& store) {
  if (!signedIn(store)) return "Not signed in";
  if (SignIn::isLocalIdentity(store)) return "Signed in with the local identity: everything stays on this computer";
  // GetAppleId can be dereferenced here because signedIn() has found it present and not empty.
  return "Signed in as " + *UserDefaultsManager::GetAppleId(store) + " on " + SignIn::serverAddress(store);
}

fs::path photoLibraryRoot(prefs::PreferencesStore& store, const fs::path& fallback) {
  const auto folder = store.get(kPhotoLibraryFolder);
  return folder && !folder->empty() ? fs::path(*folder) : fallback;
}

Refusal setPhotoLibraryFolder(const std::string& folder, prefs::PreferencesStore& store) {
  const std::string value = trimmed(folder);
  if (value.empty()) {
    store.remove(kPhotoLibraryFolder);
    return std::nullopt;
  }
  const fs::path path(value);
  if (!path.is_absolute()) return "The photo library folder must be an absolute path.";
  std::error_code error;
  // A folder that does not exist yet is accepted; only an existing path of another kind is
  // refused.
  if (fs::exists(path, error) && !fs::is_directory(path, error)) return "This is a file, not a folder.";
  // Normalising works on the text alone, without following links: "/a/../b" is stored as "/b".
  store.set(kPhotoLibraryFolder, path.lexically_normal().string());
  return std::nullopt;
}

int renderThreads(prefs::PreferencesStore& store) {
  const auto text = store.get(kRenderThreads);
  if (!text) return 0;
  const std::int64_t threads = UserDefaultsManager::numberFromText(*text);
  // 0 stands for automatic. The limit is tested again on reading because the stored number may
  // come from a machine with more threads: with 8 available, "4" gives 4 and "12" gives 0.
  return threads > 0 && threads <= img::availableRenderThreads() ? int(threads) : 0;
}

Refusal setRenderThreads(int threads, prefs::PreferencesStore& store) {
  if (threads < 0 || threads > img::availableRenderThreads())
    return "Between 1 and " + std::to_string(img::availableRenderThreads()) + " threads, or automatic.";
  // Automatic is stored as "0", which renderThreads() reads back as 0. The new count also takes
  // effect at once.
  store.set(kRenderThreads, std::to_string(threads));
  img::setRenderThreads(threads);
  return std::nullopt;
}

fs::path diagnosticsLogFile(prefs::PreferencesStore& store) {
  const auto file = store.get(kDiagnosticsLogFile);
  return file && !file->empty() ? fs::path(*file) : foundation::stateHome() / "orvane.log";
}

Refusal setDiagnosticsLogFile(const std::string& file, prefs::PreferencesStore& store) {
  const std::string value = trimmed(file);
  if (value.empty()) {
    store.remove(kDiagnosticsLogFile);
    diag::useDefaultLogFile();
    return std::nullopt;
  }
  const fs::path path(value);
  if (!path.is_absolute()) return "The log file must be an absolute path.";
  std::error_code error;
  if (fs::is_directory(path, error)) return "This is a folder: name the log file in it.";
  // The log is switched first and stored only if that worked, so a path that cannot be written is
  // not remembered.
  if (!diag::useLogFile(path)) return "The log file cannot be written there.";
  store.set(kDiagnosticsLogFile, path.lexically_normal().string());
  return std::nullopt;
}

void apply(prefs::PreferencesStore& store) {
  // Goes through renderThreads() so that a stored count out of range becomes automatic.
  img::setRenderThreads(renderThreads(store));
  // A log file that cannot be opened is reported, but its setting stays stored and is tried again
  // at the next call.
  if (const auto file = store.get(kDiagnosticsLogFile); file && !file->empty())
    if (!diag::useLogFile(*file)) diag::log("the diagnostics log file " + *file + " cannot be written; using the default");
}

}  // namespace orvane::AppPreferences
