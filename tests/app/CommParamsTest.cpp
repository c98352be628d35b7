#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "TempFolder.h"
#include "app/CommParams.h"
#include "core/StringTable.h"
#include "link/PortNames.h"

namespace orvento::app {
namespace {

// Port entries resolve through the user's port links: each test gets an empty runtime folder so
// that links of a running simulator never show up here.
class PortEntriesTest : public ::testing::Test {
protected:
    test::TempFolder m_runtime;
    test::RuntimeDirOverride m_override{m_runtime.path()};
};

TEST_F(PortEntriesTest, NinePortsInOrderWithTheirDevices) {
    const link::ConfiguredDevice devices = [](int n) -> std::optional<std::string> {
        if (n == 3) return "/dev/pts/3";
        return std::nullopt;
    };
    const auto entries = portEntries(devices);
    ASSERT_EQ(entries.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].port, i + 1);
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].name, "COM" + std::to_string(i + 1));
    }
    EXPECT_EQ(entries[0].device, "/dev/ttyS0");
    EXPECT_EQ(entries[2].device, "/dev/pts/3");
    EXPECT_EQ(entries[8].device, "/dev/ttyS8");
}

TEST_F(PortEntriesTest, UserLinkComesFirstAndAnEmptyDeviceStaysEmpty) {
    ASSERT_TRUE(link::ensurePortLinkFolder());
    const auto link = std::filesystem::path(link::portLinkFolder()) / "COM2";
    std::filesystem::create_symlink("/dev/pts/99", link);
    const link::ConfiguredDevice devices = [](int n) -> std::optional<std::string> {
        if (n == 2) return "/dev/ttyUSB0";
        if (n == 4) return "";
        return std::nullopt;
    };
    const auto entries = portEntries(devices);
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[1].device, link.string());
    EXPECT_EQ(entries[3].device, "");
}

TEST_F(PortEntriesTest, WithoutConfiguredDevicesThePlatformDevices) {
    const auto entries = portEntries({});
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[4].device, "/dev/ttyS4");
}

TEST(CommParams, ComboIndexOfPort) {
    EXPECT_EQ(comboIndexForPort(1), 0);
    EXPECT_EQ(comboIndexForPort(3), 2);
    EXPECT_EQ(comboIndexForPort(9), 8);
    EXPECT_EQ(comboIndexForPort(10), -1);
    EXPECT_EQ(comboIndexForPort(12), -1);
    EXPECT_EQ(comboIndexForPort(0), -1);
    EXPECT_EQ(comboIndexForPort(-1), -1);
}

TEST(CommParams, PortOfComboIndex) {
    EXPECT_EQ(portForComboIndex(0, 5), 1);
    EXPECT_EQ(portForComboIndex(8, 5), 9);
    // Nothing selected: the stored port, even one the combo does not offer, stays.
    EXPECT_EQ(portForComboIndex(-1, 12), 12);
    EXPECT_EQ(portForComboIndex(9, 12), 12);
}

struct PacketCase {
    const char* text;
    std::uint32_t error;
    int size;  // expected size when valid
};

std::ostream& operator<<(std::ostream& os, const PacketCase& c) {
    return os << '"' << c.text << '"';
}

class PacketSizeCases : public ::testing::TestWithParam<PacketCase> {};

TEST_P(PacketSizeCases, Checks) {
    int size = -7;
    EXPECT_EQ(packetSizeError(GetParam().text, size), GetParam().error);
    // The size is only written for a valid text.
    EXPECT_EQ(size, GetParam().error == 0 ? GetParam().size : -7);
}

using core::strings::kPacketSizeOdd;
using core::strings::kPacketSizeRange;

INSTANTIATE_TEST_SUITE_P(
    Texts, PacketSizeCases,
    ::testing::Values(
        PacketCase{"128", 0, 128}, PacketCase{"256", 0, 256}, PacketCase{"228", 0, 228},
        PacketCase{" 200 ", 0, 200}, PacketCase{"+130", 0, 130},
        PacketCase{"129", kPacketSizeOdd, 0}, PacketCase{"255", kPacketSizeOdd, 0},
        PacketCase{"127", kPacketSizeRange, 0}, PacketCase{"258", kPacketSizeRange, 0},
        PacketCase{"257", kPacketSizeRange, 0}, PacketCase{"0", kPacketSizeRange, 0},
        PacketCase{"-200", kPacketSizeRange, 0}, PacketCase{"", kPacketSizeRange, 0},
        PacketCase{"   ", kPacketSizeRange, 0}, PacketCase{"abc", kPacketSizeRange, 0},
        PacketCase{"200abc", kPacketSizeRange, 0}, PacketCase{"2 00", kPacketSizeRange, 0},
        PacketCase{"+-200", kPacketSizeRange, 0},
        PacketCase{"99999999999999999999999", kPacketSizeRange, 0},
        PacketCase{"4294967424", kPacketSizeRange, 0}));

}  // namespace
}  // namespace orvento::app
