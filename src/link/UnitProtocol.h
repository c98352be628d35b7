#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/LmuMessage.h"

// The unit messages: type, object, operation, data. One table holds every request the program, the
// simulated unit and the Halde service know, each with the operation the unit answers it with and
// the values the Halde service carries in place of both. Everything that builds, recognises,
// translates or serves a unit message walks this table; a new request is one more row.
namespace orvento::link {

// Message types.
inline constexpr std::uint8_t kParameterMessage = 0x84;   // records, download, activation, reset
inline constexpr std::uint8_t kMonitoringMessage = 0x83;  // status views and the unit mode

// The unit refuses a request with type, object, this operation and the refused operation.
inline constexpr std::uint8_t kRejectedOperation = 0xF0;

// Objects that have one fixed use. The parameter records keep their own object ids.
inline constexpr std::uint8_t kUnitObject = 0x00;
inline constexpr std::uint8_t kGpsObject = 0x01;
inline constexpr std::uint8_t kGsmReceiverObject = 0x02;  // also answers the unit mode request
inline constexpr std::uint8_t kInstallationObject = 0x03;
inline constexpr std::uint8_t kDownloadObject = 0x0B;
inline constexpr std::uint8_t kActivationObject = 0x0C;
inline constexpr std::uint8_t kResetObject = 0x0D;
inline constexpr std::uint8_t kBerObject = 0x0E;
inline constexpr std::uint8_t kConstellationLogObject = 0x12;  // also takes the GPS status request
inline constexpr std::uint8_t kConstellationStatisticsObject = 0x13;

// Item read data: these two bytes, then the item id (u16).
inline constexpr std::array<std::uint8_t, 2> kItemReadLead{0x01, 0x00};

// Update transaction data: one u16 flag.
inline constexpr std::uint16_t kBeginUpdateFlag = 1;
inline constexpr std::uint16_t kEndUpdateFlag = 0;

// The reset's only data byte.
inline constexpr std::uint8_t kResetData = 0x00;

// Unit mode request data: one byte.
inline constexpr std::uint8_t kModeQuery = 0x00;
inline constexpr std::uint8_t kModeEnterCommissioning = 0x03;
inline constexpr std::uint8_t kModeLeaveCommissioning = 0x01;
// Unit mode answer data: status, then the mode, whose bit 7 is no part of it.
inline constexpr std::uint8_t kModeMask = 0x7F;
// The modes in which the unit measures nothing: commissioning, idle, channel search running and
// measuring cells. Any other mode is a measurement mode.
inline constexpr std::uint8_t kModeCommissioning = 0x01;
inline constexpr std::uint8_t kModeIdle = 0x02;
inline constexpr std::uint8_t kModeChannelSearch = 0x10;
inline constexpr std::uint8_t kModeMeasuringCells = 0x14;
inline constexpr std::array<std::uint8_t, 4> kQuietModes{kModeCommissioning, kModeIdle,
                                                         kModeChannelSearch, kModeMeasuringCells};

// Channel search and BER measurement data: a first byte (00, or the BER time slot), then the
// subcommand.
inline constexpr std::uint8_t kSearchPoll = 0xC0;
inline constexpr std::uint8_t kBerStart = 0xE0;
inline constexpr std::uint8_t kBerStop = 0xD0;
inline constexpr std::uint8_t kBerPoll = 0xF0;

// An operation byte as the unit has it and the value the Halde service carries in its place.
struct OperationPair {
    std::uint8_t record;
    std::uint8_t service;
};

// The rows of the table, in its order.
enum class UnitOp : std::uint8_t {
    UpdateTransaction,
    ItemWrite,
    ItemRead,
    InstallationStatus,
    DownloadInitiate,
    DownloadSegment,
    DownloadEnd,
    Reset,
    SoftwareActivation,
    BerMeasurement,
    ChannelSearch,
    GpsStatus,
    MeasurementReport,
    UnitMode,
    Reserved23,
    ConstellationStatistics,
    ConstellationHistory,
};

// Which data a request takes, where two requests share an operation; the first row that takes the
// data is the request.
enum class DataRule : std::uint8_t {
    Any,
    ResetData,      // exactly kResetData
    BerSubcommand,  // a second byte of kBerStart, kBerStop or kBerPoll
};

struct UnitOperation {
    UnitOp id;
    std::string_view name;
    std::uint8_t type;  // kParameterMessage, or kMonitoringMessage standing for every other type
    OperationPair request;
    std::optional<OperationPair> answer;  // none: the unit answers by restarting
    std::optional<std::uint8_t> object;   // none: the object of the record or item
    DataRule data = DataRule::Any;
    bool sent = true;  // false: in the service's translation, but no unit message carries it
};

// Grouped by type; within a type in the order of the Halde service's translation tables, which are
// made from it. Each row: id, name, type; request, answer, object, data rule, sent.
// clang-format off
inline constexpr std::array kUnitOperations{
    UnitOperation{UnitOp::UpdateTransaction, "update transaction", kParameterMessage,
                  {0x12, 0x01}, OperationPair{0x13, 0x02}, std::nullopt},
    UnitOperation{UnitOp::ItemWrite, "item write", kParameterMessage,
                  {0x05, 0x53}, OperationPair{0x06, 0x56}, std::nullopt},
    UnitOperation{UnitOp::ItemRead, "item read", kParameterMessage,
                  {0x17, 0x54}, OperationPair{0x18, 0x57}, std::nullopt},
    UnitOperation{UnitOp::InstallationStatus, "installation status", kParameterMessage,
                  {0x1B, 0x58}, OperationPair{0x1C, 0x59}, kInstallationObject},
    UnitOperation{UnitOp::DownloadInitiate, "download initiate", kParameterMessage,
                  {0x30, 0x71}, OperationPair{0x31, 0x72}, kDownloadObject},
    UnitOperation{UnitOp::DownloadSegment, "download segment", kParameterMessage,
                  {0x32, 0x73}, OperationPair{0x33, 0x74}, kDownloadObject},
    UnitOperation{UnitOp::DownloadEnd, "download end", kParameterMessage,
                  {0x34, 0x75}, OperationPair{0x35, 0x76}, kDownloadObject},
    // Reset and activation share the operation: the reset carries the single byte 00, an
    // activation the image name's length and the name.
    UnitOperation{UnitOp::Reset, "reset", kParameterMessage,
                  {0x36, 0x77}, std::nullopt, kResetObject, DataRule::ResetData},
    UnitOperation{UnitOp::SoftwareActivation, "software activation", kParameterMessage,
                  {0x36, 0x77}, OperationPair{0x37, 0x78}, kActivationObject},

    // BER measurement and channel search share the operation: a BER request has its subcommand
    // after the slot byte, a search has 00 and then kSearchPoll or the channel count.
    UnitOperation{UnitOp::BerMeasurement, "BER measurement", kMonitoringMessage,
                  {0x14, 0x63}, OperationPair{0x15, 0x64}, kBerObject, DataRule::BerSubcommand},
    UnitOperation{UnitOp::ChannelSearch, "channel search", kMonitoringMessage,
                  {0x14, 0x63}, OperationPair{0x15, 0x64}, kGsmReceiverObject},
    UnitOperation{UnitOp::GpsStatus, "GPS status", kMonitoringMessage,
                  {0x12, 0x66}, OperationPair{0x13, 0x67}, kGpsObject},
    UnitOperation{UnitOp::MeasurementReport, "measurement report", kMonitoringMessage,
                  {0x03, 0x47}, OperationPair{0x04, 0x41}, kGsmReceiverObject},
    UnitOperation{UnitOp::UnitMode, "unit mode", kMonitoringMessage,
                  {0x21, 0x03}, OperationPair{0x22, 0x04}, kUnitObject},
    UnitOperation{UnitOp::Reserved23, "operation 0x23", kMonitoringMessage,
                  {0x23, 0x65}, OperationPair{0x24, 0x69}, std::nullopt, DataRule::Any, false},
    UnitOperation{UnitOp::ConstellationStatistics, "constellation statistics", kMonitoringMessage,
                  {0x32, 0x80}, OperationPair{0x33, 0x81}, kConstellationStatisticsObject},
    UnitOperation{UnitOp::ConstellationHistory, "constellation history", kMonitoringMessage,
                  {0x30, 0x82}, OperationPair{0x31, 0x83}, kConstellationLogObject},
};
// clang-format on

constexpr const UnitOperation& unitOperation(UnitOp op) {
    return kUnitOperations[static_cast<std::size_t>(op)];
}

// The operation byte of a request and of its answer (0 for the reset, which has none).
constexpr std::uint8_t requestOperation(UnitOp op) {
    return unitOperation(op).request.record;
}
constexpr std::uint8_t answerOperation(UnitOp op) {
    return unitOperation(op).answer ? unitOperation(op).answer->record : 0;
}

// Messages of type kParameterMessage translate through the rows of that type; every other type
// through the monitoring rows.
constexpr bool sameTable(const UnitOperation& row, std::uint8_t messageType) {
    return (row.type == kParameterMessage) == (messageType == kParameterMessage);
}

constexpr bool takesData(DataRule rule, std::span<const std::uint8_t> data) {
    switch (rule) {
        case DataRule::Any:
            return true;
        case DataRule::ResetData:
            return data.size() == 1 && data[0] == kResetData;
        case DataRule::BerSubcommand:
            return data.size() >= 2 &&
                   (data[1] == kBerStart || data[1] == kBerStop || data[1] == kBerPoll);
    }
    return false;
}

// The row of the request with this operation in a message of this type, without looking at the
// data: the first of the rows that share the operation. Null when no request has it.
constexpr const UnitOperation* requestRow(std::uint8_t messageType, std::uint8_t operation) {
    for (const UnitOperation& row : kUnitOperations)
        if (sameTable(row, messageType) && row.request.record == operation) return &row;
    return nullptr;
}

constexpr bool isQuietMode(std::uint8_t mode) {
    for (std::uint8_t quiet : kQuietModes)
        if (mode == quiet) return true;
    return false;
}

// Appends type, object and operation of a request: on the given object, or on the row's own.
void appendRequestHead(core::LmuMessage& message, UnitOp op, std::uint8_t object);
void appendRequestHead(core::LmuMessage& message, UnitOp op);

// The reset request: the unit restarts instead of answering.
core::LmuMessage resetRequest();

namespace detail {
constexpr bool rowsInTheirOrder() {
    for (std::size_t i = 0; i < kUnitOperations.size(); ++i)
        if (static_cast<std::size_t>(kUnitOperations[i].id) != i) return false;
    return true;
}
}  // namespace detail
static_assert(detail::rowsInTheirOrder(), "kUnitOperations stands in the order of UnitOp");

}  // namespace orvento::link
