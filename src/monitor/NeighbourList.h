#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/StringTable.h"

// The neighbour channels the GSM receiver is asked to search for, and their text form in the Show
// Selected Neighbours dialog.
namespace orvento::monitor {

inline constexpr std::size_t kMaxNeighbours = 16;

// Channels in list order; bsics match the channels by position and may be shorter or empty (a
// channel without a BSIC matches any).
struct NeighbourList {
    std::vector<std::uint16_t> channels;
    std::vector<std::uint16_t> bsics;

    bool operator==(const NeighbourList&) const = default;
};

// Whether the list's edit box takes the character: digits, '-' and ','.
bool isNeighbourListChar(char c);

// The dialog's text for a list. Without BSICs: the channels separated by ',', runs of two or more
// consecutive channels written "a-b". With BSICs: "channel,bsic" pairs separated by ',', a missing
// BSIC written 0.
std::string formatNeighbourList(const NeighbourList& list, bool withBsic);

// Reads the dialog's text: items separated by ',', an item a channel (0..65535) or a range
// "start-end" with end above start; with BSICs every item is followed by ',' and a BSIC
// (0..65535) that all channels of the item take. At most kMaxNeighbours channels; empty text is
// the empty list. Nothing when the text breaks any of these rules.
std::optional<NeighbourList> parseNeighbourList(std::string_view text, bool withBsic);

// The text shown when parseNeighbourList refuses a text.
std::string neighbourListError(const core::StringTable& strings);

}  // namespace orvento::monitor
