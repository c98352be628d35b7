/*
 * Starts the desktop program and runs its event loop. run first handles the command-line options
 * that need no window, then checks for a display. It then builds, in order, the QApplication, the
 * texts with their overrides, the user and machine settings, the message loop, the prompt and the
 * fbus link, the driver and browser factories, and the main window while the splash is up. After
 * the help-file check, window placement and the optional automatic or remote connection, it runs
 * QApplication::exec. Finally it destroys the window explicitly, while the locals its lambdas
 * capture by reference still exist.
 */
#include "gui/TarnCommApp.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdlib>
#include <iostream>

#include "OrventoResources.h"
#include "app/CommParams.h"
#include "app/CommandLine.h"
#include "app/HelpFile.h"
#include "app/StringOverrides.h"
#include "gui/CommParamDlg.h"
#include "gui/LmuSelectionDlg.h"
#include "gui/MainWindow.h"
#include "gui/QtBusyCursor.h"
#include "gui/QtPrompt.h"
#include "gui/SerialDevices.h"
#include "gui/SplashWnd.h"
#include "gui/WindowPlacement.h"
#include "link/FbusDriver.h"
#include "link/FbusLink.h"
#include "link/HaldeDriver.h"
#include "platform/NssUserDirectory.h"
#include "platform/QSettingsStore.h"
#include "platform/QtMessageLoop.h"
#include "platform/TerminationSignals.h"
#include "remote/HaldeFactories.h"
#include "settings/AccessLevel.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"
#include "settings/SettingsKeys.h"

#ifndef ORVENTO_VERSION
#define ORVENTO_VERSION "0"
#endif

