/*
 * Carries out one line of the simulator's command language against a UnitModel and its UnitLink.
 * runCommand splits the line into words at spaces, tabs and carriage returns, looks up the first
 * word in kCommands, and passes the words, with a Context of model, link and time, to that
 * command's handler. Each handler builds one answer line, "ok ..." or "error: ...", and only quit
 * sets the quit flag. The words are views into the caller's line, so they last only for the call.
 */
#include "Commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/Hex.h"

namespace orvento::sim {

namespace {

// Bundles what handlers may touch; only restart uses now.
struct Context {
    UnitModel& model;
    UnitLink& link;
    UnitLink::TimePoint now;
};

using Words = std::vector<std::string_view>;

std::string error(std::string_view text) {
    return "error: " + std::string(text);
}

// Takes an optional 0x or 0X prefix and then requires the whole rest to be hex within max. For
// example, "0x2005" gives 0x2005, while "2005" with max 0xFF, "12g", "-1" and an empty word all
// give nullopt.
std::optional<unsigned> hexNumber(std::string_view word, unsigned max) {
    if (word.starts_with("0x") || word.starts_with("0X")) word.remove_prefix(2);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size() || value > max)
        return std::nullopt;
    return value;
}

// OBJ ITEM from words[1] and words[2].
std::optional<ItemKey> itemOf(const Words& words, std::string& problem) {
    if (words.size() < 3) {
        problem = error(std::string(words[0]) +
                        " needs OBJ ITEM, for example: " + std::string(words[0]) + " 07 2005");
        return std::nullopt;
    }
    const auto object = hexNumber(words[1], 0xFF);
    const auto id = hexNumber(words[2], 0xFFFF);
    if (!object || !id) {
        problem = error("OBJ and ITEM are hex numbers, for example: 07 2005");
        return std::nullopt;
    }
    const ItemKey key{static_cast<std::uint8_t>(*object), static_cast<std::uint16_t>(*id)};
    // Only catalogued keys get through, which is what get relies on when it dereferences stored()
    // without a check.
    if (findItem(key) == nullptr) {
        problem = error(formatKey(key) + " is not an item of this unit");
        return std::nullopt;
    }
    return key;
}

CommandResult restart(const Words&, Context& c) {
    c.link.restart(c.now);
    return {"ok restarting"};
}

// With no argument it only reports the mode. "mode 14" sets 0x14 and then echoes what the model
// reports back.
CommandResult mode(const Words& words, Context& c) {
    if (words.size() > 1) {
        const auto value = hexNumber(words[1], 0xFF);
        if (!value || words.size() > 2)
            return {error("mode takes one hex byte, for example: mode 14")};
        c.model.setMode(static_cast<std::uint8_t>(*value));
    }
    const std::uint8_t m = c.model.mode();
    return {"ok mode " + core::toHex(std::span(&m, 1))};
}

CommandResult get(const Words& words, Context& c) {
    std::string problem;
    const auto key = itemOf(words, problem);
    if (!key) return {problem};
    return {"ok " + core::toHex(*c.model.stored(*key))};
}

CommandResult set(const Words& words, Context& c) {
    std::string problem;
    const auto key = itemOf(words, problem);
    if (!key) return {problem};
    std::string hex;
    // The value words are rejoined with single spaces, so parseHex sees one text however the line
    // was spaced.
    for (std::size_t i = 3; i < words.size(); ++i)
        (hex += words[i]) += ' ';
    const auto bytes = core::parseHex(hex);
    if (!bytes) return {error("the value is hex bytes, for example: set 07 2005 01 2C 01 2C")};
    const ItemStatus status = c.model.set(*key, *bytes);
    // A refused write reports the key and the model's status text instead of "ok".
    if (status != ItemStatus::Ok)
        return {error(formatKey(*key) + ": " + std::string(itemStatusText(status)))};
    return {"ok"};
}

std::string hexByte(std::uint8_t b) {
    return core::toHex(std::span(&b, 1));
}

// The whole unit on one line: mode, transaction, link state and every item's stored bytes.
CommandResult dump(const Words&, Context& c) {
    nlohmann::json items = nlohmann::json::object();
    for (const ItemRow& row : itemCatalogue())
        items[formatKey(row.key)] = core::toHex(*c.model.stored(row.key));
    const nlohmann::json state = {
        {"mode", hexByte(c.model.mode())},
        {"powerUpMode", hexByte(c.model.powerUpMode())},
        {"transaction", {{"open", c.model.transactionOpen()}, {"staged", c.model.stagedWrites()}}},
        {"link", {{"booting", c.link.booting()}, {"idle", c.link.idle()}}},
        {"items", items},
    };
    return {"ok " + state.dump()};
}

CommandResult quit(const Words&, Context&) {
    return {"ok bye", true};
}

// Declared ahead because help lists kCommands, which needs its address first.
CommandResult help(const Words&, Context&);

struct Command {
    std::string_view name;
    std::string_view usage;
    CommandResult (*run)(const Words&, Context&);
};

// This order is both the lookup order and the order help lists the commands in.
constexpr std::array kCommands = {
    Command{"restart", "restart", &restart}, Command{"mode", "mode [HEX]", &mode},
    Command{"get", "get OBJ ITEM", &get},    Command{"set", "set OBJ ITEM HEX...", &set},
    Command{"dump", "dump", &dump},          Command{"help", "help", &help},
    Command{"quit", "quit", &quit},
};

CommandResult help(const Words&, Context&) {
    std::string text = "ok commands:";
    for (const Command& c : kCommands)
        (text += " | ") += c.usage;
    return {text};
}

Words split(std::string_view line) {
    Words words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t begin = line.find_first_not_of(" \t\r", at);
        if (begin == std::string_view::npos) break;
        // find_first_of returns npos for the last word; min turns that into the line's end.
        const std::size_t end = std::min(line.find_first_of(" \t\r", begin), line.size());
        words.push_back(line.substr(begin, end - begin));
        at = end;
    }
    return words;
}

}  // namespace

CommandResult runCommand(std::string_view line, UnitModel& model, UnitLink& link,
                         UnitLink::TimePoint now) {
    const Words words = split(line);
    if (words.empty()) return {error("empty command (try help)")};
    Context context{model, link, now};
    // The match is exact and case-sensitive, so "Help" is an unknown command.
    for (const Command& c : kCommands)
        if (c.name == words[0]) return c.run(words, context);
    return {error("unknown command '" + std::string(words[0]) + "' (try help)")};
}

}  // namespace orvento::sim
