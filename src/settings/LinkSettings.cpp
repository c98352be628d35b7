/*
 * Checks and holds the Halde link settings and the device path chosen for each port, and moves
 * them to and from the settings store. load reads each value straight from the store and passes it
 * to the same setters used for entered values, so stored and entered values pass the same checks.
 * save writes through CRegistry cursors under the settings key and the devices key. The token for
 * connecting comes either from memory or from the token file, which is read at each call.
 */
#include "settings/LinkSettings.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "core/TokenFile.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {

namespace {

// Refuses ports outside the link range and relative paths. "/" alone is refused too, because the
// path must be longer than one character.
bool validDevice(int port, std::string_view path) {
    return port >= link::kMinPort && port <= link::kMaxPort && path.size() > 1 &&
           path.front() == '/';
}

// Empty, or an absolute path.
bool validFilePath(std::string_view path) {
    return path.empty() || (path.size() > 1 && path.front() == '/');
}

}  // namespace

bool isServiceAddress(std::string_view address) {
    // The last colon splits host from port, so "[::1]:80" gives the host "[::1]" and the port
    // "80". An unbracketed IPv6 address such as "::1:80" leaves the host "::1", which is refused
    // below because it contains a colon.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = address.substr(0, colon);
    const std::string_view port = address.substr(colon + 1);
    if (host.empty()) return false;
    // A bracketed host needs something between the brackets: "[]" has size 2 and fails.
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
    } else if (host.find_first_of(":[]") != std::string_view::npos) {
        return false;
    }
    // More than five characters cannot be a port up to 65535. from_chars takes no sign, and the
    // end check refuses trailing text, so "80x" fails. "0" and "65536" fail the range test.
    if (port.empty() || port.size() > 5) return false;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    return error == std::errc() && end == port.data() + port.size() && number >= 1 &&
           number <= 65535;
}

bool LinkSettings::setHaldeService(std::string address) {
    if (!isServiceAddress(address)) return false;
    m_haldeService = std::move(address);
    return true;
}

bool LinkSettings::setHaldeTokenFile(std::string path) {
    if (!validFilePath(path)) return false;
    m_haldeTokenFile = std::move(path);
    return true;
}

bool LinkSettings::setHaldeTlsCa(std::string path) {
    if (!validFilePath(path)) return false;
    m_haldeTlsCa = std::move(path);
    return true;
}

// The file is read anew on each call, so an edited file is used at the next connection. With no
// file set, the in-memory token is returned, possibly empty.
bool LinkSettings::haldeTokenForConnecting(std::string& token, std::string& error) const {
    if (m_haldeTokenFile.empty()) {
        token = m_haldeToken;
        return true;
    }
    return core::readTokenFile(m_haldeTokenFile, token, error);
}

std::optional<std::string> LinkSettings::device(int port) const {
    const auto found = m_devices.find(port);
    if (found == m_devices.end()) return std::nullopt;
    return found->second;
}

bool LinkSettings::setDevice(int port, std::string path) {
    if (!validDevice(port, path)) return false;
    m_devices.insert_or_assign(port, std::move(path));
    return true;
}

link::ConfiguredDevice LinkSettings::configuredDevice() const {
    // The init-capture copies the map, so later setDevice or clearDevice calls on this object do
    // not change what the returned function answers.
    return [devices = m_devices](int port) -> std::optional<std::string> {
        const auto found = devices.find(port);
        if (found == devices.end()) return std::nullopt;
        return found->second;
    };
}

bool LinkSettings::load() {
    if (!m_store.readable()) return false;
    // Reading goes on after a bad value, so the remaining values still load; only the result
    // reports the problem.
    bool wellFormed = true;
    // A value of the wrong type counts as malformed; a missing one does not.
    const auto take = [&wellFormed](const ReadResult<std::string>& read, auto&& accept) {
        if (read.status == ReadStatus::Missing) return;
        // A setter that refuses the value leaves its field unchanged, and the read counts as
        // malformed.
        if (!read.ok() || !accept(read.value)) wellFormed = false;
    };
    take(m_store.readString(kSettingsKey, kHaldeServiceValue),
         [this](const std::string& value) { return setHaldeService(value); });
    // Any string is accepted as a token, so this value can only be malformed by its type.
    take(m_store.readString(kSettingsKey, kHaldeTokenValue), [this](const std::string& value) {
        m_haldeToken = value;
        return true;
    });
    take(m_store.readString(kSettingsKey, kHaldeTokenFileValue),
         [this](const std::string& value) { return setHaldeTokenFile(value); });
    take(m_store.readString(kSettingsKey, kHaldeTlsCaValue),
         [this](const std::string& value) { return setHaldeTlsCa(value); });
    // Each port in the link range is looked up under its portName in the devices key. A port
    // without a stored value keeps any device already set in memory.
    for (int port = link::kMinPort; port <= link::kMaxPort; ++port) {
        take(m_store.readString(kDevicesKey, link::portName(port)),
             [this, port](const std::string& value) { return setDevice(port, value); });
    }
    return wellFormed;
}

bool LinkSettings::save() {
    CRegistry settings(m_store);
    if (!settings.create(kSettingsKey)) return false;
    // The service address is always written, even when it is still the default.
    bool all = settings.writeString(kHaldeServiceValue, m_haldeService);
    const auto keep = [&settings](std::string_view name, const std::string& value) {
        return value.empty() ? settings.removeValue(name) : settings.writeString(name, value);
    };
    // The call comes before && all, so every write is still attempted after an earlier failure,
    // while the result still reports that failure.
    all = keep(kHaldeTokenValue, m_haldeToken) && all;
    all = keep(kHaldeTokenFileValue, m_haldeTokenFile) && all;
    all = keep(kHaldeTlsCaValue, m_haldeTlsCa) && all;

    CRegistry devices(m_store);
    // If the devices key cannot be created, the settings values above stay written, but false is
    // returned.
    if (!devices.create(kDevicesKey)) return false;
    for (int port = link::kMinPort; port <= link::kMaxPort; ++port) {
        const auto found = m_devices.find(port);
        const std::string name = link::portName(port);
        // A port without a device has its stored value removed, so a cleared device does not come
        // back at the next load.
        all = (found == m_devices.end() ? devices.removeValue(name)
                                        : devices.writeString(name, found->second)) &&
              all;
    }
    return all;
}

}  // namespace orvento::settings
