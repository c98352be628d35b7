/*
 * Checks how accessLevel turns the machine store's access-levels switch and the user directory's
 * group lists into full control or read only. A scripted directory records every group query, so
 * each case states both the level and the exact queries made, in order. The switch counts as on
 * only for text that, with surrounding white space dropped, reads "on" in any case, and also when
 * the store cannot be read; in every other case no query is made. When the switch is on, the
 * queries stop at the first group list that holds the admin group exactly as spelt.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "FaultyStore.h"
#include "settings/AccessLevel.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {
namespace {

using test::FaultyStore;

// A user directory that answers from a script and notes every group query, as
// "Local ws17 WS17\alice".
class ScriptedDirectory : public UserDirectory {
public:
    // Host and login that the directory reports; a case may empty either one, or replace the
    // login.
    std::optional<std::string> host = "WS17";
    std::optional<std::string> login = "alice";
    // Group lists keyed by query kind, server and account; a combination with no entry makes
    // groups() give no answer.
    std::map<std::tuple<GroupQuery, std::string, std::string>, std::vector<std::string>> answers;
    // Each query as "<kind> <server> <account>", appended in call order; mutable because groups()
    // is const.
    mutable std::vector<std::string> asked;

    std::optional<std::string> hostName() const override { return host; }
    std::optional<std::string> loginName() const override { return login; }
    std::optional<std::vector<std::string>> groups(GroupQuery query, const std::string& server,
                                                   const std::string& account) const override {
        asked.push_back(std::string(query == GroupQuery::Local ? "Local " : "Global ") + server +
                        " " + account);
        const auto found = answers.find({query, server, account});
        // An unscripted query answers nothing, and the cases show that accessLevel then goes on to
        // the next query.
        if (found == answers.end()) return std::nullopt;
        return found->second;
    }
};

// The full query order for a login without a domain part: local then global, first with the
// account qualified by the host, then bare. All four are made when none of them lists the admin
// group.
const std::vector<std::string> kAllFourForLocalUser{
    "Local WS17 WS17\\alice", "Global WS17 WS17\\alice", "Local WS17 alice", "Global WS17 alice"};

struct AccessCase {
    const char* name;
    // setSwitch prepares the machine store and script prepares the directory, each before
    // accessLevel runs.
    std::function<void(SettingsStore&)> setSwitch;
    std::function<void(ScriptedDirectory&)> script;
    AccessLevel expected;
    std::vector<std::string> asked;
};

// Lets googletest name a failing case by its text rather than dumping its bytes.
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

std::function<void(SettingsStore&)> switchText(std::string text) {
    return [text](SettingsStore& s) { s.writeString(kAccessLevelsKey, kAccessLevelsValue, text); };
}

std::function<void(ScriptedDirectory&)> member(GroupQuery query, std::string server,
                                               std::string account,
                                               std::vector<std::string> groups) {
    // Captures everything by copy, so the returned function keeps its own strings.
    return [=](ScriptedDirectory& d) { d.answers[{query, server, account}] = groups; };
}

const auto kNoSwitch = [](SettingsStore&) {};
const auto kNobody = [](ScriptedDirectory&) {};
// Membership that the very first query answers, so cases using it expect one query only.
const auto kAdminOnThisComputer =
    member(GroupQuery::Local, "WS17", "WS17\\alice", {"users", std::string(kAdminGroup)});

class AccessLevelCases : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessLevelCases, GivesTheLevelAfterTheQueriesInOrder) {
    const AccessCase& c = GetParam();
    MemorySettingsStore machine;
    c.setSwitch(machine);
    ScriptedDirectory directory;
    c.script(directory);
    // The level and the query log are both checked, so a right level reached through the wrong
    // queries still fails.
    EXPECT_EQ(accessLevel(machine, directory), c.expected);
    EXPECT_EQ(directory.asked, c.asked);
}

// Only the text of the switch decides: a number, "Yes", "On!" or an empty string all keep full
// control without asking the directory.
INSTANTIATE_TEST_SUITE_P(
    Switch, AccessLevelCases,
    ::testing::Values(
        AccessCase{"no switch: full control", kNoSwitch, kNobody, AccessLevel::FullControl, {}},
        AccessCase{"Yes is not On", switchText("Yes"), kNobody, AccessLevel::FullControl, {}},
        AccessCase{"empty", switchText(""), kNobody, AccessLevel::FullControl, {}},
        AccessCase{"Off", switchText("Off"), kNobody, AccessLevel::FullControl, {}},
        AccessCase{
            "On inside other text", switchText("On!"), kNobody, AccessLevel::FullControl, {}},
        AccessCase{"a number instead of text",
                   [](SettingsStore& s) { s.writeDword(kAccessLevelsKey, kAccessLevelsValue, 1); },
                   kNobody,
                   AccessLevel::FullControl,
                   {}},
        AccessCase{"' on ' and no membership: read only", switchText(" on "), kNobody,
                   AccessLevel::ReadOnly, kAllFourForLocalUser},
        AccessCase{"' on ' and a member: full control",
                   switchText(" on "),
                   kAdminOnThisComputer,
                   AccessLevel::FullControl,
                   {"Local WS17 WS17\\alice"}},
        AccessCase{"tabs and line end around ON",
                   switchText("\tON\r\n"),
                   kAdminOnThisComputer,
                   AccessLevel::FullControl,
                   {"Local WS17 WS17\\alice"}}));

INSTANTIATE_TEST_SUITE_P(
    Groups, AccessLevelCases,
    ::testing::Values(
        AccessCase{"group differing in case only", switchText("On"),
                   member(GroupQuery::Local, "WS17", "WS17\\alice", {"ardane bts_admins"}),
                   AccessLevel::ReadOnly, kAllFourForLocalUser},
        AccessCase{"group name with a blank more", switchText("On"),
                   member(GroupQuery::Local, "WS17", "WS17\\alice", {"Ardane BTS_Admins "}),
                   AccessLevel::ReadOnly, kAllFourForLocalUser},
        AccessCase{"found by the last query", switchText("On"),
                   member(GroupQuery::Global, "WS17", "alice", {std::string(kAdminGroup)}),
                   AccessLevel::FullControl, kAllFourForLocalUser},
        AccessCase{"found by the second query",
                   switchText("On"),
                   member(GroupQuery::Global, "WS17", "WS17\\alice", {std::string(kAdminGroup)}),
                   AccessLevel::FullControl,
                   {"Local WS17 WS17\\alice", "Global WS17 WS17\\alice"}},
        AccessCase{"a directory user is asked of the domain server",
                   switchText("On"),
                   [](ScriptedDirectory& d) {
                       // A login qualified by a domain: after the two host queries with the full
                       // login, the third query goes to the domain as server with the bare
                       // account, and that query answers here.
                       d.login = "CORP\\bob";
                       d.answers[{GroupQuery::Local, "CORP", "bob"}] = {std::string(kAdminGroup)};
                   },
                   AccessLevel::FullControl,
                   {"Local WS17 CORP\\bob", "Global WS17 CORP\\bob", "Local CORP bob"}},
        AccessCase{"no login name: read only, nothing asked",
                   switchText("On"),
                   [](ScriptedDirectory& d) { d.login.reset(); },
                   AccessLevel::ReadOnly,
                   {}},
        AccessCase{"no host name: read only",
                   switchText("On"),
                   [](ScriptedDirectory& d) { d.host.reset(); },
                   AccessLevel::ReadOnly,
                   {}},
        AccessCase{"domain without a user: read only",
                   switchText("On"),
                   [](ScriptedDirectory& d) { d.login = "CORP\\"; },
                   AccessLevel::ReadOnly,
                   {}}));

// A store that cannot be read is taken as the switch being on, so membership alone decides; adding
// the admin answer later turns the same store into full control.
TEST(AccessLevel, ASwitchThatCannotBeReadLeavesItToGroupMembership) {
    FaultyStore machine;
    machine.unreadable = true;
    EXPECT_TRUE(accessLevelsOn(machine));
    ScriptedDirectory directory;
    EXPECT_EQ(accessLevel(machine, directory), AccessLevel::ReadOnly);
    kAdminOnThisComputer(directory);
    EXPECT_EQ(accessLevel(machine, directory), AccessLevel::FullControl);
}

}  // namespace
}  // namespace orvento::settings
