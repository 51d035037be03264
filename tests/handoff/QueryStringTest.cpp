/*
 * Checks on plain strings that hand-off URLs are built and read back consistently. One test feeds
 * hand-written text to the query parser, and the others build URLs from names and dates. The last
 * sends each built URL through queryOfUrl and parseQueryString, so the writer and the reader have
 * to agree on escaping.
 */
#include <gtest/gtest.h>

#include "handoff/QueryString.h"
#include "share-extension/ShareHandOff.h"

using namespace orvane;

TEST(QueryString, SplitsDecodesAndLetLaterKeysWin) {
  const auto q = parseQueryString("a=1&b=x%20y&a=2&empty=&bare&%6Bey=v%3Dw%26z&bad=%zz%4");
  EXPECT_EQ(q.at("a"), "2");
  EXPECT_EQ(q.at("b"), "x y");
  EXPECT_EQ(q.at("empty"), "");
  EXPECT_EQ(q.at("bare"), "");
  EXPECT_EQ(q.at("key"), "v=w&z") << "decoded after splitting: encoded separators stay in the value";
  EXPECT_EQ(q.at("bad"), "%zz%4") << "a stray % stays as it is";
  EXPECT_EQ(queryOfUrl("orvaneapp://?a=1#frag"), "a=1");
  EXPECT_EQ(schemeOfUrl("orvaneapp://?a=1"), "orvaneapp");
}

TEST(HandOffURL, KeysInOrderWithTheDateEncoded) {
  EXPECT_EQ(buildHandOffURL("IMG_1", "2019:12:24 23:48:46", false, "jpg", "A-B"),
            "orvaneapp://?photosextension=yes&filename=IMG_1&createdDate=2019:12:24%2023:48:46&isVideo=no"
            "&fileExtension=jpg&tempFileName=A-B");
  EXPECT_EQ(buildHandOffURL("clip", "", true, "mov", "U"),
            "orvaneapp://?photosextension=yes&filename=clip&createdDate=&isVideo=yes&fileExtension=mov&tempFileName=U");
}

TEST(HandOffURL, NamesAURLCannotHoldTakeTheFallback) {
  // A space, a letter outside ASCII, a quotation mark and angle brackets each cause the whole name
  // to be replaced by '', and one line is printed.
  for (const std::string name : {"my photo", "caf\xC3\xA9", "a\"b", "x<y>"}) {
    std::vector<std::string> printed;
    const std::string url =
        buildHandOffURL(name, "", false, "jpg", "U", [&](const std::string& line) { printed.push_back(line); });
    EXPECT_EQ(url, "orvaneapp://?photosextension=yes&filename=''&createdDate=&isVideo=no&fileExtension=jpg&tempFileName=U")
        << name;
    EXPECT_EQ(printed, std::vector<std::string>{"Invalid URL string."});
  }
}

TEST(HandOffURL, SeparatorsInANameOrDateCannotChangeOtherKeys) {
  const std::string uuid = "0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
  for (const std::string name : {"a&photosextension=no", "b#c", "x=y&tempFileName=..%2F..%2Fetc", "50%+more"}) {
    // The date tries to add a second isVideo. As later keys win, an unescaped & would turn the
    // answer into "yes".
    const auto q = parseQueryString(queryOfUrl(buildHandOffURL(name, "2020:01:01 00:00:00&isVideo=yes", false, "jpg", uuid)));
    EXPECT_EQ(q.at("photosextension"), "yes") << name;
    EXPECT_EQ(q.at("filename"), name);
    EXPECT_EQ(q.at("createdDate"), "2020:01:01 00:00:00&isVideo=yes");
    EXPECT_EQ(q.at("isVideo"), "no");
    EXPECT_EQ(q.at("tempFileName"), uuid);
    // Six keys go in, so a seventh would mean that part of a value was read as a key.
    EXPECT_EQ(q.size(), 6u);
  }
}
