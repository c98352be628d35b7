#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/HaldeInterfaces.h"
#include "link/UnitProtocol.h"

// How a unit message record travels over the Halde service. The service carries neither the
// message type nor the object byte: a request is "S", the operation byte translated to the
// service's value, then the data; a reply is "T", the service's operation value, then the data.
// The record handed back takes type and object from the request it answers.
namespace orvento::link {

inline constexpr std::uint8_t kHaldeRequestLead = 0x53;  // "S"
inline constexpr std::uint8_t kHaldeReplyLead = 0x54;    // "T"

// The parameter table (parameterType true, messages of type kParameterMessage) or the monitoring
// table (every other type): the request and answer operations of the unit messages of that type
// (UnitProtocol.h), each once, in the order of the rows. Within a table both columns hold each
// value at most once, and the service values of the two tables do not overlap, so the service can
// tell from the value alone which table it came from.
std::span<const OperationPair> operationTable(bool parameterType);
std::span<const OperationPair> operationTableFor(std::uint8_t messageType);

// Record operation -> service value, and back. Values the table does not hold pass unchanged.
std::uint8_t translateForward(std::uint8_t messageType, std::uint8_t operation);
std::uint8_t translateBackward(std::uint8_t messageType, std::uint8_t serviceOperation);

// The request for a record r of n >= 3 bytes: "S", r[2] translated forward, r[3..n); n - 1 bytes.
// Empty for a record shorter than 3 bytes (such records are not sent).
ByteString haldeRequest(std::span<const std::uint8_t> record);

// True when reply starts with "T".
bool isHaldeReply(std::span<const std::uint8_t> reply);

// The record handed back for reply, which answers the request made from record: r[0], r[1], the
// reply's operation translated backward, then reply bytes 2.. . A reply of "T" alone gives the two
// bytes r[0], r[1]. Empty when reply does not start with "T" or record has fewer than 2 bytes.
ByteString haldeRecord(std::span<const std::uint8_t> record, std::span<const std::uint8_t> reply);

// "0x53 0x03 0x00 ": each byte of a byte string as it travels, no length bytes, no limit.
std::string byteDump(std::span<const std::uint8_t> bytes);

}  // namespace orvento::link
