#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvento::link {

inline constexpr int kMinPort = 1;
inline constexpr int kMaxPort = 32;

// The port name shown to the user for a port number: "COM<n>".
std::string portName(int number);

// The per-user folder that holds "COM<n>" links to devices: $XDG_RUNTIME_DIR/orvento, or a folder
// of the user's own under /tmp when that variable is unset. Not created here.
std::string portLinkFolder();

// Creates portLinkFolder() (mode 0700) if needed; false with errno set when it cannot.
bool ensurePortLinkFolder();

// Looks up a device that the settings assign to a port number, if any.
using ConfiguredDevice = std::function<std::optional<std::string>(int number)>;

// The device that port number n reaches, in this order: the per-user link COM<n> when it exists,
// the device the settings give for n, then the platform's own device for n (/dev/ttyS<n-1>).
std::string resolvePort(int number, const ConfiguredDevice& configured = {});

// Where port n's device came from, for showing beside the port name.
enum class PortSource { UserLink, Settings, Platform };
PortSource portSource(int number, const ConfiguredDevice& configured = {});

}  // namespace orvento::link
