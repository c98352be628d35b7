/*
 * Converts failures between the program's form and the wire message, and builds and checks the
 * token's metadata value.
 */
#include "remote/HaldeProtocol.h"

#include <utility>

namespace orvento::remote {

link::HaldeLastError makeFailure(std::uint32_t major, std::uint32_t location, std::string reason,
                                 std::uint32_t minor) {
    // The braces list major, minor, location and reason, which is not the order of the parameters.
    return {major, minor, location, std::move(reason)};
}

link::HaldeLastError fromWire(const rpc::Failure& failure) {
    return {failure.major(), failure.minor(), failure.location_info(), failure.reason()};
}

void toWire(const link::HaldeLastError& failure, rpc::Failure& out) {
    out.set_major(failure.major);
    out.set_minor(failure.minor);
    out.set_location_info(failure.locationInfo);
    out.set_reason(failure.reason);
}

std::string tokenMetadataValue(std::string_view token) {
    // A token "abc" gives "Bearer abc".
    std::string value(kTokenScheme);
    value += token;
    return value;
}

bool tokenMatches(std::string_view metadataValue, std::string_view token) {
    // An empty configured token never matches, and neither does a value without the "Bearer "
    // prefix.
    if (token.empty() || !metadataValue.starts_with(kTokenScheme)) return false;
    const std::string_view given = metadataValue.substr(kTokenScheme.size());
    // Every byte given is looked at whatever differs, so the time taken does not tell how much of
    // the token matched.
    unsigned difference = given.size() == token.size() ? 0u : 1u;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^
                                            static_cast<unsigned char>(token[i % token.size()]));
    return difference == 0;
}

}  // namespace orvento::remote
