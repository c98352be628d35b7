// The program's windows on the screen the tests run on: CMake runs these cases on a laptop screen
// of 1366 x 768 pixels at scale 1 and at scale 2 (683 x 384 logical pixels).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "core/StringTable.h"
#include "gui/AboutDlg.h"
#include "gui/CommParamDlg.h"
#include "gui/LmuSelectionDlg.h"
#include "gui/MainWindow.h"
#include "gui/PasswordDlg.h"
#include "gui/QtPrompt.h"
#include "gui/WindowPlacement.h"
#include "link/FbusDriver.h"
#include "link/FbusLink.h"
#include "platform/QtMessageLoop.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsKeys.h"

namespace orvento::gui {
namespace {

// availableGeometry leaves out the screen areas the desktop reserves for panels, so windows are
// measured against the part they can use.
QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window, with the frame the window manager adds, fits the screen.
::testing::AssertionResult fits(const QWidget& window) {
    // Width and height are compared separately, so a window fails if either one exceeds the room;
    // the failure message names the window and both sizes.
    const QSize room = roomOn(available());
    if (window.width() <= room.width() && window.height() <= room.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << window.windowTitle().toStdString() << " is " << window.width() << "x"
           << window.height() << ", the room on the screen " << room.width() << "x"
           << room.height();
}

class SmallScreen : public ::testing::Test {
protected:
    SmallScreen() {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        // RecordProperty adds the screen size to the test report, which tells the scale-1 run from
        // the scale-2 run of the same cases.
        RecordProperty("screen",
                       std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
    }

    platform::QtMessageLoop m_loop;
    core::StringTable m_strings;
    settings::MemorySettingsStore m_store;
    // Both settings objects are built on m_store, which is declared earlier and so constructed
    // before them.
    settings::CManagerSettings m_settings{m_store};
    settings::LinkSettings m_links{m_store};
    QtPrompt m_prompt{[] { return nullptr; }};
};

// The first run: the main window opens inside the screen, title bar included, and can be made
// no larger than the screen.
TEST_F(SmallScreen, TheMainWindowFitsOnTheFirstRun) {
    link::FbusLink fbus;
    MainWindow window(MainWindow::Context{m_loop,
                                          m_prompt,
                                          m_strings,
                                          m_settings,
                                          m_store,
                                          m_links,
                                          link::localDriverFactory(fbus),
                                          {},
                                          {},
                                          {},
                                          {},
                                          {}});
    // The frame is created before placeTopLevel sizes and places the window.
    window.frame().create({});
    // The memory store is empty here, so there is no saved geometry under the main frame key, as
    // on a first run.
    placeTopLevel(m_store, settings::kMainFrameWindow, window, MainWindow::kPreferredSize);
    window.show();
    EXPECT_TRUE(fits(window));
    // The kFrameAllowance margins around the geometry stand for the title bar and borders, which
    // must also lie inside the available area.
    EXPECT_TRUE(available().contains(window.geometry().marginsAdded(kFrameAllowance)));
    // The minimum size hint bounds how small the user can make the window, so it must fit the room
    // as well.
    const QSize minimum = window.minimumSizeHint();
    const QSize room = roomOn(available());
    EXPECT_LE(minimum.width(), room.width());
    EXPECT_LE(minimum.height(), room.height());
}

TEST_F(SmallScreen, TheDialogsFit) {
    CAboutDlg about(m_strings);
    about.show();
    EXPECT_TRUE(fits(about));

    CPasswordDlg password;
    password.show();
    EXPECT_TRUE(fits(password));

    // Adapters with long stable names, as USB adapters have.
    SerialSystem system;
    // Six ports, each with a stable name over sixty characters long, widen the port list the
    // dialog has to show.
    for (int i = 0; i < 6; ++i)
        system.ports.push_back({"/dev/ttyUSB" + std::to_string(i),
                                "FT232R USB UART",
                                {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285B" +
                                 std::to_string(i) + "-if00-port0"}});
    CCommParamDlg parameters(m_settings, m_links, m_strings, m_prompt, system);
    parameters.show();
    EXPECT_TRUE(fits(parameters));

    std::vector<link::HaldeUnit> units;
    // Forty units with long descriptions make the list long and wide, and the dialog must still
    // fit.
    for (int i = 0; i < 40; ++i)
        units.push_back({"unit-" + std::to_string(i), "sim:" + std::to_string(i),
                         "Site " + std::to_string(i) + ", the cabinet beside the mast"});
    LmuSelectionDlg selection(units);
    selection.show();
    EXPECT_TRUE(fits(selection));
}

}  // namespace
}  // namespace orvento::gui
