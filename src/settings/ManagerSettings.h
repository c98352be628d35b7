#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "settings/Registry.h"

namespace orvento::settings {

// The program's persistent settings, kept under the settings key of the user's store, plus the
// remote unit name of the command line, which is used once and never stored.
class CManagerSettings : public CRegistry {
public:
    static constexpr int kDefaultLocalPort = 1;
    static constexpr int kDefaultDownloadChannel = 0;
    static constexpr int kDefaultPacketSize = 228;  // bytes

    explicit CManagerSettings(SettingsStore& store) : CRegistry(store) {}

    // Reads the five values. A value that is missing, of the wrong type or out of range leaves
    // its field as it was. True only when the key opened and all five were taken.
    bool load();
    // Writes local port, packet size, download channel and advanced mode (the EOTD mode is only
    // ever read). Does nothing and reports success while saving is off. False when the key cannot
    // be created or a value was not written.
    bool save();

    int localPort() const { return m_localPort; }
    // Ports 1..32; false (and no change) for others.
    bool setLocalPort(int port);
    int downloadChannel() const { return m_downloadChannel; }
    // Negative values are refused (false, no change); the range of the packet size is the
    // business of the dialog that sets it and of the download that uses it.
    bool setDownloadChannel(int channel);
    int packetSize() const { return m_packetSize; }
    bool setPacketSize(int bytes);
    // The stored value; the menu is advanced only when it is 1.
    int advancedMode() const { return m_advancedMode; }
    void setAdvancedMode(bool on) { m_advancedMode = on ? 1 : 0; }
    bool eotdMode() const { return m_eotdMode != 0; }

    bool saveEnabled() const { return m_saveEnabled; }
    // For the rest of the run: a run for a remote unit named on the command line keeps the
    // user's stored settings as they are.
    void disableSave() { m_saveEnabled = false; }

    const std::string& remoteName() const { return m_remoteName; }
    void setRemoteName(std::string name) { m_remoteName = std::move(name); }
    // The remote name, cleared at once: it is used for one connection.
    std::string takeRemoteName();

    // A remote unit name from the command line: turns saving off, and keeps the name unless it
    // reads as a non-zero number (a leading integer, as "12" or " 12abc"). True when a name was
    // kept, so that the caller starts a remote connection.
    bool useCommandLineRemoteName(std::string_view name);

private:
    int m_localPort = kDefaultLocalPort;
    int m_downloadChannel = kDefaultDownloadChannel;
    int m_packetSize = kDefaultPacketSize;
    int m_advancedMode = 0;
    int m_eotdMode = 0;
    std::string m_remoteName;
    bool m_saveEnabled = true;
};

}  // namespace orvento::settings
