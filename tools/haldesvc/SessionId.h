#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvento::halde {

// A session id: 16 bytes from the system's random source, so that no client can guess another
// client's session. The service still binds each session to the client that opened it.
inline constexpr std::size_t kSessionIdSize = 16;

// A fresh id in id; false with error set when the system's random source fails (the service then
// opens no session rather than hand out a guessable id).
bool newSessionId(std::string& id, std::string& error);

// The first four bytes in hex and "...": enough to tell sessions apart in the log without writing
// the whole id there. "(none)" for an empty id.
std::string sessionTag(std::string_view id);

}  // namespace orvento::halde
