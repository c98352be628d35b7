#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/LmuMessage.h"
#include "core/MessageLoop.h"
#include "link/FbusFrame.h"

namespace orvento::link {

// (byte 0 << 16) | (byte 1 << 8) | byte 2 of a record; missing bytes count as 0.
std::uint32_t failureIdentifier(const core::LmuMessage& record);

// A record as a link message: type = byte 0, payload = the rest. Empty when the record has fewer
// than 3 bytes or a payload the link cannot carry.
bool toFbusMessage(const core::LmuMessage& record, FbusMessage& message);
std::unique_ptr<core::LmuMessage> fromFbusMessage(const FbusMessage& message);

// "0x84 0x00 0x06 0x09 ...": type, payload length high and low byte, payload; cut to 230
// characters.
std::string traceDump(const FbusMessage& message);

// Hands a record to the handler window (WM_LMU_SEND, synchronous); the handler owns it then.
void sendRecord(core::MessageLoop& loop, core::WindowId handler,
                std::unique_ptr<core::LmuMessage> record);

}  // namespace orvento::link
