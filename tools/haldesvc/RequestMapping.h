#pragma once

// How the service turns a request of the remote driver back into the unit message it was made
// from, and the unit's answer into the reply:
//
//   request = "S" service-operation data...     the message type and the object are not sent
//   message = type object operation data...     what the unit gets
//   answer  = type object operation data...     what the unit sends back
//   reply   = "T" service-operation data...     the answer's operation translated like a request's
//
// The unit messages and their service values are the link's table (link/UnitProtocol.h); the two
// translation tables are made from it. The service values of the two tables do not overlap, so the
// value alone tells the type. Where two unit messages share a service value, the table tells them
// apart by their data. Beside the table stands what only the service decides: on which object it
// puts a request whose row has no object of its own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/UnitProtocol.h"

namespace orvento::halde {

using Bytes = std::vector<std::uint8_t>;

// The object that holds an item the program reads or writes; nothing for an item it never uses.
// An item that two records reach through two objects (the software version, the serial number)
// is held once by the unit and named here by the object that keeps it.
std::optional<std::uint8_t> itemObject(std::uint16_t item);

// The service value of a unit operation as the remote driver translates it: through the table of
// the message type, values the table does not hold unchanged.
std::uint8_t serviceOperation(std::uint8_t type, std::uint8_t operation);

struct RebuiltMessage {
    Bytes message;  // type object operation data...; empty when the request cannot be rebuilt
    const link::UnitOperation* row = nullptr;
    std::string error;  // why it cannot
};

// The unit message a request was made from.
RebuiltMessage unitMessageFor(std::span<const std::uint8_t> request);

// The reply for the unit's answer to message: "T", the answer's operation translated by the
// message's type, then the answer's data. An answer without an operation byte, and the restart
// indication that takes the place of an answer after a reset, give "T" alone.
Bytes replyFor(std::span<const std::uint8_t> message, std::span<const std::uint8_t> answer);

// What a unit message does to the unit, for deciding whether a session that does not hold the
// unit may send it (UnitPort.h).
enum class UnitEffect : std::uint8_t {
    Reads,                // item reads, status, measurement results, the mode query
    Changes,              // item writes, downloads, reset, activation, starting or stopping a
                          // measurement, and anything the service cannot tell apart
    EntersCommissioning,  // the unit mode request 03
    SetsMode,             // any other unit mode request but the query (01 leaves commissioning)
    BeginsUpdate,         // the update transaction 00 01
    EndsUpdate,           // the update transaction 00 00
};

// message: type object operation data..., as unitMessageFor rebuilds it.
UnitEffect unitEffect(std::span<const std::uint8_t> message);

}  // namespace orvento::halde
