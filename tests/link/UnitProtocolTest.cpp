/*
 * Tests the unit operation table and the helpers built on it. It checks each row's message type,
 * object, request and answer operation bytes, the bytes of the built requests, and the reading of
 * a unit-mode reply. It also covers the set of quiet modes, the data rules that separate
 * operations sharing one operation byte, and the lookup of a request row by type and operation.
 * Cases are written as hex text, and the two helpers below convert between that text and
 * LmuMessage in both directions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Hex.h"
#include "link/CommDriver.h"
#include "link/UnitProtocol.h"

namespace orvento::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Renders only the first length() bytes of the message, in the spaced upper-case form the
// expectations use, such as "84 0D 36 00".
std::string hexOf(const core::LmuMessage& message) {
    return core::toHex(
        std::span<const std::uint8_t>(message.data(), static_cast<std::size_t>(message.length())));
}

// Calling value() assumes the test's text is valid hex; the parsed bytes are appended to a fresh,
// empty message.
core::LmuMessage messageOf(std::string_view text) {
    const Bytes bytes = core::parseHex(text).value();
    core::LmuMessage message;
    message.appendBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return message;
}

// Every unit message as the unit knows it, written out independently of the table: type, object
// (-1: the record's), request operation, answer operation (-1: the unit restarts instead).
TEST(UnitProtocolTest, RowsHoldTheUnitMessages) {
    // The sent flag is the row's own; Reserved23 is the only case here with it false.
    struct Case {
        UnitOp op;
        int type;
        int object;
        int request;
        int answer;
        bool sent;
    };
    const Case cases[] = {
        {UnitOp::ItemRead, 0x84, -1, 0x17, 0x18, true},
        {UnitOp::ItemWrite, 0x84, -1, 0x05, 0x06, true},
        {UnitOp::UpdateTransaction, 0x84, -1, 0x12, 0x13, true},
        {UnitOp::InstallationStatus, 0x84, 0x03, 0x1B, 0x1C, true},
        {UnitOp::DownloadInitiate, 0x84, 0x0B, 0x30, 0x31, true},
        {UnitOp::DownloadSegment, 0x84, 0x0B, 0x32, 0x33, true},
        {UnitOp::DownloadEnd, 0x84, 0x0B, 0x34, 0x35, true},
        {UnitOp::SoftwareActivation, 0x84, 0x0C, 0x36, 0x37, true},
        {UnitOp::Reset, 0x84, 0x0D, 0x36, -1, true},
        {UnitOp::UnitMode, 0x83, 0x00, 0x21, 0x22, true},
        {UnitOp::GpsStatus, 0x83, 0x01, 0x12, 0x13, true},
        {UnitOp::ChannelSearch, 0x83, 0x02, 0x14, 0x15, true},
        {UnitOp::BerMeasurement, 0x83, 0x0E, 0x14, 0x15, true},
        {UnitOp::MeasurementReport, 0x83, 0x02, 0x03, 0x04, true},
        {UnitOp::ConstellationHistory, 0x83, 0x12, 0x30, 0x31, true},
        {UnitOp::ConstellationStatistics, 0x83, 0x13, 0x32, 0x33, true},
        {UnitOp::Reserved23, 0x83, -1, 0x23, 0x24, false},
    };
    // Collects every op checked below so the last loop can catch a row in kUnitOperations that has
    // no case here; adding a row to the table without writing it out fails this test.
    std::set<UnitOp> covered;
    for (const Case& c : cases) {
        const UnitOperation& row = unitOperation(c.op);
        // Tags every failure in this iteration with the row's name.
        SCOPED_TRACE(std::string(row.name));
        covered.insert(c.op);
        EXPECT_EQ(row.id, c.op);
        EXPECT_EQ(row.type, c.type);
        // An absent object maps to -1, the same marker the case list uses.
        EXPECT_EQ(row.object ? int{*row.object} : -1, c.object);
        EXPECT_EQ(row.request.record, c.request);
        // A row with no answer maps to -1, as for Reset, where the unit restarts instead of
        // answering.
        EXPECT_EQ(row.answer ? int{row.answer->record} : -1, c.answer);
        EXPECT_EQ(row.sent, c.sent);
    }
    for (const UnitOperation& row : kUnitOperations)
        EXPECT_TRUE(covered.contains(row.id)) << row.name << " is not written out here";
}

TEST(UnitProtocolTest, RequestsAreBuiltFromTheirRows) {
    struct Case {
        const char* name;
        core::LmuMessage message;
        const char* bytes;
    };
    // Builds only the three-byte head (type, object, operation), with or without an explicit
    // object, so the cases can show which object ends up in the head.
    const auto head = [](UnitOp op, std::optional<std::uint8_t> object = std::nullopt) {
        core::LmuMessage m;
        if (object)
            appendRequestHead(m, op, *object);
        else
            appendRequestHead(m, op);
        return m;
    };
    // The four-byte requests end in a data byte: 00 for reset, and the mode byte for unit mode (00
    // query, 03 enter, 01 leave commissioning). An explicit object replaces the row's own, and a
    // row with no object writes object 0.
    const Case cases[] = {
        {"reset", resetRequest(), "84 0D 36 00"},
        {"mode query", unitModeRequest(kModeQuery), "83 00 21 00"},
        {"enter commissioning mode", unitModeRequest(kModeEnterCommissioning), "83 00 21 03"},
        {"leave commissioning mode", unitModeRequest(kModeLeaveCommissioning), "83 00 21 01"},
        {"on the row's object", head(UnitOp::DownloadSegment), "84 0B 32"},
        {"on a record's object", head(UnitOp::ItemRead, 0x09), "84 09 17"},
        {"on another object than the row's", head(UnitOp::UnitMode, 0x02), "83 02 21"},
        {"a row without an object: object 0", head(UnitOp::ItemWrite), "84 00 05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(c.message), c.bytes) << c.name;
}

// The cases show the mode comes from byte 4 with bit 7 masked off (0x94 gives 0x14). It is read
// only for type 0x83, operation 0x22 and a zero byte 3, on either object 0x00 or 0x02. A missing
// mode byte, a non-zero byte 3, another type or operation, and an empty message all give no mode.
TEST(UnitProtocolTest, UnitModeOfAReply) {
    struct Case {
        const char* reply;
        std::optional<std::uint8_t> mode;
    };
    const Case cases[] = {
        {"83 00 22 00 05", 0x05},
        {"83 00 22 00 01 7F 7F", 0x01},  // more data after the mode
        {"83 00 22 00 94", 0x14},        // bit 7 is no part of the mode
        {"83 02 22 00 10", 0x10},        // the GSM receiver's answer
        {"83 00 22 00", std::nullopt},   // no mode
        {"83 00 22 01 05", std::nullopt},
        {"84 00 22 00 05", std::nullopt},
        {"83 00 15 00 05", std::nullopt},
        {"83 00 F0 21", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitModeOf(messageOf(c.reply)), c.mode) << c.reply;
}

TEST(UnitProtocolTest, OnlyTheFourQuietModesNeedNoQuestion) {
    // Trying all 256 byte values means any mode other than these four that counts as quiet fails
    // the test.
    const std::set<int> quiet{0x01, 0x02, 0x10, 0x14};
    for (int mode = 0; mode < 256; ++mode)
        EXPECT_EQ(isQuietMode(static_cast<std::uint8_t>(mode)), quiet.contains(mode)) << mode;
}

// Reset and SoftwareActivation share request 0x36, and ChannelSearch and BerMeasurement share
// 0x14, so takesData decides from the data bytes alone. Any accepts even empty data, and ResetData
// accepts exactly one zero byte. BerSubcommand refuses a single byte and the channel search poll
// 00 C0.
TEST(UnitProtocolTest, DataRulesTellSharedOperationsApart) {
    struct Case {
        DataRule rule;
        const char* data;
        bool takes;
    };
    const Case cases[] = {
        {DataRule::Any, "", true},
        {DataRule::Any, "06 61 00", true},
        {DataRule::ResetData, "00", true},
        {DataRule::ResetData, "", false},
        {DataRule::ResetData, "01", false},
        {DataRule::ResetData, "00 00", false},
        {DataRule::BerSubcommand, "00 E0 00 10 00 00", true},
        {DataRule::BerSubcommand, "03 D0", true},
        {DataRule::BerSubcommand, "00 F0", true},
        {DataRule::BerSubcommand, "00 C0", false},  // the channel search poll
        {DataRule::BerSubcommand, "00 02 00 10 00 20", false},
        {DataRule::BerSubcommand, "E0", false},
    };
    for (const Case& c : cases) {
        const Bytes data = core::parseHex(c.data).value();
        EXPECT_EQ(takesData(c.rule, data), c.takes) << int(c.rule) << " " << c.data;
    }
}

// Any type other than 0x84 finds the 0x83 rows, and answer operations such as 0x18 find nothing.
// On type 0x83, operation 0x14 resolves to BerMeasurement rather than ChannelSearch, though both
// rows request 0x14.
TEST(UnitProtocolTest, RequestRowByTypeAndOperation) {
    struct Case {
        std::uint8_t type;
        std::uint8_t operation;
        std::optional<UnitOp> row;
    };
    const Case cases[] = {
        {0x84, 0x17, UnitOp::ItemRead},
        {0x84, 0x12, UnitOp::UpdateTransaction},
        {0x83, 0x12, UnitOp::GpsStatus},
        {0x10, 0x12, UnitOp::GpsStatus},  // every type but 0x84 has the monitoring rows
        {0x84, 0x36, UnitOp::Reset},      // the first of the rows that share it
        {0x83, 0x14, UnitOp::BerMeasurement},
        {0x84, 0x18, std::nullopt},  // an answer
        {0x84, 0x21, std::nullopt},  // a monitoring operation in a parameter message
        {0x83, 0xF0, std::nullopt},
    };
    for (const Case& c : cases) {
        const UnitOperation* row = requestRow(c.type, c.operation);
        // The row pointer becomes an optional id, so a null result compares equal to nullopt.
        EXPECT_EQ(row ? std::optional(row->id) : std::nullopt, c.row)
            << int{c.type} << " " << int{c.operation};
    }
}

}  // namespace
}  // namespace orvento::link
