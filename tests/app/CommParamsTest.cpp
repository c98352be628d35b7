/*
 * Checks the communication-parameter helpers: the list of ports offered, a port's device choices
 * and note, the remote service fields, the service built for a connection, and packet size
 * parsing. The port tests share a fixture that points the runtime folder at a fresh temporary
 * folder. Port links created in one test therefore never reach another. Each port test also passes
 * its own device-existence predicate, so the result does not depend on the machine's devices.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "app/CommParams.h"
#include "core/StringTable.h"
#include "link/PortNames.h"
#include "settings/MemorySettingsStore.h"

namespace orvento::app {
namespace {

// Port entries resolve through the user's port links: each test gets an empty runtime folder so
// that links of a running simulator never show up here. Which devices exist is the test's choice.
class PortEntriesTest : public ::testing::Test {
protected:
    // The lambda takes ownership of the set by move, so the predicate stays valid after this call
    // returns.
    DeviceExists existing(std::set<std::string> devices) {
        return [devices = std::move(devices)](const std::string& path) {
            return devices.contains(path);
        };
    }
    // Renders whole lists through portEntryText, so one comparison checks order, device text and
    // presence marks together.
    static std::vector<std::string> texts(const std::vector<PortEntry>& entries) {
        std::vector<std::string> out;
        for (const PortEntry& e : entries)
            out.push_back(portEntryText(e));
        return out;
    }
    // Creates a link in the user's port link folder, named after the port, and returns its path
    // for building expected texts.
    std::filesystem::path userLink(int port, const std::string& target) {
        EXPECT_TRUE(link::ensurePortLinkFolder());
        const auto path = std::filesystem::path(link::portLinkFolder()) / link::portName(port);
        // create_symlink throws when the path already exists, so each test may link a given port
        // only once.
        std::filesystem::create_symlink(target, path);
        return path;
    }

    test::TempFolder m_runtime;
    test::RuntimeDirOverride m_override{m_runtime.path()};
};

// With no configured devices, port n is shown as /dev/ttyS(n-1), for example COM14 as /dev/ttyS13.
// Ports whose device does not exist are left out.
TEST_F(PortEntriesTest, OnlyPortsThatReachADeviceAreOffered) {
    const auto entries = portEntries({}, 1, existing({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS13"}));
    EXPECT_EQ(texts(entries),
              (std::vector<std::string>{"COM1 \u2014 /dev/ttyS0", "COM2 \u2014 /dev/ttyS1",
                                        "COM14 \u2014 /dev/ttyS13"}));
    EXPECT_EQ(entries[2].port, 14);
    EXPECT_TRUE(entries[2].present);
    EXPECT_EQ(indexOfPort(entries, 14), 2);
    // Port 3 is neither present nor selected, so it has no entry.
    EXPECT_EQ(indexOfPort(entries, 3), -1);
}

// Ports the user pointed at a device stay in the list when the device is gone (an adapter
// unplugged, a simulator stopped), marked, so that the user sees why they do not connect.
TEST_F(PortEntriesTest, ChosenDevicesStayAndAreMarkedWhenGone) {
    const auto link = userLink(5, "/dev/pts/99");
    // Port 3 maps to a device that exists. Port 20 maps to one that does not. Port 4 is set to the
    // empty string, which is shown as "(none)". Other ports get nullopt and keep their default
    // device.
    const link::ConfiguredDevice devices = [](int n) -> std::optional<std::string> {
        if (n == 3) return "/dev/ttyUSB0";
        if (n == 20) return "/dev/serial/by-id/usb-gone";
        if (n == 4) return "";
        return std::nullopt;
    };
    // The entries come out in port order. COM1 is offered through its existing default /dev/ttyS0.
    // COM5 is offered through its link, whose target /dev/pts/99 is missing.
    const auto entries = portEntries(devices, 3, existing({"/dev/ttyUSB0", "/dev/ttyS0"}));
    EXPECT_EQ(texts(entries),
              (std::vector<std::string>{"COM1 \u2014 /dev/ttyS0", "COM3 \u2014 /dev/ttyUSB0",
                                        "COM4 \u2014 (none)",
                                        "COM5 \u2014 " + link.string() + " (not present)",
                                        "COM20 \u2014 /dev/serial/by-id/usb-gone (not present)"}));
    // entries[3] is COM5, the link whose target is missing.
    EXPECT_FALSE(entries[3].present);
}

// The stored port is offered whatever it reaches, so that the dialog shows it selected; ports up
// to 32 count.
TEST_F(PortEntriesTest, TheSelectedPortIsAlwaysOffered) {
    // No device exists at all, yet selected port 32 still gets its one entry, with the default
    // /dev/ttyS31.
    const auto entries = portEntries({}, 32, existing({}));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(portEntryText(entries[0]), "COM32 \u2014 /dev/ttyS31 (not present)");
    EXPECT_EQ(indexOfPort(entries, 32), 0);
}

TEST_F(PortEntriesTest, DeviceChoicesOfAPort) {
    // The second system port has two by-id names and a description. The port without a by-id name
    // is listed under its own path.
    const std::vector<SystemSerialPort> system{
        {"/dev/ttyACM0", "", {}},
        {"/dev/ttyUSB0",
         "FT232R USB UART",
         {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/z-other"}},
    };
    const auto exists = existing({"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"});
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        std::string extraRow;  // empty: none
        int index;
    };
    // Each case names the expected index of the chosen device, and the extra row expected when the
    // chosen device is not among the listed ones.
    const Case cases[] = {
        {"nothing chosen", std::nullopt, "", 0},
        {"a listed device under its stable name", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
         "", 2},
        {"a listed device without a stable name", "/dev/ttyACM0", "", 1},
        {"a device the list does not name so", "/dev/ttyUSB1", "/dev/ttyUSB1", 3},
        {"a device that is gone", "/dev/serial/by-id/usb-old",
         "/dev/serial/by-id/usb-old (not present)", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same three leading rows are expected in every case. A fourth row is added only for a
        // chosen device the list does not name.
        const auto choices = deviceChoices(3, system, c.chosen, exists);
        ASSERT_EQ(choices.size(), c.extraRow.empty() ? 3u : 4u);
        // Row 0 has an empty path and stands for the port's default, here /dev/ttyS2 for port 3.
        EXPECT_EQ(choices[0].path, "");
        EXPECT_EQ(choices[0].text, "Default \u2014 /dev/ttyS2");
        EXPECT_EQ(choices[1].path, "/dev/ttyACM0");
        EXPECT_EQ(choices[1].text, "/dev/ttyACM0");
        // The device is offered under the by-id path usb-FTDI…, not under z-other, with its kernel
        // name and description in the text.
        EXPECT_EQ(choices[2].path, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
        EXPECT_EQ(choices[2].text,
                  "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0 (ttyUSB0) \u2014 FT232R USB UART");
        if (!c.extraRow.empty()) {
            EXPECT_EQ(choices[3].text, c.extraRow);
        }
        // Nothing chosen selects row 0. A chosen device outside the list selects the extra row at
        // index 3.
        EXPECT_EQ(indexOfDevice(choices, c.chosen), c.index);
    }
}

// A port link comes before a device chosen in the settings: the dialog says so for that port.
TEST_F(PortEntriesTest, APortLinkIsNotedAndIsThePortsDefault) {
    const auto link = userLink(2, "/dev/pts/7");
    // Only port 2 has a link here, so port 1 gets an empty note.
    EXPECT_EQ(portNote(2, {}),
              "COM2 is the link " + link.string() + ", which comes before a device chosen here.");
    EXPECT_EQ(portNote(1, {}), "");
    // With a link in place, the default row of port 2 names the link instead of /dev/ttyS1.
    EXPECT_EQ(deviceChoices(2, {}, std::nullopt, existing({}))[0].text,
              "Default \u2014 " + link.string());
}

TEST(CommParams, RemoteServiceFieldsAreChecked) {
    using Field = RemoteServiceError::Field;
    struct Case {
        const char* address;
        const char* tokenFile;
        const char* tlsCa;
        std::optional<Field> wrong;
    };
    // The address must be HOST:PORT with a port up to 65535, and IPv6 hosts are written in
    // brackets. The token file and the CA file must be absolute paths or empty.
    const Case cases[] = {
        {"127.0.0.1:47813", "", "", std::nullopt},
        {"[::1]:47813", "/etc/orvento/token", "/etc/orvento/ca.pem", std::nullopt},
        {"halde.example", "", "", Field::Address},
        {"", "", "", Field::Address},
        {"host:70000", "", "", Field::Address},
        {"host:1", "token", "", Field::TokenFile},
        {"host:1", "/token", "ca.pem", Field::TlsCa},
    };
    // Every failing case must name exactly the field marked wrong and carry a non-empty message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + std::string(" ") + c.tokenFile + " " + c.tlsCa);
        const auto error = remoteServiceError(c.address, c.tokenFile, c.tlsCa);
        ASSERT_EQ(error.has_value(), c.wrong.has_value());
        if (error) {
            EXPECT_EQ(error->field, *c.wrong);
            EXPECT_FALSE(error->message.empty());
        }
    }
}

// Before a remote connection: the token comes from its file, and a certificate file that is not
// there stops the connection with its name.
TEST(CommParams, RemoteServiceForConnecting) {
    test::TempFolder folder;
    // The token file ends in a newline. The expected token "t0ken" shows that the newline is
    // dropped when the file is read.
    const auto token = folder.write("token", "t0ken\n");
    const auto ca = folder.write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
    settings::MemorySettingsStore store;
    settings::LinkSettings links(store);
    ASSERT_TRUE(links.setHaldeService("halde.example:6000"));
    links.setHaldeToken("stored");

    RemoteService service;
    std::string problem;
    // With no token file and no CA set, the stored token is used and tlsCa stays empty.
    ASSERT_TRUE(remoteServiceFor(links, service, problem)) << problem;
    EXPECT_EQ(service.address, "halde.example:6000");
    EXPECT_EQ(service.token, "stored");
    EXPECT_EQ(service.tlsCa, "");

    ASSERT_TRUE(links.setHaldeTokenFile(token.string()));
    ASSERT_TRUE(links.setHaldeTlsCa(ca.string()));
    ASSERT_TRUE(remoteServiceFor(links, service, problem)) << problem;
    // Once a token file is set, its content takes the place of the stored token.
    EXPECT_EQ(service.token, "t0ken");
    EXPECT_EQ(service.tlsCa, ca.string());

    ASSERT_TRUE(links.setHaldeTlsCa((folder.path() / "missing.pem").string()));
    EXPECT_FALSE(remoteServiceFor(links, service, problem));
    EXPECT_EQ(problem, "the TLS certificate file " + (folder.path() / "missing.pem").string() +
                           " does not exist");

    // The CA still points at missing.pem here, yet the problem reported is the token file, so the
    // token file is checked first.
    ASSERT_TRUE(links.setHaldeTokenFile((folder.path() / "gone").string()));
    EXPECT_FALSE(remoteServiceFor(links, service, problem));
    EXPECT_EQ(problem, "the token file '" + (folder.path() / "gone").string() +
                           "' cannot be read: No such file or directory");
}

// error is 0 for a valid text. Otherwise it is the string id the check returns.
struct PacketCase {
    const char* text;
    std::uint32_t error;
    int size;  // expected size when valid
};

// Lets gtest print a failing case as its quoted text instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const PacketCase& c) {
    return os << '"' << c.text << '"';
}

class PacketSizeCases : public ::testing::TestWithParam<PacketCase> {};

TEST_P(PacketSizeCases, Checks) {
    // The value -7 is seeded before the call, so the test can tell whether packetSizeError wrote
    // the size.
    int size = -7;
    EXPECT_EQ(packetSizeError(GetParam().text, size), GetParam().error);
    // The size is only written for a valid text.
    EXPECT_EQ(size, GetParam().error == 0 ? GetParam().size : -7);
}

using core::strings::kPacketSizeOdd;
using core::strings::kPacketSizeRange;

// Valid sizes are even numbers from 128 to 256, with blanks around them and a leading + allowed.
// 257 is odd but reports the range error, so the range is checked before the parity. 4294967424 is
// 2^32 + 128 and is rejected rather than wrapped to 128.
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
