/*
 * Turns a comma-separated fault list into rules checked against a fixed table of kinds, then
 * decides at run time which rule fires for a message. FaultPlan::parse splits the list, trims each
 * item and hands it to parseRule, which finds the kind by name, applies its default value and
 * reads the =, @, / and # parts in any order; the first error ends the whole parse. FaultInjector
 * keeps its own copy of the rules and, on each fire, walks them in list order, testing kind,
 * remaining count, leading bytes and, below probability 1, a draw from one seeded generator, so
 * the same seed and the same sequence of calls give the same firings.
 */
#include "Faults.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/Hex.h"

namespace orvento::sim {

namespace {

// One row per FaultKind, nine in all, in the order help and the unknown-kind error list them; the
// last four fields are takesValue, needsValue, the default and the largest value accepted.
constexpr std::array kKinds = {
    FaultKindInfo{FaultKind::DropAck, "drop-ack", "leave a received frame unacknowledged", false,
                  false, 0, 0},
    FaultKindInfo{FaultKind::DropFrame, "drop-frame",
                  "ignore a received frame (no acknowledgement, not carried out)", false, false, 0,
                  0},
    FaultKindInfo{FaultKind::Corrupt, "corrupt",
                  "change a byte after the header of a sent frame, for one write", false, false, 0,
                  0},
    FaultKindInfo{FaultKind::Noise, "noise", "write 1-8 bytes of line noise before a sent frame",
                  false, false, 0, 0},
    FaultKindInfo{FaultKind::Delay, "delay",
                  "send the answers to a request =MS milliseconds late (default 500)", true, false,
                  500, 60000},
    FaultKindInfo{FaultKind::Withhold, "withhold", "never answer a request (it still takes effect)",
                  false, false, 0, 0},
    FaultKindInfo{FaultKind::Reject, "reject", "refuse a request with operation F0", false, false,
                  0, 0},
    FaultKindInfo{FaultKind::Status, "status",
                  "answer an item read or write with status =HEX instead of carrying it out", true,
                  true, 0, 0xFF},
    FaultKindInfo{FaultKind::Truncate, "truncate",
                  "cut the answers to a request to =N bytes (default 8)", true, false, 8, 2048},
};

// Strips only spaces and tabs at both ends: "  drop-ack\t" gives "drop-ack".
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be the number: "12x" fails because from_chars stops before the x, and an
// empty text fails outright.
bool parseUnsigned(std::string_view text, unsigned& out, int base) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::optional<FaultRule> parseRule(std::string_view text, std::string& error) {
    constexpr std::string_view kMarks = "=@/#";
    FaultRule rule;
    rule.text = std::string(text);
    // The name runs up to the first mark, or to the end when there is none: "withhold/8409#1"
    // gives "withhold".
    const std::size_t nameEnd = std::min(text.find_first_of(kMarks), text.size());
    const std::string_view name = text.substr(0, nameEnd);
    const auto kind = std::find_if(kKinds.begin(), kKinds.end(),
                                   [&](const FaultKindInfo& k) { return k.name == name; });
    if (kind == kKinds.end()) {
        error = "unknown fault '";
        error += name;
        error += "' (kinds:";
        for (const auto& k : kKinds) {
            error += ' ';
            error += k.name;
        }
        error += ')';
        return std::nullopt;
    }
    rule.kind = kind->kind;
    // Set before any part is read, so "delay" without =MS keeps 500 and "truncate" keeps 8.
    rule.value = kind->defaultValue;
    bool hasValue = false;

    std::string_view rest = text.substr(nameEnd);
    while (!rest.empty()) {
        const char mark = rest.front();
        rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find_first_of(kMarks), rest.size());
        const std::string_view part = rest.substr(0, end);
        rest.remove_prefix(end);
        const std::string where = "fault '" + rule.text + "': ";
        switch (mark) {
            case '=':
                // Checked before the number, so "drop-ack=3" is refused for taking no value rather
                // than for a bad number.
                if (!kind->takesValue) {
                    error = where + std::string(name) + " takes no value";
                    return std::nullopt;
                }
                // Statuses are bytes and written in hex like every other byte; delays in ms.
                if (!parseUnsigned(part, rule.value, kind->kind == FaultKind::Status ? 16 : 10) ||
                    rule.value > kind->maxValue) {
                    error = where + "'" + std::string(part) + "' is not a valid value";
                    return std::nullopt;
                }
                // Remembered so that the needsValue check after the loop can tell an explicit
                // value from the default.
                hasValue = true;
                break;
            case '@': {
                const auto [p, ec] =
                    std::from_chars(part.data(), part.data() + part.size(), rule.probability);
                // Written as a negated range test so that NaN, for which both comparisons are
                // false, is refused too.
                if (part.empty() || ec != std::errc() || p != part.data() + part.size() ||
                    !(rule.probability >= 0.0 && rule.probability <= 1.0)) {
                    error = where + "probability '" + std::string(part) + "' is not in 0..1";
                    return std::nullopt;
                }
                break;
            }
            case '/': {
                const auto bytes = core::parseHex(part);
                // An empty match is refused here, so "/" on its own is an error rather than a rule
                // that matches every message.
                if (!bytes || bytes->empty()) {
                    error = where + "'" + std::string(part) + "' is not a list of hex bytes";
                    return std::nullopt;
                }
                rule.match = *bytes;
                break;
            }
            case '#': {
                unsigned count = 0;
                // The count replaces the -1 of "no limit"; 0 is refused because a rule with
                // nothing left would never fire.
                if (!parseUnsigned(part, count, 10) || count == 0 || count > 1'000'000) {
                    error = where + "count '" + std::string(part) + "' is not a positive number";
                    return std::nullopt;
                }
                rule.remaining = static_cast<int>(count);
                break;
            }
            default:
                break;
        }
    }
    if (kind->needsValue && !hasValue) {
        error = "fault '" + rule.text + "': " + std::string(name) + " needs =VALUE";
        return std::nullopt;
    }
    if (rule.kind == FaultKind::Status && rule.value == 0) {
        error = "fault '" + rule.text + "': status 00 is a success, not a fault";
        return std::nullopt;
    }
    return rule;
}

}  // namespace

