/*
 * Builds the head of a unit request from its table row: type, object, then the request's operation
 * byte. The reset adds its single data byte after that head.
 */
#include "link/UnitProtocol.h"

namespace orvento::link {

void appendRequestHead(core::LmuMessage& message, UnitOp op, std::uint8_t object) {
    const UnitOperation& row = unitOperation(op);
    message.appendU8(row.type);
    message.appendU8(object);
    message.appendU8(row.request.record);
}

void appendRequestHead(core::LmuMessage& message, UnitOp op) {
    // Rows without an object of their own use kUnitObject.
    appendRequestHead(message, op, unitOperation(op).object.value_or(kUnitObject));
}

core::LmuMessage resetRequest() {
    core::LmuMessage message;
    appendRequestHead(message, UnitOp::Reset);
    message.appendU8(kResetData);
    return message;
}

}  // namespace orvento::link
