/*
 * Checks the settings functions that keep small values as text in a preferences store: choices,
 * sync state, the user identifier and the log of launch dates. Each test gets a store of its own
 * in a temporary directory, so nothing carries over. Many tests write through one function and
 * then look at the raw text under the key, because the stored form matters as much as the value
 * read back. The launch tests pass their own clock times, and the fixture pins the time zone these
 * are read in.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "catalog/UserDefaultsManager.h"
#include "tests/support/TempDir.h"

using namespace orvane;
namespace U = orvane::UserDefaultsManager;
using testing_support::TempDir;

namespace {

class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Launch dates are local dates: pin a zone with daylight saving to catch day slips.
    const char* tz = std::getenv("TZ");
    // Copied into a string because the setenv call below may invalidate the pointer from getenv.
    // An empty optional remembers that the variable was not set at all.
    savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library pick up the new zone before any local time is computed.
    tzset();
  }
  void TearDown() override {
    // The environment is shared by the whole process, so later tests must find the zone as it was,
    // including the unset state.
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // Local noon of a day, as the clock's time point.
  static U::Clock::time_point localDay(int year, int month, int day, int hour = 12) {
    std::tm t{};
    // The C structure counts years from 1900 and months from 0, so December 2026 is stored as 126
    // and 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    // A negative value lets mktime work out daylight saving for the date; a fixed 0 would shift
    // summer times by an hour.
    t.tm_isdst = -1;
    return U::Clock::from_time_t(std::mktime(&t));
  }

  // Declared before the store, whose path is built from it; it is also destroyed after the store.
  TempDir dir;
  prefs::PreferencesStore store{dir / "preferences.json"};

 private:
  std::optional<std::string> savedTz_;
};

QELEditSyncUnit unit(EditSyncAction action, std::int64_t changed) {
  QELEditSyncUnit u;
  u.editAction = action;
  u.changeEpochDate = u.pushEpochDate = changed;
  return u;
}

}  // namespace

// An absent number reads as -1 and an absent export choice as empty text, while the optional
// settings have no value. The date stamp is the one switch here that is on by default.
TEST_F(UserDefaultsTest, DefaultsWhenNothingIsStored) {
  EXPECT_TRUE(U::GetDateStampState(store));
  EXPECT_FALSE(U::GetCinematicFpsState(store));
  EXPECT_EQ(U::GetFilterCategory(store), -1);
  EXPECT_EQ(U::GetLastCloudToAppSyncDate(store), -1);
  EXPECT_EQ(U::GetPhotoExportOption(store), "");
  EXPECT_EQ(U::GetVideoExportOption(store), "");
  EXPECT_FALSE(U::GetAppleId(store));
  EXPECT_FALSE(U::GetMyEdits(store));
  EXPECT_FALSE(U::GetOfflineEditSyncUnits(store));
}

TEST_F(UserDefaultsTest, NumbersReadTheirLeadingDigits) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  // Text without leading digits gives 0, which differs from the -1 of an absent key. Leading
  // blanks and a sign are accepted, reading stops at the first other character, and a number too
  // large is held at the 64-bit maximum.
  const Case cases[] = {
      {"3", 3}, {"-1", -1}, {"+42", 42}, {"1765000000", 1765000000},         {"12abc", 12}, {"abc", 0}, {"", 0},
      {"-", 0}, {" 7", 7},  {"4.9", 4},  {"99999999999999999999", INT64_MAX}};
  for (const Case& c : cases) {
    store.set(U::kFilmCategory, c.text);
    EXPECT_EQ(U::GetFilterCategory(store), c.value) << c.text;
    EXPECT_EQ(U::numberFromText(c.text), c.value) << c.text;
  }
  U::SaveFilterCategory(4, store);
  EXPECT_EQ(store.get(U::kFilmCategory), "4");
}

TEST_F(UserDefaultsTest, BooleansAreTrueOnlyForYes) {
  struct Case {
    const char* text;
    bool value;
  };
  // Any stored text other than the capital YES reads as false, even for the date stamp, whose
  // default is true when the key is absent.
  for (const Case& c : {Case{"YES", true}, Case{"NO", false}, Case{"yes", false}, Case{"1", false}, Case{"", false}}) {
    U::SaveDateStampState(c.text, store);
    U::SaveCinematicFpsState(c.text, store);
    EXPECT_EQ(U::GetDateStampState(store), c.value) << c.text;
    EXPECT_EQ(U::GetCinematicFpsState(store), c.value) << c.text;
  }
}

TEST_F(UserDefaultsTest, SyncTimeIgnoresZeroAndQueueStoresEmptyText) {
  U::SaveLastCloudToAppSyncDate(1765000000, store);
  // A time of 0 is not stored, so the earlier time survives.
  U::SaveLastCloudToAppSyncDate(0, store);
  EXPECT_EQ(U::GetLastCloudToAppSyncDate(store), 1765000000);

  U::SaveOfflineEditSyncUnits(EditSyncUnitsWrapper{{unit(kEditCreated, 100)}}, store);
  ASSERT_TRUE(U::GetOfflineEditSyncUnits(store));
  // Saving no queue overwrites the key with empty text; the read below treats that as no queue.
  U::SaveOfflineEditSyncUnits(std::nullopt, store);
  EXPECT_EQ(store.get(U::kOfflineQueue), "");
  EXPECT_FALSE(U::GetOfflineEditSyncUnits(store));
  store.set(U::kOfflineQueue, "{\"editSyncUnits\": [{\"editAction\": 0}]}");
  EXPECT_FALSE(U::GetOfflineEditSyncUnits(store));  // unreadable reads as no queue

  U::SaveMyEdits(std::nullopt, store);  // nothing removes the key
  U::SaveMyEdits(std::string("{}"), store);
  // Saving no edits leaves the stored text in place, unlike the queue above.
  U::SaveMyEdits(std::nullopt, store);
  EXPECT_EQ(U::GetMyEdits(store), "{}");
}

TEST_F(UserDefaultsTest, TenLaunchesThisMonthFireTheFeedbackPromptOnce) {
  for (int day = 1; day <= 10; ++day) U::IncrementAppLaunchCounter(store, localDay(2026, 12, day));
  // Three days before the 12th is still December, so the ten launches count. The check itself
  // stores the marker when it fires, which is why asking again is not harmless.
  EXPECT_TRUE(U::IsFeedbackThresholdReached(store, localDay(2026, 12, 12)));
  U::IncrementAppLaunchCounter(store, localDay(2026, 12, 13));
  // Eleven launches are logged by now, so only the stored marker can hold the prompt back.
  EXPECT_FALSE(U::IsFeedbackThresholdReached(store, localDay(2026, 12, 13)));
  EXPECT_EQ(store.get(U::kFeedbackThresholdReached), "2.0");

  // Another marker value does not hold it back.
  store.set(U::kFeedbackThresholdReached, "1.0");
  EXPECT_TRUE(U::IsFeedbackThresholdReached(store, localDay(2026, 12, 14)));
}

TEST_F(UserDefaultsTest, TheCutOffIsTheMonthOfThreeDaysAgo) {
  // On the third of a month, three days ago was last month: its launches still count.
  for (int day = 20; day <= 28; ++day) U::IncrementAppLaunchCounter(store, localDay(2026, 10, day));
  U::IncrementAppLaunchCounter(store, localDay(2026, 11, 2));
  // Three days earlier is 31 October, so the cut-off is October: nine launches there and one in
  // November make ten.
  EXPECT_TRUE(U::IsFeedbackThresholdReached(store, localDay(2026, 11, 3)));

  // On the fourth, three days ago is this month: October is dropped from the stored log.
  store.remove(U::kFeedbackThresholdReached);
  EXPECT_FALSE(U::IsFeedbackThresholdReached(store, localDay(2026, 11, 4)));
  // Checking also rewrites the log: the October dates are gone for good and one launch remains.
  EXPECT_EQ(store.get(U::kLaunchCounter), "2026-11-02");

  // A log entirely before the cut-off is stored empty; the next launch stands alone.
  store.set(U::kLaunchCounter, "2026-01-05,2026-02-06,not-a-date");
  EXPECT_FALSE(U::IsFeedbackThresholdReached(store, localDay(2026, 11, 20)));
  EXPECT_EQ(store.get(U::kLaunchCounter), "");
  U::IncrementAppLaunchCounter(store, localDay(2026, 11, 20));
  // Adding to an empty log must not leave a leading comma.
  EXPECT_EQ(store.get(U::kLaunchCounter), "2026-11-20");
}

TEST_F(UserDefaultsTest, LaunchDatesAreLocalDates) {
  // 23:30 on 31 March in Berlin is already 1 April nowhere, but 21:30 UTC the same day:
  // the log must name the local date.
  U::IncrementAppLaunchCounter(store, localDay(2026, 3, 31, 23));
  // Midnight in Berlin on 1 April is 22:00 UTC on 31 March, so a log kept in UTC would name 31
  // March twice.
  U::IncrementAppLaunchCounter(store, localDay(2026, 4, 1, 0));
  EXPECT_EQ(store.get(U::kLaunchCounter), "2026-03-31,2026-04-01");
}

TEST_F(UserDefaultsTest, DeletingPersonalDataForgetsTheUserAndResetsSync) {
  U::SaveAppleId(std::string("001234.abcdef"), store);
  U::SaveMyEdits(std::string("{}"), store);
  U::SaveOfflineEditSyncUnits(EditSyncUnitsWrapper{{unit(kEditCreated, 5)}}, store);
  U::SaveLastCloudToAppSyncDate(1765000000, store);
  U::SavePhotoExportOption("200", store);
  U::DeleteUserPersonalData(store);
  EXPECT_FALSE(U::GetAppleId(store));
  EXPECT_FALSE(U::GetMyEdits(store));
  // The queue is kept as empty text, whereas the identifier and the edits read as absent.
  EXPECT_EQ(store.get(U::kOfflineQueue), "");
  // The sync time goes back to a fixed starting value, not to the -1 that an absent key gives.
  EXPECT_EQ(U::GetLastCloudToAppSyncDate(store), 1437168048);
  EXPECT_EQ(U::GetPhotoExportOption(store), "200");  // a choice, not personal data
}

TEST_F(UserDefaultsTest, SavingNoIdentifierForgetsTheStoredOne) {
  U::SaveAppleId(std::string("001234.abcdef"), store);
  U::SaveAppleId(std::nullopt, store);
  EXPECT_FALSE(U::GetAppleId(store));
  // The key itself must be gone; empty text in its place would not pass.
  EXPECT_FALSE(store.get(U::kAppleId));
}

// The update function has to read, change and write the queue as one step. With a separate read
// and save, two threads could start from the same queue and one of the units would be lost.
TEST_F(UserDefaultsTest, UnitsQueuedAtTheSameMomentFromSeveralThreadsAreAllKept) {
  constexpr int kThreads = 4, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        U::UpdateOfflineEditSyncUnits(
            [&](std::optional<EditSyncUnitsWrapper> queue) {
              // Whichever thread comes first finds no queue and has to create it.
              if (!queue) queue.emplace();
              // Thread and step together give each unit its own time, from 0 to 3009, so no two
              // units are alike.
              queue->editSyncUnits.push_back(unit(kEditUpdated, t * 1000 + i));
              return queue;
            },
            store);
    });
  // The threads refer to the store and to local variables, so they must finish before the result
  // is read.
  for (auto& t : threads) t.join();
  const auto queue = U::GetOfflineEditSyncUnits(store);
  ASSERT_TRUE(queue);
  EXPECT_EQ(queue->editSyncUnits.size(), static_cast<size_t>(kThreads * kEach));
}
