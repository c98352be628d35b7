#include "link/HaldeTranslation.h"

#include <array>
#include <cstdio>

namespace orvento::link {

namespace {

// Parameter messages (type 0x84): item reads and writes, software download and activation.
constexpr std::array<OperationPair, 16> kParameterTable{{
    {0x12, 0x01},
    {0x13, 0x02},
    {0x05, 0x53},
    {0x06, 0x56},
    {0x17, 0x54},
    {0x18, 0x57},
    {0x1B, 0x58},
    {0x1C, 0x59},
    {0x30, 0x71},
    {0x31, 0x72},
    {0x32, 0x73},
    {0x33, 0x74},
    {0x34, 0x75},
    {0x35, 0x76},
    {0x36, 0x77},
    {0x37, 0x78},
}};

// Monitoring and test messages (every other type), the unit-mode messages among them.
constexpr std::array<OperationPair, 14> kMonitoringTable{{
    {0x14, 0x63},
    {0x15, 0x64},
    {0x12, 0x66},
    {0x13, 0x67},
    {0x03, 0x47},
    {0x04, 0x41},
    {0x21, 0x03},
    {0x22, 0x04},
    {0x23, 0x65},
    {0x24, 0x69},
    {0x32, 0x80},
    {0x33, 0x81},
    {0x30, 0x82},
    {0x31, 0x83},
}};

}  // namespace

std::span<const OperationPair> operationTable(bool parameterType) {
    if (parameterType) return kParameterTable;
    return kMonitoringTable;
}

std::span<const OperationPair> operationTableFor(std::uint8_t messageType) {
    return operationTable(messageType == kHaldeParameterType);
}

std::uint8_t translateForward(std::uint8_t messageType, std::uint8_t operation) {
    for (const OperationPair& pair : operationTableFor(messageType))
        if (pair.record == operation) return pair.service;
    return operation;
}

std::uint8_t translateBackward(std::uint8_t messageType, std::uint8_t serviceOperation) {
    for (const OperationPair& pair : operationTableFor(messageType))
        if (pair.service == serviceOperation) return pair.record;
    return serviceOperation;
}

ByteString haldeRequest(std::span<const std::uint8_t> record) {
    if (record.size() < 3) return {};
    ByteString request;
    request.reserve(record.size() - 1);
    request.push_back(kHaldeRequestLead);
    request.push_back(translateForward(record[0], record[2]));
    request.insert(request.end(), record.begin() + 3, record.end());
    return request;
}

bool isHaldeReply(std::span<const std::uint8_t> reply) {
    return !reply.empty() && reply[0] == kHaldeReplyLead;
}

ByteString haldeRecord(std::span<const std::uint8_t> record, std::span<const std::uint8_t> reply) {
    if (record.size() < 2 || !isHaldeReply(reply)) return {};
    ByteString back{record[0], record[1]};
    if (reply.size() < 2) return back;
    back.reserve(reply.size() + 1);
    back.push_back(translateBackward(record[0], reply[1]));
    back.insert(back.end(), reply.begin() + 2, reply.end());
    return back;
}

std::string byteDump(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 5);
    for (std::uint8_t b : bytes) {
        char cell[8];
        std::snprintf(cell, sizeof cell, "0x%02X ", static_cast<unsigned>(b));
        text += cell;
    }
    return text;
}

}  // namespace orvento::link
