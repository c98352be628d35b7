/*
 * Decides whether the current user gets full control or read-only access. Access levels are off,
 * which gives full control, unless the machine setting reads "on". When they are on, the user gets
 * full control only if one of four group lookups lists the admin group.
 */
#include "settings/AccessLevel.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/Text.h"
#include "settings/SettingsKeys.h"

namespace orvento::settings {

namespace {

bool holdsAdminGroup(const std::optional<std::vector<std::string>>& groups) {
    return groups && std::find(groups->begin(), groups->end(), kAdminGroup) != groups->end();
}

}  // namespace

bool accessLevelsOn(const SettingsStore& machine) {
    const ReadResult<std::string> value = machine.readString(kAccessLevelsKey, kAccessLevelsValue);
    // An unreadable setting counts as on, so a read failure leads to the group check rather than
    // to full control.
    if (value.status == ReadStatus::Unreadable) return true;
    // Case and surrounding spaces are ignored, so " ON " turns the levels on; a missing value or
    // any other text turns them off.
    return value.ok() && core::equalsIgnoringCase(core::trimmed(value.value), "on");
}

AccessLevel accessLevel(const SettingsStore& machine, const UserDirectory& users) {
    if (!accessLevelsOn(machine)) return AccessLevel::FullControl;

    const std::optional<std::string> host = users.hostName();
    const std::optional<std::string> login = users.loginName();
    if (!host || host->empty() || !login || login->empty()) return AccessLevel::ReadOnly;

    std::string domain = *host;
    std::string user = *login;
    // A login "CORP\ann" on host "PC1" gives domain CORP and user ann; a login without a backslash
    // keeps the host as its domain.
    if (const std::size_t slash = login->find('\\'); slash != std::string::npos) {
        domain = login->substr(0, slash);
        user = login->substr(slash + 1);
    }
    if (domain.empty() || user.empty()) return AccessLevel::ReadOnly;
    const std::string account = domain + '\\' + user;

    struct Query {
        GroupQuery kind;
        const std::string& server;
        const std::string& account;
    };
    // The host is asked with the full account, "CORP\ann" on PC1, and the domain with the bare
    // user, "ann" on CORP; each is asked for local and global groups.
    const std::array<Query, 4> queries{{
        {GroupQuery::Local, *host, account},
        {GroupQuery::Global, *host, account},
        {GroupQuery::Local, domain, user},
        {GroupQuery::Global, domain, user},
    }};
    for (const Query& q : queries) {
        if (holdsAdminGroup(users.groups(q.kind, q.server, q.account)))
            return AccessLevel::FullControl;
    }
    return AccessLevel::ReadOnly;
}

}  // namespace orvento::settings
