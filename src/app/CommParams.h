#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/PortNames.h"
#include "settings/LinkSettings.h"

// What the Communication Parameters dialog shows and checks, without widgets.
namespace orvento::app {

inline constexpr int kMinPacketSize = 128;  // bytes
inline constexpr int kMaxPacketSize = 256;  // bytes

// Whether a path reaches a device now (links followed).
using DeviceExists = std::function<bool(const std::string& path)>;
bool deviceExists(const std::string& path);

// A serial device the system lists.
struct SystemSerialPort {
    std::string device;       // "/dev/ttyUSB0"
    std::string description;  // the adapter's own description; may be empty
    // Names that stay the same whichever order adapters are plugged in (/dev/serial/by-id/...).
    std::vector<std::string> stableNames;
};

struct PortEntry {
    int port = 0;        // 1..32
    std::string name;    // "COM<n>"
    std::string device;  // the device the port reaches; empty when it resolves to nothing
    bool present = false;
};

// The ports the dialog offers, in order: every port 1..32 whose device exists now, every port the
// user pointed at a device (a port link or the settings) even when that device is gone, and the
// selected port whatever it reaches.
std::vector<PortEntry> portEntries(const link::ConfiguredDevice& devices, int selectedPort,
                                   const DeviceExists& exists = deviceExists);

// "COM1 — /dev/pts/3", with " (not present)" after a device that is gone.
std::string portEntryText(const PortEntry& entry);

// The row of a port among the entries; -1 when it is not there.
int indexOfPort(const std::vector<PortEntry>& entries, int port);

// One row of the device list of a port. An empty path is the port's default: no device chosen.
struct DeviceChoice {
    std::string path;
    std::string text;
};

// The devices a port can be given: first its default (what it reaches without a chosen device),
// then each device the system lists, under its stable name when it has one and with its
// description, then the chosen device when the system does not list it, marked not present.
std::vector<DeviceChoice> deviceChoices(int port, const std::vector<SystemSerialPort>& system,
                                        const std::optional<std::string>& chosen,
                                        const DeviceExists& exists = deviceExists);

// The row of the chosen device among the choices (0, the default, when none is chosen).
int indexOfDevice(const std::vector<DeviceChoice>& choices,
                  const std::optional<std::string>& chosen);

// A note for a port whose device comes from the user's port link, which a device chosen in the
// settings does not override; empty otherwise.
std::string portNote(int port, const link::ConfiguredDevice& devices);

// Checks the packet size typed into the edit box: a whole number (blanks around it allowed), even,
// from kMinPacketSize to kMaxPacketSize. 0 with size set when valid; otherwise the number of the
// text to show (core::strings::kPacketSizeRange or kPacketSizeOdd) and size untouched.
std::uint32_t packetSizeError(std::string_view text, int& size);

// A Remote Service field that is wrong, and the message to show.
struct RemoteServiceError {
    enum class Field { Address, TokenFile, TlsCa };
    Field field;
    std::string message;
};

// Checks the Remote Service fields: the address as HOST:PORT, the files as absolute paths or
// empty. Nothing when they are fine, else the first that is wrong.
std::optional<RemoteServiceError> remoteServiceError(std::string_view address,
                                                     std::string_view tokenFile,
                                                     std::string_view tlsCa);

// How a remote connection reaches the Halde service, as the settings say at the moment.
struct RemoteService {
    std::string address;
    std::string token;  // empty: none presented
    std::string tlsCa;  // empty: no TLS
};

// The Remote Service settings made ready for connecting: the token read from its file when one is
// set, the certificate file checked. False with problem (what is wrong, naming the file) when the
// token file or the certificate file cannot be used.
bool remoteServiceFor(const settings::LinkSettings& links, RemoteService& service,
                      std::string& problem);

}  // namespace orvento::app
