#pragma once
// Every persistent setting of the product, as text under a fixed key of the preferences
// store. Nothing is cached here: each read goes to the store, each write is durable
// before it returns. The store argument defaults to the user's store; tests pass their
// own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "catalog/QELEditSyncUnit.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane::UserDefaultsManager {

using Store = prefs::PreferencesStore;
using Clock = std::chrono::system_clock;

inline constexpr const char* kMyEdits = "myEdits";
inline constexpr const char* kOfflineQueue = "editUnitsOfflineQueue";
inline constexpr const char* kLastCloudToAppSyncDate = "lastCloudToAppSyncDate";
inline constexpr const char* kAppleId = "appleIdKey";
inline constexpr const char* kLaunchCounter = "whatsAppLaunchCounterV1";
inline constexpr const char* kFeedbackThresholdReached = "isFeedbackThresholdReached";
inline constexpr const char* kFilmCategory = "filmCategoryId";
inline constexpr const char* kDateStamp = "dateStampKey";
inline constexpr const char* kCinematicFps = "cinematicFpsKey";
inline constexpr const char* kPhotoExportOption = "photoExportOptionKey";
inline constexpr const char* kVideoExportOption = "videoExportOptionKey";
inline constexpr const char* kRawLensCorrections = "rawLensCorrections";

// The last sync time of an installation that never synchronised, and after an account
// deletion.
inline constexpr std::int64_t kFirstSyncTimestamp = 1437168048;

// Number keys read their leading "[+-]digits"; a text without leading digits reads 0.
std::int64_t numberFromText(const std::string& text);

void SaveMyEdits(const std::optional<std::string>& text, Store& store = Store::standard());
std::optional<std::string> GetMyEdits(Store& store = Store::standard());

std::optional<EditSyncUnitsWrapper> GetOfflineEditSyncUnits(Store& store = Store::standard());
void SaveOfflineEditSyncUnits(const std::optional<EditSyncUnitsWrapper>& units, Store& store = Store::standard());
// Read-modify-write of the offline queue as one step, also against other threads and
// processes: `change` gets the queue (nothing when absent, "" or unreadable) and returns
// the queue to store (nothing stores "").
void UpdateOfflineEditSyncUnits(
    const std::function<std::optional<EditSyncUnitsWrapper>(std::optional<EditSyncUnitsWrapper>)>& change,
    Store& store = Store::standard());

std::int64_t GetLastCloudToAppSyncDate(Store& store = Store::standard());
void SaveLastCloudToAppSyncDate(std::int64_t seconds, Store& store = Store::standard());

void SaveAppleId(const std::optional<std::string>& appleId, Store& store = Store::standard());
std::optional<std::string> GetAppleId(Store& store = Store::standard());

void IncrementAppLaunchCounter(Store& store = Store::standard(), Clock::time_point now = Clock::now());
bool IsFeedbackThresholdReached(Store& store = Store::standard(), Clock::time_point now = Clock::now());

std::int64_t GetFilterCategory(Store& store = Store::standard());
void SaveFilterCategory(std::int64_t category, Store& store = Store::standard());

bool GetDateStampState(Store& store = Store::standard());
void SaveDateStampState(const std::string& yesOrNo, Store& store = Store::standard());

bool GetCinematicFpsState(Store& store = Store::standard());
void SaveCinematicFpsState(const std::string& yesOrNo, Store& store = Store::standard());

std::string GetPhotoExportOption(Store& store = Store::standard());
void SavePhotoExportOption(const std::string& code, Store& store = Store::standard());
std::string GetVideoExportOption(Store& store = Store::standard());
void SaveVideoExportOption(const std::string& code, Store& store = Store::standard());

// Whether RAW photos are developed with their lens's corrections ("YES"/"NO"; YES when
// unset or unreadable).
bool GetRawLensCorrections(Store& store = Store::standard());
void SaveRawLensCorrections(bool corrected, Store& store = Store::standard());

// After the account was deleted on the server: forget the identifier and the edits,
// empty the offline queue, set the last sync time back to the first-sync value.
void DeleteUserPersonalData(Store& store = Store::standard());

}  // namespace orvane::UserDefaultsManager
