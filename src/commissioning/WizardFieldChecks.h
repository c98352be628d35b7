#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commissioning/WizardPages.h"
#include "core/StringTable.h"

namespace orvento::commissioning {

// --- Checks a field makes when it loses the focus ------------------------------------------------
// The page shows the failure and puts the focus back into the field. They keep no page by
// themselves: Next and Finish still run the page's own check.

// A CI of one of the fifteen-row tables (the neighbour page's, the RTD page's): 0..65535, and a
// non-zero CI no other row of the table holds as typed (61302; text that is no number in another
// row matches nothing). cis are the texts of all rows; row is 1..15.
CheckResult checkCiField(std::span<const std::string, kNeighbourRows> cis, int row, int controlId,
                         const core::StringTable& strings);
// The RTD page's number of channels to compensate: 0..15 (61296).
CheckResult checkRtdChannelsField(std::string_view text, const core::StringTable& strings);
// The RTD delay of row 1..15: -32768..32767 ns (61295).
CheckResult checkRtdDelayField(int row, std::string_view text, const core::StringTable& strings);

// --- Range checks bound to a page's fields ------------------------------------------------------
// They run whenever the page is left, Back included (61712 for text that is no whole number, 61714
// with the limits), and keep the page when they fail. Next and Finish make them as part of the
// page's store; Back makes only these and stores nothing.

// GPS page: the GSM antenna altitude 0..65535 (as typed, metres or feet), the self-survey time
// 1..65535 hours.
CheckResult checkGpsBounds(const GpsEntry& entry, const core::StringTable& strings);
// BTS page: the altitude 0..65535 as typed.
CheckResult checkBtsBounds(const BtsEntry& entry, const core::StringTable& strings);
// RF page: the frame clock delay and the external frame clock delay, 0..2000 ns each.
CheckResult checkRfBounds(const RfEntry& entry, const core::StringTable& strings);
// System page: the time-slot offset 0..7.
CheckResult checkSystemBounds(const SystemEntry& entry, const core::StringTable& strings);

}  // namespace orvento::commissioning
