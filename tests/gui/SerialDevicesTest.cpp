#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../app/TempFolder.h"
#include "gui/SerialDevices.h"

namespace orvento::gui {
namespace {

// The stable names of a device are the links in the folder that lead to it, however they get
// there; links to other devices and dangling links are left out.
TEST(SerialDevices, StableNamesAreTheLinksThatLeadToTheDevice) {
    orvento::test::TempFolder folder;
    const auto device = folder.write("ttyUSB0", "");
    const auto other = folder.write("ttyUSB1", "");
    const auto byId = folder.path() / "by-id";
    std::filesystem::create_directory(byId);
    std::filesystem::create_symlink("../ttyUSB0", byId / "usb-B-port0");
    std::filesystem::create_symlink(device, byId / "usb-A-port0");
    std::filesystem::create_symlink(other, byId / "usb-C-port0");
    std::filesystem::create_symlink(folder.path() / "gone", byId / "usb-D-port0");

    EXPECT_EQ(stableNamesOf(device, byId),
              (std::vector<std::string>{(byId / "usb-A-port0").string(),
                                        (byId / "usb-B-port0").string()}));
    EXPECT_TRUE(stableNamesOf(folder.path() / "gone", byId).empty());
    EXPECT_TRUE(stableNamesOf(device, folder.path() / "no-such-folder").empty());
}

}  // namespace
}  // namespace orvento::gui
