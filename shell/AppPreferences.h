#pragma once
// The desktop's own preferences, shown in the settings page's preferences section: where
// the sync server is, who is signed in, the photo library's folder, how many threads
// render, where the diagnostics log goes, and whether RAW photos get their lens
// corrections. Each value is stored in the settings store at once; `apply` makes the ones
// that can change in a running process take effect, the others take effect at the next
// start (the page says so).
#include <filesystem>
#include <optional>
#include <string>

#include "platform/prefs/PreferencesStore.h"

namespace orvane::AppPreferences {

inline constexpr const char* kPhotoLibraryFolder = "photoLibraryFolder";
inline constexpr const char* kRenderThreads = "renderThreads";
inline constexpr const char* kDiagnosticsLogFile = "diagnosticsLogFile";

// A change refused, with the reason to show; nothing when it was stored.
using Refusal = std::optional<std::string>;

// The server of the next sign-in, or of the signed-in account.
std::string syncServerAddress(prefs::PreferencesStore& store);
// Only while nobody is signed in: an account belongs to its server.
Refusal setSyncServerAddress(const std::string& address, prefs::PreferencesStore& store);
// "Signed in as ... on ...", "Signed in with the local identity ..." or "Not signed in".
std::string accountDescription(prefs::PreferencesStore& store);

// The stored folder, or `fallback` when none is set. Read once at start.
std::filesystem::path photoLibraryRoot(prefs::PreferencesStore& store, const std::filesystem::path& fallback);
Refusal setPhotoLibraryFolder(const std::string& folder, prefs::PreferencesStore& store);

// 0: every processor.
int renderThreads(prefs::PreferencesStore& store);
Refusal setRenderThreads(int threads, prefs::PreferencesStore& store);

// The stored file, or the default log file when none is set.
std::filesystem::path diagnosticsLogFile(prefs::PreferencesStore& store);
Refusal setDiagnosticsLogFile(const std::string& file, prefs::PreferencesStore& store);

// Puts the stored render threads and log file into effect (at start, and after a change).
void apply(prefs::PreferencesStore& store);

}  // namespace orvane::AppPreferences
