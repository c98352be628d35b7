#include "app/CommParams.h"

#include <charconv>

#include "core/StringTable.h"

namespace orvento::app {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The whole text as an int: blanks around it and a leading sign allowed, nothing else.
bool wholeInteger(std::string_view text, long long& value) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return false;
    }
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::vector<PortEntry> portEntries(const link::ConfiguredDevice& devices) {
    std::vector<PortEntry> entries;
    entries.reserve(kOfferedPorts);
    for (int port = 1; port <= kOfferedPorts; ++port)
        entries.push_back({port, link::portName(port), link::resolvePort(port, devices)});
    return entries;
}

int comboIndexForPort(int port) {
    return port >= 1 && port <= kOfferedPorts ? port - 1 : -1;
}

int portForComboIndex(int index, int current) {
    return index >= 0 && index < kOfferedPorts ? index + 1 : current;
}

std::uint32_t packetSizeError(std::string_view text, int& size) {
    long long value = 0;
    // A number too long for long long is out of range as well.
    if (!wholeInteger(text, value) || value < kMinPacketSize || value > kMaxPacketSize)
        return core::strings::kPacketSizeRange;
    if (value % 2 != 0) return core::strings::kPacketSizeOdd;
    size = static_cast<int>(value);
    return 0;
}

}  // namespace orvento::app
