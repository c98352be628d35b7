#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/HaldeInterfaces.h"

// Texts describing a failed call to the Halde service, as the remote driver traces them and the
// user reads them.
namespace orvento::link {

// Further results a link or browser implementation may return; each has a text in
// systemMessages().
inline constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);
inline constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult E_POINTER = static_cast<HResult>(0x80004003u);
inline constexpr HResult E_ABORT = static_cast<HResult>(0x80004004u);
inline constexpr HResult E_ACCESSDENIED = static_cast<HResult>(0x80070005u);
inline constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult E_TIMEOUT = static_cast<HResult>(0x800705B4u);             // wait expired
inline constexpr HResult E_SERVER_UNAVAILABLE = static_cast<HResult>(0x800706BAu);  // not reached
inline constexpr HResult E_CLASS_NOT_REGISTERED = static_cast<HResult>(0x80040154u);

// Lines of a GetLastError reason are wrapped at this many characters.
inline constexpr std::size_t kReasonLineWidth = 63;

// A result and the message text the system would give for it.
struct SystemMessage {
    HResult hr;
    std::string_view text;
};

// The results we have a message text for: the common ones and those of the service.
std::span<const SystemMessage> systemMessages();
std::optional<std::string_view> systemMessageText(HResult hr);

// "HRESULT 0x80004005L (FACILITY 0x0 CODE 0x4005)".
std::string hresultText(HResult hr);

// True for the failures the service describes itself (facility 4, code above 511): their reason
// comes from GetLastError.
bool isServiceDescribed(HResult hr);

// text word-wrapped at width characters and re-joined with CR LF: a line longer than width breaks
// at its last space that leaves at most width characters before it, the space giving way to the
// break. Line breaks already in text are kept, empty lines dropped. A word longer than width stays
// whole on a line of its own.
std::string wrapReason(std::string_view text, std::size_t width = kReasonLineWidth);

// The description when GetLastError answered.
std::string serviceErrorDescription(HResult hr, const HaldeLastError& error);
// The description when GetLastError itself failed.
std::string lastErrorFailedDescription(HResult hr);
// The description of every other result: "\r\nThis is Win32 error: ", the name of E_FAIL or
// E_UNEXPECTED, the message text with CR LF when there is one, then hresultText(hr).
std::string systemErrorDescription(HResult hr);

// The description of hr. When link is given and hr is one the service describes, link's
// GetLastError is asked for the reason (so call this on the thread that uses link, before the link
// is released).
std::string errorDescription(HResult hr, IHaldeLink* link);

// A description as lines for a console or a dialog: CR LF become LF, leading and trailing line
// breaks go.
std::string descriptionLines(std::string_view description);

}  // namespace orvento::link
