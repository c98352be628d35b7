#include "RequestMapping.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>

namespace orvento::halde {

namespace {

using enum OperationRole;
using enum ObjectFrom;
using enum DataMatch;

// Every operation of the parameter table (type 0x84) and of the monitoring table (every other
// type), requests with the unit's answers to them.
constexpr std::array kRows = {
    // Items of a record, on the object that holds the item.
    OperationRow{"item read", kParameterType, 0x17, 0x54, Request, ReadItem},
    OperationRow{"item read answer", kParameterType, 0x18, 0x57, Answer},
    OperationRow{"item write", kParameterType, 0x05, 0x53, Request, WrittenItem},
    OperationRow{"item write answer", kParameterType, 0x06, 0x56, Answer},
    // The unit keeps one update transaction for all its objects (a commissioning run wraps the
    // writes of six records in one), so the object that carries it does not matter to the unit;
    // the system parameters object does.
    OperationRow{"update transaction", kParameterType, 0x12, 0x01, Request, Row, 0x07},
    OperationRow{"update transaction answer", kParameterType, 0x13, 0x02, Answer},
    OperationRow{"installation status", kParameterType, 0x1B, 0x58, Request, Row, 0x03},
    OperationRow{"installation status answer", kParameterType, 0x1C, 0x59, Answer},
    OperationRow{"download initiate", kParameterType, 0x30, 0x71, Request, Row, 0x0B},
    OperationRow{"download initiate answer", kParameterType, 0x31, 0x72, Answer},
    OperationRow{"download segment", kParameterType, 0x32, 0x73, Request, Row, 0x0B},
    OperationRow{"download segment answer", kParameterType, 0x33, 0x74, Answer},
    OperationRow{"download end", kParameterType, 0x34, 0x75, Request, Row, 0x0B},
    OperationRow{"download end answer", kParameterType, 0x35, 0x76, Answer},
    // Reset and activation share the operation: the reset carries the single byte 00, an
    // activation the image name's length and the name.
    OperationRow{"reset", kParameterType, 0x36, 0x77, Request, Row, 0x0D, SingleZero},
    OperationRow{"software activation", kParameterType, 0x36, 0x77, Request, Row, 0x0C},
    OperationRow{"software activation answer", kParameterType, 0x37, 0x78, Answer},

    // The unit mode on the unit object. The GSM receiver's mode query and its stop measurements
    // (which puts the unit into commissioning mode) are the same bytes and the same operation.
    OperationRow{"unit mode", kMonitoringType, 0x21, 0x03, Request, Row, 0x00},
    OperationRow{"unit mode answer", kMonitoringType, 0x22, 0x04, Answer},
    // The constellation log's position request is the same bytes and the same operation.
    OperationRow{"GPS status", kMonitoringType, 0x12, 0x66, Request, Row, 0x01},
    OperationRow{"GPS status answer", kMonitoringType, 0x13, 0x67, Answer},
    // BER measurement and channel search share the operation: a BER request has its subcommand
    // after the slot byte, a search has 00 and then C0 (poll) or the channel count.
    OperationRow{"BER measurement", kMonitoringType, 0x14, 0x63, Request, Row, 0x0E, BerSubcommand},
    OperationRow{"channel search", kMonitoringType, 0x14, 0x63, Request, Row, 0x02},
    OperationRow{"channel search or BER answer", kMonitoringType, 0x15, 0x64, Answer},
    OperationRow{"measurement report", kMonitoringType, 0x03, 0x47, Request, Row, 0x02},
    OperationRow{"measurement report answer", kMonitoringType, 0x04, 0x41, Answer},
    OperationRow{"constellation history", kMonitoringType, 0x30, 0x82, Request, Row, 0x12},
    OperationRow{"constellation history answer", kMonitoringType, 0x31, 0x83, Answer},
    OperationRow{"constellation statistics", kMonitoringType, 0x32, 0x80, Request, Row, 0x13},
    OperationRow{"constellation statistics answer", kMonitoringType, 0x33, 0x81, Answer},
    OperationRow{"operation 0x23", kMonitoringType, 0x23, 0x65, Unused},
    OperationRow{"operation 0x24", kMonitoringType, 0x24, 0x69, Unused},
};

// Items by id, each on the object that holds it.
struct ItemRange {
    std::uint16_t first;
    std::uint16_t last;
    std::uint8_t object;
};

constexpr std::array kItems = {
    ItemRange{0x0001, 0x0001, 0x09},  // software version (also read through object 0x10)
    ItemRange{0x0004, 0x0006, 0x09},  // version texts
    ItemRange{0x0008, 0x0009, 0x0C},  // firmware image names
    ItemRange{0x0010, 0x0010, 0x09},  // version text
    ItemRange{0x2001, 0x2001, 0x06},  // RF delays
    ItemRange{0x2002, 0x2002, 0x07},  // system parameters
    ItemRange{0x2003, 0x2003, 0x04},  // GPS parameters
    ItemRange{0x2004, 0x2004, 0x05},  // GSM band
    ItemRange{0x2005, 0x2005, 0x07},  // system parameters
    ItemRange{0x2006, 0x200A, 0x06},  // RF delays
    ItemRange{0x200B, 0x200B, 0x07},  // system parameters
    ItemRange{0x200C, 0x2010, 0x04},  // GPS parameters
    ItemRange{0x2012, 0x2012, 0x10},  // clock-out timing
    ItemRange{0x2015, 0x2015, 0x10},  // clock-out timing
    ItemRange{0x202F, 0x202F, 0x07},  // system parameters
    ItemRange{0x2030, 0x2031, 0x0F},  // RTD compensation
    ItemRange{0x2033, 0x2035, 0x04},  // GPS parameters
    ItemRange{0x3001, 0x3002, 0x0A},  // Q1 bus
    ItemRange{0x3005, 0x3005, 0x09},  // LMU type
    ItemRange{0x3006, 0x3006, 0x07},  // system parameters
    ItemRange{0x300F, 0x300F, 0x07},  // system parameters
    ItemRange{0x4001, 0x4004, 0x08},  // user information
    ItemRange{0x4006, 0x4006, 0x09},  // serial number (also read through object 0x00)
};

bool tableOf(const OperationRow& row, std::uint8_t type) {
    return (row.type == kParameterType) == (type == kParameterType);
}

bool takes(DataMatch match, std::span<const std::uint8_t> data) {
    switch (match) {
        case Any:
            return true;
        case SingleZero:
            return data.size() == 1 && data[0] == 0x00;
        case BerSubcommand:
            return data.size() >= 2 && (data[1] == 0xE0 || data[1] == 0xD0 || data[1] == 0xF0);
    }
    return false;
}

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

std::span<const OperationRow> operationRows() {
    return kRows;
}

std::optional<std::uint8_t> itemObject(std::uint16_t item) {
    for (const ItemRange& range : kItems)
        if (item >= range.first && item <= range.last) return range.object;
    return std::nullopt;
}

std::uint8_t serviceOperation(std::uint8_t type, std::uint8_t operation) {
    for (const OperationRow& row : kRows)
        if (tableOf(row, type) && row.operation == operation) return row.service;
    return operation;
}

RebuiltMessage unitMessageFor(std::span<const std::uint8_t> request) {
    if (request.size() < 2 || request[0] != kRequestLead)
        return refused("a request is \"S\", an operation byte and its data");
    const std::uint8_t service = request[1];
    const auto data = request.subspan(2);
    const OperationRow* known = nullptr;
    for (const OperationRow& row : kRows) {
        if (row.service != service) continue;
        known = &row;
        if (row.role != Request || !takes(row.data, data)) continue;

        std::uint8_t object = row.object;
        if (row.objectFrom != Row) {
            const std::size_t at = row.objectFrom == ReadItem ? 2 : 0;
            if (data.size() < at + 2)
                return refused("the " + std::string(row.name) + " names no item");
            const auto item = static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
            const auto holder = itemObject(item);
            if (!holder)
                return refused("item " + hexWord(item) + " is on no object this service knows");
            object = *holder;
        }
        RebuiltMessage out;
        out.row = &row;
        out.message.resize(3 + data.size());
        out.message[0] = row.type;
        out.message[1] = object;
        out.message[2] = row.operation;
        std::copy(data.begin(), data.end(), out.message.begin() + 3);
        return out;
    }
    if (known == nullptr)
        return refused("operation " + hexByte(service) +
                       " names no unit message this service knows");
    if (known->role == Answer)
        return refused("operation " + hexByte(service) + " is the unit's " +
                       std::string(known->name) + ", not a request");
    return refused("operation " + hexByte(service) +
                   " is carried by no unit message this service knows");
}

Bytes replyFor(std::span<const std::uint8_t> message, std::span<const std::uint8_t> answer) {
    if (answer.size() < 3 || message.empty() || answer[0] == kLinkHandshakeType)
        return Bytes{kReplyLead};
    Bytes reply(answer.size() - 1);
    reply[0] = kReplyLead;
    reply[1] = serviceOperation(message[0], answer[2]);
    std::copy(answer.begin() + 3, answer.end(), reply.begin() + 2);
    return reply;
}

UnitEffect unitEffect(std::span<const std::uint8_t> message) {
    using enum UnitEffect;
    if (message.size() < 3) return Changes;
    const std::uint8_t object = message[1];
    const std::uint8_t operation = message[2];
    const auto data = message.subspan(3);
    const auto dataIs = [&](std::initializer_list<std::uint8_t> bytes) {
        return std::equal(data.begin(), data.end(), bytes.begin(), bytes.end());
    };
    if (message[0] == kParameterType) {
        switch (operation) {
            case 0x17:  // item read
            case 0x1B:  // installation status
                return Reads;
            case 0x12:  // update transaction
                if (dataIs({0x00, 0x01})) return BeginsUpdate;
                if (dataIs({0x00, 0x00})) return EndsUpdate;
                return Changes;
            default:  // item write, download, reset, activation
                return Changes;
        }
    }
    switch (operation) {
        case 0x21:  // unit mode
            if (dataIs({0x00})) return Reads;
            if (dataIs({0x03})) return EntersCommissioning;
            return SetsMode;
        case 0x14:  // BER measurement on 0x0E (poll F0), channel search elsewhere (poll C0)
            return data.size() >= 2 && data[1] == (object == 0x0E ? 0xF0 : 0xC0) ? Reads : Changes;
        case 0x12:  // GPS status
        case 0x03:  // measurement report
        case 0x30:  // constellation history
        case 0x32:  // constellation statistics
            return Reads;
        default:
            return Changes;
    }
}

}  // namespace orvento::halde
