#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The two objects of the Halde communication service that the program uses: the link, which
// carries requests to one unit, and the browser, which names and finds units. Results are
// HRESULT-style codes: negative is a failure.
namespace orvento::link {

using HResult = std::int32_t;
using ByteString = std::vector<std::uint8_t>;

inline constexpr HResult S_OK = 0;
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult E_UNEXPECTED = static_cast<HResult>(0x8000FFFFu);

inline constexpr bool succeeded(HResult hr) {
    return hr >= 0;
}
inline constexpr std::uint32_t hresultFacility(HResult hr) {
    return (static_cast<std::uint32_t>(hr) >> 16) & 0x1FFF;
}
inline constexpr std::uint32_t hresultCode(HResult hr) {
    return static_cast<std::uint32_t>(hr) & 0xFFFF;
}

// Failures the service describes itself: facility 4 with a code above 511. GetLastError then
// tells what happened.
inline constexpr std::uint32_t kServiceFacility = 4;
inline constexpr HResult serviceError(std::uint32_t code) {
    return static_cast<HResult>(0x80000000u | (kServiceFacility << 16) | (code & 0xFFFF));
}
inline constexpr std::uint32_t kServiceUnknownTarget = 0x200;
inline constexpr std::uint32_t kServiceNoAnswer = 0x201;
inline constexpr std::uint32_t kServiceLinkError = 0x202;
inline constexpr std::uint32_t kServiceNotOpen = 0x203;
inline constexpr std::uint32_t kServiceUnauthenticated = 0x204;
inline constexpr std::uint32_t kServiceBadRequest = 0x205;

// What GetLastError tells about the last failure.
struct HaldeLastError {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t locationInfo = 0;
    std::string reason;
};

// The service's link to one unit. Used from one thread at a time, except Cancel.
class IHaldeLink {
public:
    virtual ~IHaldeLink() = default;
    // target: the unit's address as the browser gave it.
    virtual HResult Open(const std::string& target) = 0;
    virtual HResult Close() = 0;
    // flags: always 0. request: "S", operation, data; reply: "T", operation, data.
    virtual HResult Request(std::uint32_t flags, const ByteString& request, ByteString& reply) = 0;
    virtual HResult GetLastError(HaldeLastError& error) = 0;
    // For a link being given up: cuts the Open or Request in flight short (it fails soon after)
    // and makes every later Open and Request fail at once; Close still ends an open session, within
    // a short time limit. Safe from any thread, also while another thread is inside a call. A link
    // that cannot cut calls short keeps this default: its calls end at their own time limit.
    virtual void Cancel() {}
};

// A unit the service serves.
struct HaldeUnit {
    std::string name;
    std::string address;
    std::string description;
};

// Lets the user pick one of the units (the program's own selection dialog); true with chosen set
// to its index when they did.
using HaldeChooser = std::function<bool(const std::vector<HaldeUnit>& units, std::size_t& chosen)>;

// The service's browser: lists units, lets the user pick one, resolves a name to an address.
class IHaldeBrowser {
public:
    virtual ~IHaldeBrowser() = default;
    virtual HResult ListUnits(std::vector<HaldeUnit>& units) = 0;
    // Lets the user choose a unit (through the chooser the implementation was given); value is
    // unused. Fails when the user chose nothing.
    virtual HResult Browse(std::uint32_t& value, std::string& description,
                           std::string& address) = 0;
    virtual HResult Resolve(const std::string& name, std::string& address) = 0;
};

// Creating the service's objects; creation fails (nullptr, hr set) when the service cannot be
// reached.
using HaldeLinkFactory = std::function<std::unique_ptr<IHaldeLink>(HResult& hr)>;
using HaldeBrowserFactory = std::function<std::unique_ptr<IHaldeBrowser>(HResult& hr)>;

}  // namespace orvento::link
