// Which host a profile uses, from the machine's addresses and the ranges the
// profile counts as its intranet.
#include "ui/shell/connect/intranet.h"
#include "ui/shell/platform/local_addresses.h"

#include <gtest/gtest.h>

namespace {

using vc::shell::connection_parameters;

constexpr std::uint32_t Address(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(Intranet, AddressesOutsideTheTickedRangesChooseTheInternetHost)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> addresses;
        bool use_192_168;
        bool outside;
    };
    const Case cases[] = {
        {"loopback and 192.168", {Address(127, 0, 0, 1), Address(192, 168, 1, 5)}, true, false},
        {"192.168 unticked", {Address(127, 0, 0, 1), Address(192, 168, 1, 5)}, false, true},
        {"Debian host name address", {Address(127, 0, 1, 1)}, true, false},
        {"172.32 is no private range", {Address(172, 32, 0, 1)}, true, true},
        {"172.16 first", {Address(172, 16, 0, 1)}, true, false},
        {"172.31 last", {Address(172, 31, 255, 255)}, true, false},
        {"10 and 169.254", {Address(10, 1, 2, 3), Address(169, 254, 9, 9)}, true, false},
        {"a public address after private ones", {Address(10, 0, 0, 1), Address(8, 8, 8, 8)}, true, true},
        {"no addresses", {}, true, false},
    };
    for (const Case& c : cases) {
        connection_parameters profile;
        profile.use_intranet_192_168 = c.use_192_168;
        EXPECT_EQ(vc::shell::HasAddressOutsideIntranet(profile, c.addresses), c.outside) << c.name;
    }
}

TEST(Intranet, EachRangeCountsOnlyWhileTicked)
{
    // Each address lies in just one of the four ranges, so clearing that flag alone must turn the
    // answer around while the other three stay ticked. The first check also shows that a new
    // profile starts with every range ticked.
    const std::pair<bool connection_parameters::*, std::uint32_t> ranges[] = {
        {&connection_parameters::use_intranet_10, Address(10, 0, 0, 1)},
        {&connection_parameters::use_intranet_172_16, Address(172, 20, 0, 1)},
        {&connection_parameters::use_intranet_192_168, Address(192, 168, 0, 1)},
        {&connection_parameters::use_intranet_169_254, Address(169, 254, 0, 1)},
    };
    for (const auto& [flag, address] : ranges) {
        connection_parameters profile;
        EXPECT_TRUE(vc::shell::IsIntranetAddress(address, profile)) << address;
        profile.*flag = false;
        EXPECT_FALSE(vc::shell::IsIntranetAddress(address, profile)) << address;
    }
}

TEST(Intranet, TheMachineListsItsLoopbackInterface)
{
    const std::vector<std::uint32_t> addresses = vc::shell::LocalIpv4Addresses();
    bool loopback = false;
    for (const std::uint32_t address : addresses)
        loopback = loopback || (address >> 24) == 127;
    // A machine with no IPv4 interface up gives nothing to judge, so the test skips instead of
    // failing.
    if (addresses.empty())
        GTEST_SKIP() << "no IPv4 interface is up here";
    EXPECT_TRUE(loopback);
}

} // namespace
