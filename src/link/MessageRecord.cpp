/*
 * Converts between the program's message records and link messages, and renders a link message as
 * a bounded trace text. sendRecord hands a record synchronously to the handler window, which then
 * owns it.
 */
#include "link/MessageRecord.h"

#include <cstdio>

#include "core/WindowMessages.h"

namespace orvento::link {

std::uint32_t failureIdentifier(const core::LmuMessage& record) {
    std::uint32_t id = 0;
    // Byte 0 ends up highest: a record 0x84 0x01 with no third byte gives 0x840100.
    for (std::int32_t i = 0; i < 3; ++i) {
        std::uint8_t b = 0;
        record.readU8(i, b);  // a missing byte stays 0
        id = (id << 8) | b;
    }
    return id;
}

bool toFbusMessage(const core::LmuMessage& record, FbusMessage& message) {
    // The payload is everything after byte 0, so its length is length() - 1 and must stay below
    // kMaxPayload.
    if (record.length() < 3 || static_cast<std::size_t>(record.length() - 1) >= kMaxPayload)
        return false;
    message.assign(record.data()[0],
                   std::span(record.data() + 1, static_cast<std::size_t>(record.length() - 1)));
    return true;
}

std::unique_ptr<core::LmuMessage> fromFbusMessage(const FbusMessage& message) {
    auto record = std::make_unique<core::LmuMessage>();
    record->appendU8(message.type);
    record->appendBytes(message.payload.data(), message.length);
    return record;
}

std::string traceDump(const FbusMessage& message) {
    static constexpr std::size_t kLimit = 230;
    std::string out;
    char item[8];
    auto add = [&](std::uint8_t b) {
        std::snprintf(item, sizeof item, "0x%02X ", b);
        out += item;
        // Returns false once the text reaches the limit, so the caller stops adding bytes. Each
        // item is five characters, so 46 items fill 230: the type, two length bytes and 43 payload
        // bytes.
        return out.size() < kLimit;
    };
    if (add(message.type) && add(static_cast<std::uint8_t>(message.length >> 8)) &&
        add(static_cast<std::uint8_t>(message.length & 0xFF))) {
        for (std::uint8_t b : message.bytes())
            if (!add(b)) break;
    }
    if (out.size() > kLimit) out.resize(kLimit);
    return out;
}

void sendRecord(core::MessageLoop& loop, core::WindowId handler,
                std::unique_ptr<core::LmuMessage> record) {
    loop.send(handler, core::Message(core::WM_LMU_SEND, 0, core::Payload(std::move(record))));
}

}  // namespace orvento::link
