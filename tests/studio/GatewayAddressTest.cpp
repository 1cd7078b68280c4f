/*
 * Tests the rules for the studio gateway address: which URLs gatewayAddressAllowed accepts, how
 * parseGatewayURL normalizes or rejects text, how appendingPath joins paths, and how
 * StudioClient::make reads its address and device token from a PreferencesStore. make returns no
 * client when the stored address does not parse or is plain HTTP to another machine, while an
 * absent or empty entry gives kDefaultGatewayURL. The device token test writes a real preferences
 * file in a temporary directory so that it can reopen it as a later launch would.
 */
#include "TempDir.h"

#include "base/ManualLoop.h"
#include "base/PreferencesStore.h"
#include "base/Uuid.h"
#include "studio/GatewayAddress.h"
#include "studio/StudioClient.h"

#include <gtest/gtest.h>

using namespace tavilo;

namespace {

struct AddressCase {
    const char* url;
    bool allowed;
};

class PlainHttpRule : public ::testing::TestWithParam<AddressCase> { };

TEST_P(PlainHttpRule, AllowsHttpsAnywhereAndHttpOnlyToThisMachine)
{
    EXPECT_EQ(gatewayAddressAllowed(GetParam().url), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Addresses, PlainHttpRule,
    ::testing::Values(AddressCase { "https://studio.example.com/", true }, AddressCase { "https://10.0.0.8:8443/api/", true },
        AddressCase { "HTTPS://Example.COM", true },
        AddressCase { "http://127.0.0.1:8080/", true }, AddressCase { "http://127.45.6.7/", true },
        AddressCase { "http://localhost:3000", true }, AddressCase { "http://LOCALHOST/gw/", true },
        AddressCase { "http://[::1]:8080/", true }, AddressCase { "http://[::ffff:127.0.0.1]/", true },
        AddressCase { "HTTP://127.0.0.1/", true },
        AddressCase { "http://example.com/", false }, AddressCase { "http://10.0.0.1/", false },
        AddressCase { "http://192.168.1.20:8080/", false }, AddressCase { "http://128.0.0.1/", false },
        AddressCase { "http://0.0.0.0/", false }, AddressCase { "http://[::2]/", false },
        AddressCase { "http://[::ffff:10.0.0.1]/", false }, AddressCase { "http://localhost.example.com/", false },
        AddressCase { "http://127.0.0.1.nip.io/", false }, AddressCase { "http://127.0.0.1@example.com/", false },
        AddressCase { "ftp://127.0.0.1/", false }, AddressCase { "file:///etc/passwd", false },
        AddressCase { "127.0.0.1:8080", false }, AddressCase { "not a url", false }, AddressCase { "", false }));

TEST(GatewayAddress, ParsesOnlyWebAddressesWithAHost)
{
    // An address with no path gains a trailing slash, while one with a path is kept exactly as
    // given.
    EXPECT_EQ(parseGatewayURL("https://gw.example.com"), "https://gw.example.com/");
    EXPECT_EQ(parseGatewayURL("http://127.0.0.1:9000/api"), "http://127.0.0.1:9000/api");
    // Each of these lacks a scheme or a host, or contains a space.
    for (const char* text : { "gw.example.com", "https://", "ht tp://x", "mailto:a@b.c", "::::", "https://exa mple.com/" })
        EXPECT_EQ(parseGatewayURL(text), std::nullopt) << text;
}

TEST(GatewayAddress, AppendsPathsAsPathComponents)
{
    // Exactly one slash separates base and path whether or not the base ends with one, and a base
    // path such as /api is kept in front.
    EXPECT_EQ(appendingPath("https://gw.example.com/", "v1/generate"), "https://gw.example.com/v1/generate");
    EXPECT_EQ(appendingPath("https://gw.example.com", "v1/health"), "https://gw.example.com/v1/health");
    EXPECT_EQ(appendingPath("http://127.0.0.1:9000/api", "v1/health"), "http://127.0.0.1:9000/api/v1/health");
}

TEST(StudioClientMake, UsesTheDefaultForAnAbsentOrEmptyAddressAndNoneForANonAddress)
{
    ManualLoop loop;
    PreferencesStore preferences;
    // A store with nothing written holds no gateway key, so make uses the default.
    auto client = StudioClient::make(loop, preferences);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->baseURL(), StudioClient::kDefaultGatewayURL);

    preferences.writeText(StudioClient::kGatewayURLKey, "");
    client = StudioClient::make(loop, preferences);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->baseURL(), StudioClient::kDefaultGatewayURL);

    preferences.writeText(StudioClient::kGatewayURLKey, "http://localhost:8787/");
    client = StudioClient::make(loop, preferences);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->baseURL(), "http://localhost:8787/");

    // Not an address, and an address that would send the script unencrypted over a network.
    for (const char* text : { "not a url", "http://gateway.example.com/" }) {
        preferences.writeText(StudioClient::kGatewayURLKey, text);
        // make gives nothing here; client still holds the last client that was accepted.
        EXPECT_FALSE(StudioClient::make(loop, preferences)) << text;
    }
    // A client that has not yet sent a request reports no remaining quota.
    EXPECT_EQ(client->quotaRemaining(), std::nullopt);
}

TEST(StudioClientMake, CreatesTheDeviceTokenOnceAndKeepsItAcrossLaunches)
{
    TempDir dir;
    const auto file = dir.path() / "preferences.json";
    std::string first;
    {
        PreferencesStore preferences(file, nullptr);
        EXPECT_FALSE(preferences.contains(StudioClient::kDeviceTokenKey));
        // The first call creates a token and stores it in the preferences.
        first = StudioClient::deviceToken(preferences);
        const auto uuid = Uuid::fromString(first);
        ASSERT_TRUE(uuid);
        // Parsing and printing the token gives it back unchanged, so it is stored in the canonical
        // upper-case form.
        EXPECT_EQ(uuid->toString(), first) << "canonical upper-case form";
        // A second call reads the stored token instead of creating another one.
        EXPECT_EQ(StudioClient::deviceToken(preferences), first);
    }
    // A second store opened on the same file reads what the first one saved, as a later launch
    // would.
    PreferencesStore relaunched(file, nullptr);
    EXPECT_EQ(StudioClient::deviceToken(relaunched), first);
}

} // namespace
