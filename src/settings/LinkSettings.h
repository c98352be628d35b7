#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "link/PortNames.h"
#include "settings/Registry.h"

namespace orvento::settings {

// Where the links go: the Halde service that remote links pass through, the token presented to
// it (or the file that holds it), the certificates that sign the service's own, and devices the
// user chose for port numbers. Kept beside the program's other settings.
class LinkSettings {
public:
    static constexpr std::string_view kDefaultHaldeService = "127.0.0.1:47813";

    explicit LinkSettings(SettingsStore& store) : m_store(store) {}

    // Reads the service address, the token, the token file, the certificate file and the devices
    // of ports 1..32. A value that is missing or malformed leaves what was there. False when the
    // store could not be read or a stored value was malformed.
    bool load();
    // Writes every value; a port without a device and an empty token, token file or certificate
    // file remove their value.
    bool save();

    // HOST:PORT, the host a name, an IPv4 address or a bracketed IPv6 address.
    const std::string& haldeService() const { return m_haldeService; }
    bool setHaldeService(std::string address);
    // Empty when no token is kept.
    const std::string& haldeToken() const { return m_haldeToken; }
    void setHaldeToken(std::string token) { m_haldeToken = std::move(token); }
    // The file whose first line is the token; empty when none is set. An absolute path, or empty;
    // false (and no change) otherwise.
    const std::string& haldeTokenFile() const { return m_haldeTokenFile; }
    bool setHaldeTokenFile(std::string path);
    // The PEM file of the certificates that sign the service's; TLS is used when it is set. An
    // absolute path, or empty; false (and no change) otherwise.
    const std::string& haldeTlsCa() const { return m_haldeTlsCa; }
    bool setHaldeTlsCa(std::string path);

    // The token to present when connecting: the token file's when one is set (read now), the
    // stored token otherwise. False with error saying what is wrong with the file.
    bool haldeTokenForConnecting(std::string& token, std::string& error) const;

    std::optional<std::string> device(int port) const;
    // An absolute path for a port 1..32; false (and no change) otherwise.
    bool setDevice(int port, std::string path);
    void clearDevice(int port) { m_devices.erase(port); }
    // The devices as port resolution asks for them; a copy that stays valid after this object.
    link::ConfiguredDevice configuredDevice() const;

private:
    SettingsStore& m_store;
    std::string m_haldeService{kDefaultHaldeService};
    std::string m_haldeToken;
    std::string m_haldeTokenFile;
    std::string m_haldeTlsCa;
    std::map<int, std::string> m_devices;
};

// True for HOST:PORT with a non-empty host (brackets around an IPv6 address) and a port 1..65535.
bool isServiceAddress(std::string_view address);

}  // namespace orvento::settings
