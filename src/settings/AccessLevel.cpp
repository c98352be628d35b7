#include "settings/AccessLevel.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "settings/SettingsKeys.h"

namespace orvento::settings {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

bool equalsOn(std::string_view text) {
    return text.size() == 2 && (text[0] == 'o' || text[0] == 'O') &&
           (text[1] == 'n' || text[1] == 'N');
}

bool holdsAdminGroup(const std::optional<std::vector<std::string>>& groups) {
    return groups && std::find(groups->begin(), groups->end(), kAdminGroup) != groups->end();
}

}  // namespace

bool accessLevelsOn(const SettingsStore& machine) {
    const ReadResult<std::string> value = machine.readString(kAccessLevelsKey, kAccessLevelsValue);
    if (value.status == ReadStatus::Unreadable) return true;
    return value.ok() && equalsOn(trimmed(value.value));
}

AccessLevel accessLevel(const SettingsStore& machine, const UserDirectory& users) {
    if (!accessLevelsOn(machine)) return AccessLevel::FullControl;

    const std::optional<std::string> host = users.hostName();
    const std::optional<std::string> login = users.loginName();
    if (!host || host->empty() || !login || login->empty()) return AccessLevel::ReadOnly;

    std::string domain = *host;
    std::string user = *login;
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
