/*
 * Turns HRESULT values into readable text. A fixed table gives system-style texts, and hresultText
 * gives the hex value with its facility and code. For service-facility codes above 511, when a
 * link is given, errorDescription asks the link for the service's last error and builds a block
 * from it, with the reason wrapped to a width. descriptionLines then turns the CRLF line ends of
 * any of these texts into single newlines and trims the line breaks at both ends.
 */
#include "link/HaldeErrors.h"

#include <array>
#include <cstdio>

namespace orvento::link {

namespace {

// Texts in the system's manner: the common results first, then those the service gives.
constexpr std::array<SystemMessage, 18> kSystemMessages{{
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_ACCESSDENIED, "Access is denied."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {E_TIMEOUT, "This operation returned because the timeout period expired."},
    {E_SERVER_UNAVAILABLE, "The Halde service cannot be reached."},
    {E_CLASS_NOT_REGISTERED, "The Halde service is not available in this program."},
    {serviceError(kServiceUnknownTarget), "The service does not know the target."},
    {serviceError(kServiceNoAnswer), "The unit does not answer."},
    {serviceError(kServiceLinkError), "The service's link to the unit failed."},
    {serviceError(kServiceNotOpen), "The target is not open."},
    {serviceError(kServiceUnauthenticated), "The service did not accept the client's token."},
    {serviceError(kServiceBadRequest), "The service did not understand the request."},
}};

// Empty lines and lines of only spaces, tabs and carriage returns count as blank; wrapReason drops
// them.
bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::span<const SystemMessage> systemMessages() {
    return kSystemMessages;
}

// Linear search in which the first matching entry wins; a value not in the table gives nothing,
// and systemErrorDescription then shows only the hex text.
std::optional<std::string_view> systemMessageText(HResult hr) {
    for (const SystemMessage& m : kSystemMessages)
        if (m.hr == hr) return m.text;
    return std::nullopt;
}

std::string hresultText(HResult hr) {
    char text[64];
    // The "L" is literal text after the hex digits of the whole value.
    std::snprintf(text, sizeof text, "HRESULT 0x%XL (FACILITY 0x%X CODE 0x%X)",
                  static_cast<unsigned>(hr), static_cast<unsigned>(hresultFacility(hr)),
                  static_cast<unsigned>(hresultCode(hr)));
    return text;
}

// Only these codes have a reason the link's GetLastError can supply; every other value is
// described from the table.
bool isServiceDescribed(HResult hr) {
    return hresultFacility(hr) == kServiceFacility && hresultCode(hr) > 511;
}

// Splits at '\n' and drops a trailing '\r' from each line, then breaks lines longer than width at
// a space. Pieces are joined with CRLF, and blank pieces are dropped. Example with width 10: "aaa
// bbb cccc" breaks at index 7 into "aaa bbb" and "cccc".
std::string wrapReason(std::string_view text, std::size_t width) {
    std::string out;
    const auto addLine = [&](std::string_view line) {
        if (isBlank(line)) return;
        if (!out.empty()) out += "\r\n";
        out += line;
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view rest = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        while (rest.size() > width) {
            // A space found at or before index width keeps the piece before it within width
            // characters.
            std::size_t cut = rest.rfind(' ', width);
            if (cut == std::string_view::npos) {
                cut = rest.find(' ', width);  // a longer word is not torn apart
                if (cut == std::string_view::npos) break;
            }
            addLine(rest.substr(0, cut));
            // The space at cut belongs to neither piece.
            rest.remove_prefix(cut + 1);
        }
        addLine(rest);
    }
    return out;
}

std::string serviceErrorDescription(HResult hr, const HaldeLastError& error) {
    char details[96];
    // The service's major and minor codes are signed values.
    std::snprintf(details, sizeof details, "major %ld, minor %ld, loc info 0x%08lX",
                  static_cast<long>(static_cast<std::int32_t>(error.major)),
                  static_cast<long>(static_cast<std::int32_t>(error.minor)),
                  static_cast<unsigned long>(error.locationInfo));
    return ">>> return code:\r\n" + hresultText(hr) + "\r\n\r\n>>> reason:\r\n" +
           wrapReason(error.reason) + "\r\n\r\n>>> details:\r\n" + details;
}

std::string lastErrorFailedDescription(HResult hr) {
    return "GetLastError failed: " + hresultText(hr);
}

std::string systemErrorDescription(HResult hr) {
    std::string text = "\r\nThis is Win32 error: ";
    // E_FAIL and E_UNEXPECTED get their symbolic name in front of the table text.
    if (hr == E_FAIL) text += "E_FAIL ";
    if (hr == E_UNEXPECTED) text += "E_UNEXPECTED ";
    if (const auto message = systemMessageText(hr)) {
        text += *message;
        text += "\r\n";
    }
    return text + hresultText(hr);
}

std::string errorDescription(HResult hr, IHaldeLink* link) {
    if (link == nullptr || !isServiceDescribed(hr)) return systemErrorDescription(hr);
    HaldeLastError error;
    // When the service's reason cannot be fetched, only the hex text of the original hr is shown.
    if (!succeeded(link->GetLastError(error))) return lastErrorFailedDescription(hr);
    return serviceErrorDescription(hr, error);
}

std::string descriptionLines(std::string_view description) {
    std::string text;
    text.reserve(description.size());
    for (std::size_t i = 0; i < description.size(); ++i) {
        // Skipping the CR of each CRLF pair leaves a single '\n'; a lone CR is kept.
        if (description[i] == '\r' && i + 1 < description.size() && description[i + 1] == '\n')
            continue;
        text += description[i];
    }
    const std::size_t first = text.find_first_not_of("\r\n");
    // A text made only of line breaks becomes empty.
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of("\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace orvento::link
