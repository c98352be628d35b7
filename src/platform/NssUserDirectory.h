#pragma once

#include "settings/UserDirectory.h"

namespace orvento::platform {

// The user database of this system through NSS: local accounts and groups as well as those of a
// directory the system is joined to. NSS gives all of a user's groups in one list, so the local
// query on this computer answers with every group; the other queries are not made here (no
// answer, which counts as no membership).
class NssUserDirectory final : public settings::UserDirectory {
public:
    std::optional<std::string> hostName() const override;
    // The name of the account of the real user id.
    std::optional<std::string> loginName() const override;
    // For the local query on this computer: the groups of account, looked up as given and, when
    // the database does not know that name, as the part after a "DOMAIN\" prefix.
    std::optional<std::vector<std::string>> groups(settings::GroupQuery query,
                                                   const std::string& server,
                                                   const std::string& account) const override;
};

}  // namespace orvento::platform
