/*
 * Loads and saves the manager settings through the object's own CRegistry base, which it opens on
 * the settings key, reads or writes as DWORDs, and then closes. It also keeps the one-time remote
 * unit name from the command line. Loading walks a table of value names, target fields and range
 * checks, so one bad value keeps its earlier or default field while the others still load.
 */
#include "settings/ManagerSettings.h"

#include <array>
#include <cctype>
#include <limits>
#include <utility>

#include "link/PortNames.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {

namespace {

bool validPort(std::int64_t port) {
    return port >= link::kMinPort && port <= link::kMaxPort;
}

bool fitsInt(std::int64_t value) {
    // Stored DWORDs are unsigned; this refuses values above INT_MAX, which would turn negative
    // when cast to int.
    return value >= 0 && value <= std::numeric_limits<int>::max();
}

// True when text starts (after white space and a sign) with digits that are not all zero: the
// name of a unit is then taken for a number.
bool leadingIntegerNonZero(std::string_view text) {
    // For example, "  -007x" gives true, while "000", "+0abc" and "abc" give false, because they
    // have no non-zero digit before the first non-digit.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i)
        if (text[i] != '0') return true;
    return false;
}

}  // namespace

bool CManagerSettings::load() {
    if (!openRead(kSettingsKey)) return false;
    struct Field {
        std::string_view name;
        int* field;
        bool (*valid)(std::int64_t);
    };
    const std::array<Field, 5> fields{{
        {kDownloadChannelValue, &m_downloadChannel, fitsInt},
        {kPacketSizeValue, &m_packetSize, fitsInt},
        {kLocalPortValue, &m_localPort, validPort},
        {kAdvancedModeValue, &m_advancedMode, fitsInt},
        {kEotdModeValue, &m_eotdMode, fitsInt},
    }};
    bool all = true;
    for (const Field& f : fields) {
        std::uint32_t value = 0;
        // Only a successful read whose value passes its range check reaches the field; any other
        // result keeps the field and makes the result false.
        if (readDword(f.name, value) && f.valid(value)) {
            *f.field = static_cast<int>(value);
        } else {
            all = false;
        }
    }
    // Closes the key so that the object does not stay open on it after loading.
    close();
    return all;
}

bool CManagerSettings::save() {
    if (!m_saveEnabled) return true;
    if (!create(kSettingsKey)) return false;
    const std::array<std::pair<std::string_view, int>, 4> values{{
        {kDownloadChannelValue, m_downloadChannel},
        {kPacketSizeValue, m_packetSize},
        {kLocalPortValue, m_localPort},
        {kAdvancedModeValue, m_advancedMode},
    }};
    bool all = true;
    // The write comes before && all, so a failed write does not skip the values after it.
    for (const auto& [name, value] : values)
        all = writeDword(name, static_cast<std::uint32_t>(value)) && all;
    close();
    return all;
}

bool CManagerSettings::setLocalPort(int port) {
    if (!validPort(port)) return false;
    m_localPort = port;
    return true;
}

bool CManagerSettings::setDownloadChannel(int channel) {
    if (channel < 0) return false;
    m_downloadChannel = channel;
    return true;
}

bool CManagerSettings::setPacketSize(int bytes) {
    if (bytes < 0) return false;
    m_packetSize = bytes;
    return true;
}

std::string CManagerSettings::takeRemoteName() {
    // std::exchange returns the name and leaves the member empty, so a second call returns an
    // empty string.
    return std::exchange(m_remoteName, {});
}

bool CManagerSettings::useCommandLineRemoteName(std::string_view name) {
    if (name.empty()) return false;
    // Saving turns off before the number check, so a numeric name still stops saving although it
    // is not kept. An empty name changes nothing.
    m_saveEnabled = false;
    if (leadingIntegerNonZero(name)) return false;
    m_remoteName = name;
    return true;
}

}  // namespace orvento::settings
