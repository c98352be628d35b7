/*
 * Builds the serial port and device lists for the communication settings, with their display texts
 * and the row index of a port or device, and checks the packet size and remote service fields
 * typed in. The existence test is passed in as a callback to the list builders, so any check can
 * stand in for deviceExists. Each list goes with its own index function: portEntries with
 * indexOfPort, and deviceChoices with indexOfDevice, whose row 0 is always the default entry.
 * Field checks return an error: a string id, or a field with its sentence.
 */
#include "app/CommParams.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>

#include "core/StringTable.h"
#include "settings/LinkSettings.h"

namespace orvento::app {

namespace {

// The same six characters as isspace in the C locale, but without depending on the locale or on
// whether char is signed.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The whole text as an int: blanks around it and a leading sign allowed, nothing else.
bool wholeInteger(std::string_view text, long long& value) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    // from_chars takes no '+', so one is removed here, and "+-5" is refused so that it cannot
    // reach from_chars as "-5".
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return false;
    }
    // Blank text or a lone "+" leaves nothing to parse.
    if (text.empty()) return false;
    // An error means no digits or overflow; the end test refuses anything after the digits, so
    // "12a" and "1 2" fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

bool absoluteOrEmpty(std::string_view path) {
    // A lone "/" is refused: "" and "/a" pass, "/" and "a" do not.
    return path.empty() || (path.size() > 1 && path.front() == '/');
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::string_view kDash = " \u2014 ";
constexpr std::string_view kNotPresent = " (not present)";

}  // namespace

bool deviceExists(const std::string& path) {
    struct stat st {};
    // Any kind of file counts, as long as stat succeeds.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::vector<PortEntry> portEntries(const link::ConfiguredDevice& devices, int selectedPort,
                                   const DeviceExists& exists) {
    std::vector<PortEntry> entries;
    for (int port = link::kMinPort; port <= link::kMaxPort; ++port) {
        const std::string device = link::resolvePort(port, devices);
        // With no callback, no device counts as present.
        const bool present = exists && exists(device);
        const bool chosen = link::portSource(port, devices) != link::PortSource::Platform;
        // The selected port stays in the list even when it has no device and was not configured,
        // so that it can still be shown as selected.
        if (present || chosen || port == selectedPort)
            entries.push_back({port, link::portName(port), device, present});
    }
    return entries;
}

std::string portEntryText(const PortEntry& entry) {
    std::string text =
        entry.name + std::string(kDash) + (entry.device.empty() ? "(none)" : entry.device);
    // An empty device already reads "(none)", so the note is added only to a named device, e.g.
    // "name — /dev/x (not present)".
    if (!entry.present && !entry.device.empty()) text += kNotPresent;
    return text;
}

int indexOfPort(const std::vector<PortEntry>& entries, int port) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].port == port) return static_cast<int>(i);
    // -1 when the port is not in the list.
    return -1;
}

std::vector<DeviceChoice> deviceChoices(int port, const std::vector<SystemSerialPort>& system,
                                        const std::optional<std::string>& chosen,
                                        const DeviceExists& exists) {
    std::vector<DeviceChoice> choices;
    // What the port reaches without a chosen device: its link, or the platform's own device.
    const std::string fallback = link::resolvePort(port, {});
    // The empty path marks the default row, and indexOfDevice maps "nothing chosen" to it.
    choices.push_back({"", "Default" + std::string(kDash) + fallback});
    for (const SystemSerialPort& device : system) {
        const std::string path =
            device.stableNames.empty() ? device.device : device.stableNames.front();
        std::string text = path;
        // A stable name is followed by the real device's base name, e.g. "/dev/serial/by-id/x
        // (ttyUSB0)".
        if (path != device.device) text += " (" + baseName(device.device) + ")";
        if (!device.description.empty()) text += std::string(kDash) + device.description;
        choices.push_back({path, text});
    }
    // A chosen device the list does not name as stored keeps its own row, so that it stays chosen.
    bool chosenListed = !chosen || chosen->empty();
    for (const DeviceChoice& choice : choices)
        chosenListed = chosenListed || choice.path == *chosen;
    if (!chosenListed) {
        std::string text = *chosen;
        if (!(exists && exists(*chosen))) text += kNotPresent;
        choices.push_back({*chosen, text});
    }
    return choices;
}

int indexOfDevice(const std::vector<DeviceChoice>& choices,
                  const std::optional<std::string>& chosen) {
    if (!chosen || chosen->empty()) return 0;
    // Starting at 1 skips the default row, whose empty path cannot match a non-empty choice. An
    // unknown device falls back to row 0.
    for (std::size_t i = 1; i < choices.size(); ++i)
        if (choices[i].path == *chosen) return static_cast<int>(i);
    return 0;
}

std::string portNote(int port, const link::ConfiguredDevice& devices) {
    // A note is given only when a user link takes the port.
    if (link::portSource(port, devices) != link::PortSource::UserLink) return {};
    return link::portName(port) + " is the link " + link::resolvePort(port, devices) +
           ", which comes before a device chosen here.";
}

// size is written only on success, which returns 0; e.g. " +64 " gives 64 if it is within the
// limits, and "63" gives the odd-size error.
std::uint32_t packetSizeError(std::string_view text, int& size) {
    long long value = 0;
    // A number too long for long long is out of range as well.
    if (!wholeInteger(text, value) || value < kMinPacketSize || value > kMaxPacketSize)
        return core::strings::kPacketSizeRange;
    if (value % 2 != 0) return core::strings::kPacketSizeOdd;
    size = static_cast<int>(value);
    return 0;
}

std::optional<RemoteServiceError> remoteServiceError(std::string_view address,
                                                     std::string_view tokenFile,
                                                     std::string_view tlsCa) {
    using Field = RemoteServiceError::Field;
    // The fields are checked in order, and only the first one that fails is reported.
    if (!settings::isServiceAddress(address))
        return RemoteServiceError{Field::Address,
                                  "The Halde service address must be HOST:PORT, for example "
                                  "127.0.0.1:47813 or [::1]:47813."};
    if (!absoluteOrEmpty(tokenFile))
        return RemoteServiceError{
            Field::TokenFile, "The token file must be given with its full path, starting with /."};
    if (!absoluteOrEmpty(tlsCa))
        return RemoteServiceError{
            Field::TlsCa,
            "The TLS certificate file must be given with its full path, starting with /."};
    return std::nullopt;
}

bool remoteServiceFor(const settings::LinkSettings& links, RemoteService& service,
                      std::string& problem) {
    std::string token;
    // problem is left as that call sets it.
    if (!links.haldeTokenForConnecting(token, problem)) return false;
    const std::string& ca = links.haldeTlsCa();
    // deviceExists tells a file that cannot be opened apart from one that is missing.
    if (!ca.empty() && !std::ifstream(ca, std::ios::binary).is_open()) {
        problem = "the TLS certificate file " + ca +
                  (deviceExists(ca) ? " cannot be read" : " does not exist");
        return false;
    }
    // service is assigned only on success.
    service = {links.haldeService(), std::move(token), ca};
    return true;
}

}  // namespace orvento::app
