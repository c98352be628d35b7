#pragma once

#include "settings/SettingsStore.h"
#include "settings/UserDirectory.h"

namespace orvento::settings {

enum class AccessLevel { ReadOnly = 0, FullControl = 1 };

// True when the machine-wide "Access Levels" switch, trimmed and without regard to case, is
// "On": remote users then need to belong to the admin group for full control. Also true when
// the machine store exists but cannot be read, so that a damaged switch does not open the
// program to everyone.
bool accessLevelsOn(const SettingsStore& machine);

// What a user connected to a remote unit may do. Full control when the switch is off; otherwise
// only for members of the admin group (exact name, letter case included), asked of the
// directory in this order, stopping at the first hit:
//   local and global groups of DOMAIN\user on this computer,
//   local and global groups of user on the DOMAIN server.
// A user without a domain in the login name is a user of this computer. Read only when the user
// cannot be identified.
AccessLevel accessLevel(const SettingsStore& machine, const UserDirectory& users);

}  // namespace orvento::settings
