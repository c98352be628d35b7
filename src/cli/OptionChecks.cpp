/*
 * Checks two option values by their text alone, returning an empty string when the value is
 * usable, or a message naming the option and the value with an example to follow.
 */
#include "cli/OptionChecks.h"

#include <charconv>

namespace orvento::cli {

std::string deviceProblem(std::string_view device) {
    if (device.empty())
        return "--device needs the path of the unit's serial device, for example /dev/ttyUSB0";
    return {};
}

std::string serviceAddressProblem(std::string_view address) {
    const std::string example = " (for example 127.0.0.1:47813 or [::1]:47813)";
    // Splitting at the last colon lets an IPv6 host keep its own colons: "[::1]:47813" gives host
    // "[::1]" and port "47813", while an unbracketed "::1:47813" is refused below.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return "--service '" + std::string(address) + "' has no port: give HOST:PORT" + example;
    const std::string_view host = address.substr(0, colon);
    const std::string_view port = address.substr(colon + 1);
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (host.empty() || (!bracketed && host.find(':') != std::string_view::npos))
        return "--service '" + std::string(address) + "' is not HOST:PORT" + example;
    unsigned value = 0;
    // from_chars rejects a sign or spaces, the end check rejects trailing text such as "80x", an
    // out-of-range number sets ec, and 0 is refused by the range test.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535)
        return "--service '" + std::string(address) + "': the port must be a number from 1 to " +
               "65535" + example;
    return {};
}

}  // namespace orvento::cli
