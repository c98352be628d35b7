/*
 * Derives at compile time, from the unit operation rows, a parameter table and a monitoring table
 * that map a record's operation byte to the service's value. It then uses them to turn a record
 * into a service request and a service reply back into a record. PairList gathers each row's
 * pairs, derivedTable copies them into an exactly sized array, and static_asserts stop the build
 * when a translation would be ambiguous.
 */
#include "link/HaldeTranslation.h"

#include <array>
#include <cstdio>

namespace orvento::link {

namespace {

// The pairs of the rows of one table, each operation once: a request's, then its answer's.
struct PairList {
    // Room for a request pair and an answer pair from every row, the most one table could need;
    // size counts the slots filled.
    std::array<OperationPair, 2 * kUnitOperations.size()> pairs{};
    std::size_t size = 0;
    bool consistent = true;  // no operation with two service values, no service value twice

    // A pair whose record value is already held is not added again; it only keeps consistent true
    // when its service value matches. Otherwise its service value must differ from every held one:
    // with {3, 7} held, {3, 7} is skipped, while {3, 8} and {4, 7} both clear consistent.
    constexpr void add(OperationPair pair) {
        for (std::size_t i = 0; i < size; ++i) {
            if (pairs[i].record == pair.record) {
                consistent = consistent && pairs[i].service == pair.service;
                return;
            }
            consistent = consistent && pairs[i].service != pair.service;
        }
        pairs[size++] = pair;
    }
};

constexpr PairList pairsOfTable(bool parameterType) {
    PairList list;
    for (const UnitOperation& row : kUnitOperations) {
        if ((row.type == kParameterMessage) != parameterType) continue;
        list.add(row.request);
        if (row.answer) list.add(*row.answer);
    }
    return list;
}

template <bool ParameterType>
constexpr auto derivedTable() {
    // Because list is constexpr, list.size is a constant, so the static_assert fails the build and
    // the array below holds exactly that many pairs.
    constexpr PairList list = pairsOfTable(ParameterType);
    static_assert(list.consistent,
                  "the unit table gives an operation two service values, or two operations one");
    std::array<OperationPair, list.size> table{};
    for (std::size_t i = 0; i < list.size; ++i)
        table[i] = list.pairs[i];
    return table;
}

constexpr auto kParameterTable = derivedTable<true>();
constexpr auto kMonitoringTable = derivedTable<false>();

constexpr bool disjoint(std::span<const OperationPair> a, std::span<const OperationPair> b) {
    for (const OperationPair& x : a)
        for (const OperationPair& y : b)
            if (x.service == y.service) return false;
    return true;
}
static_assert(disjoint(kParameterTable, kMonitoringTable),
              "the service values of the two tables must tell the tables apart");

}  // namespace

std::span<const OperationPair> operationTable(bool parameterType) {
    if (parameterType) return kParameterTable;
    return kMonitoringTable;
}

std::span<const OperationPair> operationTableFor(std::uint8_t messageType) {
    return operationTable(messageType == kParameterMessage);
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
    // Drops type and object r[0], r[1] and adds the lead: a 4-byte record (type, object, op, d)
    // becomes "S", op', d, which is 3 bytes, hence size - 1.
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
    // The reply carries no type, so record[0] chooses the table that translates reply[1] back.
    if (record.size() < 2 || !isHaldeReply(reply)) return {};
    ByteString back{record[0], record[1]};
    if (reply.size() < 2) return back;
    // A reply "T", op plus k data bytes (k + 2 bytes) gives 2 + 1 + k bytes, one more than the
    // reply.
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
