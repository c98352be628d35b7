/*
 * Tests NssUserDirectory against the real user and group databases of the machine running the
 * tests. Its host name, login name and local group list are compared with what gethostname,
 * getpwuid and getgrgid report. Further tests check which queries it declines, and how accessLevel
 * decides once the machine store turns access levels on.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/NssUserDirectory.h"
#include "settings/AccessLevel.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsKeys.h"

namespace orvento::platform {
namespace {

using settings::GroupQuery;

// The buffer holds HOST_NAME_MAX characters plus a terminator. It is zero-filled and gethostname
// is given one byte less than its size, so the last byte stays zero even if the name is cut short.
std::string systemHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

TEST(NssUserDirectory, NamesThisComputerAndTheUserRunningTheProgram) {
    const NssUserDirectory directory;
    EXPECT_EQ(directory.hostName(), systemHostName());
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(directory.loginName(), std::string(me->pw_name));
}

TEST(NssUserDirectory, TheLocalQueryOnThisComputerListsTheUsersGroups) {
    const NssUserDirectory directory;
    const std::string host = systemHostName();
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    const std::string login = me->pw_name;
    const group* primary = ::getgrgid(me->pw_gid);

    // The local group query must answer both for "host\login" and for the bare login.
    for (const std::string& account : {host + "\\" + login, login}) {
        const auto groups = directory.groups(GroupQuery::Local, host, account);
        ASSERT_TRUE(groups) << account;
        // A passwd entry can name a primary group id that has no group entry, so membership is
        // checked only when getgrgid finds one.
        if (primary != nullptr) {
            EXPECT_NE(std::find(groups->begin(), groups->end(), primary->gr_name), groups->end())
                << account;
        }
    }
}

// Each call must give no answer: a global query, a local query for another host, and a user the
// system does not know.
TEST(NssUserDirectory, OtherQueriesAreNotMadeHere) {
    const NssUserDirectory directory;
    const std::string host = systemHostName();
    const std::string login = *directory.loginName();
    EXPECT_FALSE(directory.groups(GroupQuery::Global, host, login));
    EXPECT_FALSE(directory.groups(GroupQuery::Local, host + "-elsewhere", login));
    EXPECT_FALSE(directory.groups(GroupQuery::Local, host, "no-such-user-orvento-test"));
}

TEST(NssUserDirectory, DecidesTheAccessLevelFromTheUsersRealGroups) {
    settings::MemorySettingsStore machine;
    machine.writeString(settings::kAccessLevelsKey, settings::kAccessLevelsValue, "On");
    const NssUserDirectory directory;
    const std::string admins(settings::kAdminGroup);
    const group* adminGroup = ::getgrnam(admins.c_str());
    // Access levels are switched on in the machine store. With the admin group absent from this
    // system, the level is expected to be read-only. Where the group exists, the result would
    // depend on the user's membership, so the test is skipped.
    if (adminGroup != nullptr) GTEST_SKIP() << "this system has the admin group";
    EXPECT_EQ(settings::accessLevel(machine, directory), settings::AccessLevel::ReadOnly);
}

}  // namespace
}  // namespace orvento::platform
