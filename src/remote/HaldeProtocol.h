#pragma once

// What the Halde service and its clients agree on beyond the generated messages: the default
// address, how the token travels, and how a failure is described.

#include <cstdint>
#include <string>
#include <string_view>

#include "link/HaldeInterfaces.h"
#include "remote/halde.pb.h"

namespace orvento::remote {

inline constexpr std::uint16_t kDefaultServicePort = 47813;
inline constexpr std::string_view kDefaultServiceAddress = "127.0.0.1:47813";

// Every call carries the token as "authorization: Bearer <token>" when one is configured.
inline constexpr std::string_view kTokenMetadataKey = "authorization";
inline constexpr std::string_view kTokenScheme = "Bearer ";

// Failures the client finds itself, next to the service's own codes (link::kService...): the
// service cannot be reached or did not answer in time, or the call failed for another reason.
inline constexpr std::uint32_t kServiceUnreachable = 0x210;
inline constexpr std::uint32_t kServiceCallFailed = 0x211;

// The call a failure happened in: bits 31..24 of its location info.
enum class HaldeCall : std::uint8_t {
    Open = 1,
    Close = 2,
    Request = 3,
    ListUnits = 4,
    Resolve = 5,
    GetLastError = 6,
};

// Location info of a failure: the call, and for a request the unit message's type, object and
// operation (0 when the request named no unit message).
constexpr std::uint32_t failureLocation(HaldeCall call, std::uint32_t message = 0) {
    return (static_cast<std::uint32_t>(call) << 24) | (message & 0xFFFFFF);
}

// A failure with the given code, location and reason; minor is a detail code or 0.
link::HaldeLastError makeFailure(std::uint32_t major, std::uint32_t location, std::string reason,
                                 std::uint32_t minor = 0);

link::HaldeLastError fromWire(const rpc::Failure& failure);
void toWire(const link::HaldeLastError& failure, rpc::Failure& out);

// The HRESULT that carries a failure: the service's facility and the failure's major code.
inline link::HResult failureResult(const link::HaldeLastError& failure) {
    return link::serviceError(failure.major);
}

// "Bearer <token>", and whether a metadata value carries exactly token (compared in constant time).
std::string tokenMetadataValue(std::string_view token);
bool tokenMatches(std::string_view metadataValue, std::string_view token);

}  // namespace orvento::remote
