// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "speech/ListenUrl.h"
#include "tests/support/SimulatedPlatform.h"

namespace tarvik {
namespace {

TEST(ListenUrl, HasItsEightQueryItemsInOrder) {
    EXPECT_EQ(listenUrl("speech.example", 48000),
              "wss://speech.example/v1/listen?model=nova-3&smart_format=true&punctuate=true"
              "&interim_results=true&mip_opt_out=true&encoding=linear16&sample_rate=48000"
              "&channels=1");
}

TEST(ListenUrl, OnlyTheRateChanges) {
    const std::string at48000 = listenUrl("speech.example", 48000).value();
    for (const std::int64_t rate : {8000, 44100, 192000}) {
        std::string expected = at48000;
        expected.replace(expected.find("48000"), 5, std::to_string(rate));
        EXPECT_EQ(listenUrl("speech.example", rate), expected);
    }
}

class HostOfAnAddress : public testing::TestWithParam<const char*> {};

TEST_P(HostOfAnAddress, IsInTheUrlUnchanged) {
    const std::optional<std::string> url = listenUrl(GetParam(), 48000);
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->starts_with("wss://" + std::string(GetParam()) + "/v1/listen?"));
}

INSTANTIATE_TEST_SUITE_P(All, HostOfAnAddress,
                         testing::Values("api.deepgram.com", "localhost", "localhost:8443",
                                         "127.0.0.1:1", "[::1]", "[::1]:65535", "a-b.c_d", "a:9",
                                         "a:00080"));

class HostOfNoAddress : public testing::TestWithParam<const char*> {};

TEST_P(HostOfNoAddress, GivesNone) {
    EXPECT_EQ(listenUrl(GetParam(), 48000), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(All, HostOfNoAddress,
                         testing::Values("", " ", ":", ":443", "a:", "a:0", "a:65536", "a:x", "a b",
                                         "a/b", "a?b", "a#b", "user@a", "wss://a", "[::1", "::1",
                                         "a\r\nb", "[]", "ä"));

/// Each character that a text may hold.
std::vector<char> allCharacters() {
    std::vector<char> all;
    for (int code = 1; code < 256; ++code) {
        all.push_back(static_cast<char>(code));
    }
    return all;
}

TEST(ListenUrl, NameHoldsLettersDigitsAndThreeMarksOnly) {
    const std::string allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._";
    for (const char character : allCharacters()) {
        const bool isAllowed = allowed.find(character) != std::string::npos;
        const std::string host = std::string("a") + character + "b";
        EXPECT_EQ(listenUrl(host, 48000).has_value(), isAllowed) << host;
    }
}

TEST(ListenUrl, AddressInBracketsHoldsHexadecimalDigitsColonsAndDotsOnly) {
    const std::string allowed = "0123456789abcdefABCDEF:.";
    for (const char character : allCharacters()) {
        const bool isAllowed = allowed.find(character) != std::string::npos;
        const std::string host = std::string("[") + character + "]";
        EXPECT_EQ(listenUrl(host, 48000).has_value(), isAllowed) << host;
        EXPECT_EQ(listenUrl(host + ":443", 48000).has_value(), isAllowed) << host;
    }
}

TEST(ListenUrl, PortHoldsDigitsOnly) {
    for (const char character : allCharacters()) {
        const bool isDigit = character >= '0' && character <= '9';
        const std::string host = std::string("a:1") + character;
        EXPECT_EQ(listenUrl(host, 48000).has_value(), isDigit) << host;
    }
    for (const char* host :
         {"a:65536", "a:65540", "a:655350", "a:4294967297", "a:18446744073709551617"}) {
        EXPECT_FALSE(listenUrl(host, 48000)) << host;
    }
}

TEST(StreamingHost, IsTheBuiltInOneUntilTheUserStoresAnother) {
    simulated::SimulatedPlatform platform;
    EXPECT_EQ(streamingHost(platform.userDefaults()), "api.deepgram.com");
    platform.userDefaults().setString("localhost:8443", "deepgramHost");
    EXPECT_EQ(streamingHost(platform.userDefaults()), "localhost:8443");
}

TEST(StreamingHost, AnEmptyTextCountsAsAbsent) {
    simulated::SimulatedPlatform platform({{"deepgramHost", std::string()}});
    EXPECT_EQ(streamingHost(platform.userDefaults()), "api.deepgram.com");
}

TEST(StreamingHost, AStoredValueThatIsNoHostNeverMeansTheBuiltInOne) {
    const simulated::UserDefaultsContents contents[] = {
        {{"deepgramHost", simulated::UserDefaultsList{"a"}}},
        {{"deepgramHost", std::string(" ")}},
        {{"deepgramHost", std::string("user:secret@speech.example")}},
        {{"deepgramHost", std::string("speech.example/v1")}}};
    for (const auto& stored : contents) {
        simulated::SimulatedPlatform platform(stored);
        EXPECT_EQ(listenUrl(streamingHost(platform.userDefaults()), 48000), std::nullopt);
    }
}

TEST(StreamingHost, SaysThatTheStoredValueIsNoText) {
    simulated::SimulatedPlatform platform({{"deepgramHost", simulated::UserDefaultsList{"a"}}});
    EXPECT_EQ(streamingHost(platform.userDefaults()), "(not a text)");
}

TEST(HostForLog, HasNoCredentialsAndALimitedLength) {
    EXPECT_EQ(hostForLog("not a host"), "not a host");
    EXPECT_EQ(hostForLog("user:secret@a.example/v1"), "…@a.example/v1");
    EXPECT_EQ(hostForLog("wss://user:sec@ret@a.example"), "…@a.example");
    EXPECT_EQ(hostForLog("a.example/?key=secret"), "a.example/");
    EXPECT_EQ(hostForLog(std::string(1000, 'a')), std::string(99, 'a') + "…");
}

}  // namespace
}  // namespace tarvik