std::span<const FaultKindInfo> faultKinds() {
    return kKinds;
}

// Dereferences the search result without checking it; each of the nine enumerators has a row in
// kKinds.
const FaultKindInfo& faultKindInfo(FaultKind kind) {
    return *std::find_if(kKinds.begin(), kKinds.end(),
                         [&](const FaultKindInfo& k) { return k.kind == kind; });
}

// Empty items are skipped, so "drop-ack,,noise," yields two rules and an empty list yields an
// empty plan.
std::optional<FaultPlan> FaultPlan::parse(std::string_view list, std::string& error) {
    FaultPlan plan;
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string_view item = trim(list.substr(0, comma));
        // Without a comma, comma equals the size and the min keeps the prefix removal inside the
        // string, which ends the loop.
        list.remove_prefix(std::min(comma + 1, list.size()));
        if (item.empty()) continue;
        auto rule = parseRule(item, error);
        if (!rule) return std::nullopt;
        plan.m_rules.push_back(std::move(*rule));
    }
    return plan;
}

std::string FaultPlan::help() {
    std::string text =
        "Faults: a comma-separated list of KIND[=VALUE][@PROBABILITY][/MATCH][#COUNT].\n"
        "  PROBABILITY 0..1 (default 1); MATCH hex bytes the message starts with (type first);\n"
        "  COUNT how many times at most. Kinds:\n";
    // Each name is padded with spaces to twelve columns so that the descriptions line up.
    for (const auto& k : kKinds)
        text += "    " + std::string(k.name) + std::string(12 - k.name.size(), ' ') +
                std::string(k.description) + "\n";
    text += "  Example: --faults 'drop-ack@0.1,withhold/84091701003005#1' --seed 7\n";
    return text;
}

// The injector counts down its own copy of the rules; the plan it was built from is left as it
// was.
FaultInjector::FaultInjector(FaultPlan plan, std::uint32_t seed)
    : m_rules(plan.rules()), m_random(seed) {}

const FaultRule* FaultInjector::fire(FaultKind kind, std::span<const std::uint8_t> message) {
    for (FaultRule& rule : m_rules) {
        if (rule.kind != kind || rule.remaining == 0) continue;
        // The match must be a prefix of the message, so a match longer than the message never
        // fires.
        if (rule.match.size() > message.size() ||
            !std::equal(rule.match.begin(), rule.match.end(), message.begin()))
            continue;
        // Only rules left to chance draw a number, so adding a certain fault does not shift the
        // draws of the others.
        if (rule.probability < 1.0) {
            // A 32-bit draw divided by 2^32 lies in [0, 1); a rule at probability 0.25 fires when
            // the draw is below 0.25.
            const double draw = static_cast<double>(m_random()) / 4294967296.0;
            if (draw >= rule.probability) continue;
        }
        // A rule with no limit keeps -1; one with remaining 1 drops to 0 and is skipped from then
        // on.
        if (rule.remaining > 0) --rule.remaining;
        return &rule;
    }
    return nullptr;
}

std::uint32_t FaultInjector::below(std::uint32_t bound) {
    // Shares the generator with fire, so these choices and the probability draws interleave in one
    // reproducible sequence; a bound of 0 gives 0 without a draw.
    return bound == 0 ? 0 : static_cast<std::uint32_t>(m_random() % bound);
}

}  // namespace orvento::sim