namespace orvento::gui {

namespace {

bool hasValue(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value != nullptr && *value != '\0';
}

std::filesystem::path programFolder() {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
}

}  // namespace

bool CTarnCommApp::displayAvailable() {
    // Any one of the three variables counts as a display; no connection to it is tried here.
    if (hasValue("QT_QPA_PLATFORM") || hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY"))
        return true;
    std::cerr << "orvento: there is no display to show the window on (DISPLAY and "
                 "WAYLAND_DISPLAY are not set).\n"
                 "Use orvento-cli to work with a unit without a display, or set "
                 "QT_QPA_PLATFORM=offscreen.\n";
    return false;
}

int CTarnCommApp::run(int argc, char** argv) {
    // argv[0], the program name, is skipped; with an argc of 0 the list is simply empty instead of
    // starting past the end.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const app::CommandLine commandLine = app::parseCommandLine(arguments);
    if (commandLine.showHelp) {
        std::cout << app::usageText("orvento");
        return 0;
    }
    if (commandLine.showVersion) {
        std::cout << "orvento " << ORVENTO_VERSION << '\n';
        return 0;
    }
    // Registration is a matter of the installation on this platform: nothing to do.
    if (commandLine.endAtOnce) return 0;
    if (!displayAvailable()) return 1;

    QApplication application(argc, argv);
    QApplication::setApplicationName("Orvento");
    QApplication::setApplicationVersion(ORVENTO_VERSION);
    QApplication::setWindowIcon(
        QIcon(QString::fromStdString(resources::iconPath(resources::kProgramIcon))));

    // Texts, with the replacements of a resource file beside the program.
    core::StringTable strings;
    std::string why;
    const auto overrides =
        app::loadStringOverrides(app::stringOverridesPath(programFolder()), strings, why);
    // Only a malformed or unreadable override file is reported; any other result passes silently.
    if (overrides == app::OverrideResult::Malformed || overrides == app::OverrideResult::Unreadable)
        std::cerr << "orvento: " << why << " (the built-in texts are used)\n";
    app::applyProgramVersion(strings, ORVENTO_VERSION);

    // Settings, loaded before the frame is made so that the stored menu mode governs it.
    const auto userStore = platform::QSettingsStore::userSettings();
    const auto machineStore = platform::QSettingsStore::machineSettings();
    if (!userStore->readable())
        std::cerr << "orvento: the settings file " << userStore->path()
                  << " cannot be read; defaults are used and nothing is saved to it.\n";
    settings::CManagerSettings managerSettings(*userStore);
    managerSettings.load();
    settings::LinkSettings linkSettings(*userStore);
    linkSettings.load();
    platform::NssUserDirectory users;

    platform::QtMessageLoop loop;
    MainWindow* mainWindow = nullptr;
    // The prompt gets its parent through a lambda because the main window does not exist yet;
    // before it is made, and after run clears the pointer, the parent is null.
    QtPrompt prompt([&mainWindow]() -> QWidget* { return mainWindow; });
    QtBusyCursor busyCursor;
    link::FbusLink fbus;
    fbus.setConfiguredDevices(linkSettings.configuredDevice());
    fbus.setBusyIndicator(&busyCursor);
    // The service as the settings say when a remote connection starts: the factories read it
    // then, so that a change in Communication Parameters counts at the next connection.
    remote::HaldeEndpoint endpoint;
    // Fills endpoint from the link settings each time it is called; on false, with the reason in
    // problem, endpoint keeps its previous values.
    const auto prepareRemote = [&linkSettings, &endpoint](std::string& problem) {
        app::RemoteService service;
        if (!app::remoteServiceFor(linkSettings, service, problem)) return false;
        endpoint.address = service.address;
        endpoint.token = service.token;
        endpoint.rootCertificateFile = service.tlsCa;
        return true;
    };
    // The remote link factory is made only when a link is wanted, so it uses the endpoint as
    // prepareRemote last filled it.
    const link::HaldeLinkFactory haldeLinks = [&endpoint](link::HResult& hr) {
        return remote::makeHaldeLinkFactory(endpoint)(hr);
    };
    const link::HaldeBrowserFactory browsers =
        [&endpoint, chooser = lmuChooser([&mainWindow] { return mainWindow; })](link::HResult& hr) {
            return remote::makeHaldeBrowserFactory(endpoint, chooser)(hr);
        };

    CSplashWnd::showSplash(strings);
    const std::filesystem::path helpFile = app::helpFilePath(programFolder());
    auto window = std::make_unique<MainWindow>(MainWindow::Context{
        loop, prompt, strings, managerSettings, *userStore, linkSettings,
        link::combinedDriverFactory(link::localDriverFactory(fbus),
                                    link::remoteDriverFactory(haldeLinks)),
        browsers, [&] { return settings::accessLevel(*machineStore, users); }, helpFile,
        prepareRemote, [&] { fbus.setConfiguredDevices(linkSettings.configuredDevice()); }});
    // From here on, the prompt's parent and the termination handler see the window.
    mainWindow = window.get();
    // SIGTERM and SIGINT end the program as File > Exit does: the unit is taken out of
    // commissioning mode and disconnected first.
    const platform::TerminationSignals termination([&mainWindow](int) {
        // A signal that arrives after run has cleared the pointer does nothing.
        if (mainWindow != nullptr) mainWindow->exitRequested();
    });
    if (!termination.installed())
        std::cerr << "orvento: " << termination.error()
                  << " (a termination signal ends the program at once)\n";
    window->frame().create(
        {commandLine.autoMode, commandLine.workOrderPath, commandLine.siteNumber});

    // A missing help file ends the program with exit code 1 after a message; the stay-on-top
    // splash is hidden first.
    if (const auto missing = app::missingHelpMessage(helpFile)) {
        CSplashWnd::hideSplash();
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(),
                              QString::fromStdString(*missing));
        return 1;
    }

    placeTopLevel(*userStore, settings::kMainFrameWindow, *window, MainWindow::kPreferredSize);
    window->show();
    // The splash is raised again because the newly shown main window may be above it.
    CSplashWnd::raiseSplash();

    if (commandLine.autoMode) {
        CCommParamDlg parameters(managerSettings, linkSettings, strings, prompt,
                                 SerialSystem{systemSerialPorts()}, window.get());
        // Only accepted parameters are passed on to the fbus link; the local connection is tried
        // either way.
        if (parameters.exec() == QDialog::Accepted)
            fbus.setConfiguredDevices(linkSettings.configuredDevice());
        window->frame().connectLocal();
        window->frame().setAutoCommissionPending();
    }
    // A remote connection starts only when a remote name was given and the manager settings take
    // it.
    if (!commandLine.remoteName.empty() &&
        managerSettings.useCommandLineRemoteName(commandLine.remoteName))
        window->frame().connectRemote();

    // A termination signal during the start-up steps may have closed the window already.
    const int code = window->isVisible() ? QApplication::exec() : 0;
    // Cleared before the reset, so the prompt and the termination handler never reach a destroyed
    // window.
    mainWindow = nullptr;
    window.reset();
    return code;
}

}  // namespace orvento::gui
