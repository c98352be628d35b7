#pragma once

// How the service turns a request of the remote driver back into the unit message it was made
// from, and the unit's answer into the reply:
//
//   request = "S" service-operation data...     the message type and the object are not sent
//   message = type object operation data...     what the unit gets
//   answer  = type object operation data...     what the unit sends back
//   reply   = "T" service-operation data...     the answer's operation translated like a request's
//
// One table holds every operation of the two translation tables (the parameter table for type
// 0x84, the monitoring table for every other type) with what the service needs to rebuild a
// request: the message type, the operation on the unit, and how the object follows from the data.
// The service values of the two tables do not overlap, so the value alone tells the type. Where
// two unit messages share a service value, the table tells them apart by their data.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvento::halde {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kRequestLead = 0x53;  // "S"
inline constexpr std::uint8_t kReplyLead = 0x54;    // "T"
inline constexpr std::uint8_t kParameterType = 0x84;
inline constexpr std::uint8_t kMonitoringType = 0x83;
// The link's own message type: the unit's restart indication has it. After a reset it comes in
// place of an answer, and carries no operation.
inline constexpr std::uint8_t kLinkHandshakeType = 0xD0;

// What a row of the table is.
enum class OperationRole : std::uint8_t {
    Request,  // a request the service rebuilds
    Answer,   // the unit's answer: translated into replies, refused as a request
    Unused,   // in the translation tables, but carried by no unit message the service knows
};

// How the object byte follows from the request data.
enum class ObjectFrom : std::uint8_t {
    Row,          // the row's object
    ReadItem,     // item read, data 01 00 idHi idLo: the object that holds the item
    WrittenItem,  // item write, data idHi idLo n value...: the object that holds the item
};

// Which data a row takes among the rows that share its service value; the first row that takes
// the data wins.
enum class DataMatch : std::uint8_t {
    Any,
    SingleZero,     // exactly the byte 00
    BerSubcommand,  // a second byte of E0 (start), D0 (stop) or F0 (poll)
};

struct OperationRow {
    std::string_view name;
    std::uint8_t type;       // kParameterType, or kMonitoringType standing for every other type
    std::uint8_t operation;  // on the unit
    std::uint8_t service;    // in requests and replies
    OperationRole role;
    ObjectFrom objectFrom = ObjectFrom::Row;
    std::uint8_t object = 0;  // ObjectFrom::Row
    DataMatch data = DataMatch::Any;
};

std::span<const OperationRow> operationRows();

// The object that holds an item the program reads or writes; nothing for an item it never uses.
// An item that two records reach through two objects (the software version, the serial number)
// is held once by the unit and named here by the object that keeps it.
std::optional<std::uint8_t> itemObject(std::uint16_t item);

// The service value of a unit operation as the remote driver translates it: through the table of
// the message type, values the table does not hold unchanged.
std::uint8_t serviceOperation(std::uint8_t type, std::uint8_t operation);

struct RebuiltMessage {
    Bytes message;  // type object operation data...; empty when the request cannot be rebuilt
    const OperationRow* row = nullptr;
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
