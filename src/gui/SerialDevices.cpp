/*
 * Lists the serial ports that Qt reports, sorted by device path. Each port gets a description and
 * the entries of a by-id folder whose links resolve to the same device. stableNamesOf() compares
 * canonical paths, so a chain of links counts as well.
 */
#include "gui/SerialDevices.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <system_error>

namespace orvento::gui {

std::vector<std::string> stableNamesOf(const std::filesystem::path& device,
                                       const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(device, ec);
    // A device path that cannot be resolved has no stable names.
    if (ec) return names;
    // The error_code overloads keep a missing or unreadable folder, or a failing step, from
    // throwing; the loop just ends.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code linkError;
        // An entry with a broken link sets linkError and is skipped, without ending the loop.
        if (std::filesystem::canonical(it->path(), linkError) == target && !linkError)
            names.push_back(it->path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<app::SystemSerialPort> systemSerialPorts(const std::filesystem::path& byIdFolder) {
    std::vector<app::SystemSerialPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        app::SystemSerialPort port;
        port.device = info.systemLocation().toStdString();
        port.description = info.description().toStdString();
        // Falls back to the manufacturer when Qt gives no description.
        if (port.description.empty()) port.description = info.manufacturer().toStdString();
        port.stableNames = stableNamesOf(port.device, byIdFolder);
        ports.push_back(std::move(port));
    }
    std::sort(ports.begin(), ports.end(),
              [](const app::SystemSerialPort& a, const app::SystemSerialPort& b) {
                  return a.device < b.device;
              });
    return ports;
}

}  // namespace orvento::gui
