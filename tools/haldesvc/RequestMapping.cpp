#include "RequestMapping.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "link/FbusFrame.h"
#include "link/HaldeTranslation.h"
#include "records/RecordLayouts.h"

namespace orvento::halde {

namespace {

using link::UnitOp;
using link::UnitOperation;

// How the service finds the object of a request whose row has none of its own.
enum class ObjectFrom : std::uint8_t {
    ReadItem,     // item read, data 01 00 idHi idLo: the object that holds the item
    WrittenItem,  // item write, data idHi idLo n value...: the object that holds the item
    Fixed,        // the policy's object
};

struct ObjectPolicy {
    UnitOp message;
    ObjectFrom from;
    std::uint8_t object = 0;  // ObjectFrom::Fixed
};

constexpr std::array kObjectPolicies = {
    ObjectPolicy{UnitOp::ItemRead, ObjectFrom::ReadItem},
    ObjectPolicy{UnitOp::ItemWrite, ObjectFrom::WrittenItem},
    // The unit keeps one update transaction for all its objects (a commissioning run wraps the
    // writes of six records in one), so the object that carries it does not matter to the unit;
    // the system parameters object does.
    ObjectPolicy{UnitOp::UpdateTransaction, ObjectFrom::Fixed, 0x07},
};

constexpr const ObjectPolicy* objectPolicy(UnitOp message) {
    for (const ObjectPolicy& policy : kObjectPolicies)
        if (policy.message == message) return &policy;
    return nullptr;
}

constexpr bool everyRequestFindsItsObject() {
    for (const UnitOperation& row : link::kUnitOperations)
        if (row.sent && !row.object && objectPolicy(row.id) == nullptr) return false;
    return true;
}
static_assert(everyRequestFindsItsObject(), "a request without an object needs an object policy");

// Items no record holds, by id, each on the object that holds it; the records' items are on the
// records' objects.
struct ItemRange {
    std::uint16_t first;
    std::uint16_t last;
    std::uint8_t object;
};

constexpr std::array kOtherItems = {
    ItemRange{0x0008, 0x0009, 0x0C},  // firmware image names
};

std::string hexByte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string hexWord(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

RebuiltMessage refused(std::string why) {
    return {{}, nullptr, std::move(why)};
}

}  // namespace

std::optional<std::uint8_t> itemObject(std::uint16_t item) {
    if (const auto object = records::recordObjectOf(item)) return object;
    for (const ItemRange& range : kOtherItems)
        if (item >= range.first && item <= range.last) return range.object;
    return std::nullopt;
}

std::uint8_t serviceOperation(std::uint8_t type, std::uint8_t operation) {
    return link::translateForward(type, operation);
}

namespace {

struct ObjectOrError {
    std::optional<std::uint8_t> object;
    std::string error;
};

// The object a request of row with this data lands on.
ObjectOrError objectFor(const UnitOperation& row, std::span<const std::uint8_t> data) {
    if (row.object) return {row.object, {}};
    const ObjectPolicy& policy = *objectPolicy(row.id);
    if (policy.from == ObjectFrom::Fixed) return {policy.object, {}};
    const std::size_t at = policy.from == ObjectFrom::ReadItem ? link::kItemReadLead.size() : 0;
    if (data.size() < at + 2)
        return {std::nullopt, "the " + std::string(row.name) + " names no item"};
    const auto item = static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
    const auto holder = itemObject(item);
    if (!holder)
        return {std::nullopt, "item " + hexWord(item) + " is on no object this service knows"};
    return {holder, {}};
}

// Why a service value that no request takes cannot be rebuilt: it is an answer's, or a value no
// unit message carries, or no value of the table.
std::string notARequest(std::uint8_t service) {
    std::string answerOf;
    bool inTable = false;
    for (const UnitOperation& row : link::kUnitOperations) {
        const bool asAnswer = row.answer && row.answer->service == service;
        if (asAnswer && row.sent)
            answerOf += (answerOf.empty() ? "" : " or ") + std::string(row.name);
        inTable = inTable || asAnswer || row.request.service == service;
    }
    const std::string operation = "operation " + hexByte(service);
    if (!answerOf.empty())
        return operation + " is the unit's " + answerOf + " answer, not a request";
    if (inTable) return operation + " is carried by no unit message this service knows";
    return operation + " names no unit message this service knows";
}

}  // namespace

RebuiltMessage unitMessageFor(std::span<const std::uint8_t> request) {
    if (request.size() < 2 || request[0] != link::kHaldeRequestLead)
        return refused("a request is \"S\", an operation byte and its data");
    const std::uint8_t service = request[1];
    const auto data = request.subspan(2);
    for (const UnitOperation& row : link::kUnitOperations) {
        if (!row.sent || row.request.service != service || !link::takesData(row.data, data))
            continue;
        const ObjectOrError object = objectFor(row, data);
        if (!object.object) return refused(object.error);
        RebuiltMessage out;
        out.row = &row;
        out.message.resize(3 + data.size());
        out.message[0] = row.type;
        out.message[1] = *object.object;
        out.message[2] = row.request.record;
        std::copy(data.begin(), data.end(), out.message.begin() + 3);
        return out;
    }
    return refused(notARequest(service));
}

Bytes replyFor(std::span<const std::uint8_t> message, std::span<const std::uint8_t> answer) {
    // The restart indication, the link's own message, takes the place of an answer after a reset.
    if (answer.size() < 3 || message.empty() || answer[0] == link::kTypeHandshake)
        return Bytes{link::kHaldeReplyLead};
    Bytes reply(answer.size() - 1);
    reply[0] = link::kHaldeReplyLead;
    reply[1] = serviceOperation(message[0], answer[2]);
    std::copy(answer.begin() + 3, answer.end(), reply.begin() + 2);
    return reply;
}

UnitEffect unitEffect(std::span<const std::uint8_t> message) {
    using enum UnitEffect;
    if (message.size() < 3) return Changes;
    const UnitOperation* row = link::requestRow(message[0], message[2]);
    if (row == nullptr) return Changes;
    const std::uint8_t object = message[1];
    const auto data = message.subspan(3);
    const bool oneByte = data.size() == 1;
    switch (row->id) {
        case UnitOp::ItemRead:
        case UnitOp::InstallationStatus:
        case UnitOp::GpsStatus:
        case UnitOp::MeasurementReport:
        case UnitOp::ConstellationHistory:
        case UnitOp::ConstellationStatistics:
            return Reads;
        case UnitOp::UpdateTransaction: {
            if (data.size() != 2) return Changes;
            const auto flag = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
            if (flag == link::kBeginUpdateFlag) return BeginsUpdate;
            if (flag == link::kEndUpdateFlag) return EndsUpdate;
            return Changes;
        }
        case UnitOp::UnitMode:
            if (oneByte && data[0] == link::kModeQuery) return Reads;
            if (oneByte && data[0] == link::kModeEnterCommissioning) return EntersCommissioning;
            return SetsMode;
        case UnitOp::BerMeasurement:
        case UnitOp::ChannelSearch: {
            // The rows share the operation: a BER measurement polls on its own object, a channel
            // search elsewhere.
            const std::uint8_t poll =
                object == link::kBerObject ? link::kBerPoll : link::kSearchPoll;
            return data.size() >= 2 && data[1] == poll ? Reads : Changes;
        }
        default:  // item write, download, reset, activation, and what no message carries
            return Changes;
    }
}

}  // namespace orvento::halde
