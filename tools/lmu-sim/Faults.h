#pragma once

// Faults the simulated unit can be told to inject, so that tests and demonstrations can break the
// link on purpose.
//
//   list  = fault { "," fault }
//   fault = kind [ "=" value ] [ "@" probability ] [ "/" match ] [ "#" count ]
//
// probability: 0..1, default 1 (every time). match: hex bytes (type first) that the message must
// start with, for example /840917 for every read on object 9. count: how many times the fault
// fires at most. Examples: "drop-ack@0.2", "withhold/84091701003005#1", "status=05/8407050020".

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ItemCatalogue.h"

namespace orvento::sim {

enum class FaultKind : std::uint8_t {
    DropAck,    // a received frame is not acknowledged (the computer writes it again)
    DropFrame,  // a received frame is ignored altogether
    Corrupt,    // one byte after the header of a sent frame is changed, for one write
    Noise,      // bytes of line noise are written before a sent frame
    Delay,      // the answers to a request leave value ms late
    Withhold,   // the answers to a request are never sent (the request still takes effect)
    Reject,     // a request is refused with operation 0xF0 instead of being carried out
    Status,     // an item read or write is answered with status value instead of being carried out
    Truncate,   // the answers to a request are cut to value bytes
};

// What a fault kind is called and what its value means: the table the parser and the help walk.
struct FaultKindInfo {
    FaultKind kind;
    std::string_view name;
    std::string_view description;
    bool takesValue;
    bool needsValue;
    unsigned defaultValue;
    unsigned maxValue;
};
std::span<const FaultKindInfo> faultKinds();
const FaultKindInfo& faultKindInfo(FaultKind kind);

struct FaultRule {
    FaultKind kind = FaultKind::DropAck;
    unsigned value = 0;        // Delay: ms; Status: the status byte
    double probability = 1.0;  // 0..1
    Bytes match;               // leading bytes of the message, type first; empty matches all
    int remaining = -1;        // times it may still fire; -1: no limit
    std::string text;          // as written, for traces
};

class FaultPlan {
public:
    // Parses a fault list; on error returns nothing and explains in error.
    static std::optional<FaultPlan> parse(std::string_view list, std::string& error);
    // The grammar and the kinds, for --help.
    static std::string help();

    const std::vector<FaultRule>& rules() const { return m_rules; }
    bool empty() const { return m_rules.empty(); }

private:
    std::vector<FaultRule> m_rules;
};

// Decides, reproducibly from its seed, when the faults of a plan fire.
class FaultInjector {
public:
    explicit FaultInjector(FaultPlan plan = {}, std::uint32_t seed = 1);

    // The first rule of that kind that fires for message (which then counts as fired), or null.
    const FaultRule* fire(FaultKind kind, std::span<const std::uint8_t> message);
    // A random number below bound, for the faults' own choices (which byte, what noise).
    std::uint32_t below(std::uint32_t bound);

private:
    std::vector<FaultRule> m_rules;
    std::mt19937 m_random;
};

}  // namespace orvento::sim
