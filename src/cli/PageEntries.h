#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commissioning/CommissionWiz.h"

namespace orvento::cli {

// What the commissioning wizard's pages would hand over on Next, as texts the page checks take:
// filled from the wizard's values (the work order's, after Prefill) and changed by --set.
struct PageEntries {
    commissioning::GpsEntry gps;
    commissioning::BtsEntry bts;
    std::array<commissioning::NeighbourEntry, commissioning::kNeighbourRows> neighbours{};
    int band = 0;
    commissioning::RfEntry rf;
    commissioning::RtdEntry rtd;
    commissioning::SystemEntry system;
    std::string q1Address;
    int q1SpeedIndex = 4;
    bool frameOffsetGiven = false;  // --set system.frameOffset
};

// The pages as they open on the wizard's values; utc is the GPS page's time.
PageEntries entriesOf(commissioning::CCommissionWiz& wizard, const commissioning::DateTime& utc);

// One field --set changes: "page.field", what it takes, and how it goes into the entries (an
// empty answer, or what is wrong with the value). Values the pages type as text (numbers the
// page checks) go in as given, so that the page check judges them as it judges a typed value.
struct PageField {
    std::string name;
    std::string help;
    std::function<std::string(PageEntries&, std::string_view)> set;
    std::string shownAs;  // the help's name for a field of a table row ("rtd.ciN"); empty: name
};

const std::vector<PageField>& pageFields();
const PageField* findPageField(std::string_view name);
// The fields, a few to a line, for --help.
std::string pageFieldsHelp();

struct PageSetting {
    const PageField* field = nullptr;
    std::string value;
};

// Splits "PAGE.FIELD=VALUE" words: each a known field, each field once. False with the message.
bool parsePageSettings(const std::vector<std::string>& words, std::vector<PageSetting>& settings,
                       std::string& error);
// Puts the settings into the entries. False with the message when a value is not of the field's
// kind (a coordinate, a yes/no, a choice) or a setting cannot take effect.
bool applyPageSettings(const std::vector<PageSetting>& settings, PageEntries& entries,
                       std::string& error);

// A page check that refused a value: the page and its message.
struct PageRefusal {
    std::string page;
    commissioning::CheckFailure failure;
};

// Runs every page's check in the wizard's order and stores what passes; the first refusal stops.
std::optional<PageRefusal> storePages(commissioning::CCommissionWiz& wizard,
                                      const PageEntries& entries);

}  // namespace orvento::cli
