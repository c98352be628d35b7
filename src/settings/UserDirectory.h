#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvento::settings {

// Which groups of an account a directory query asks for: groups kept on the server itself
// (with membership through other groups), or the directory-wide groups the server knows.
enum class GroupQuery { Local, Global };

// Who runs the program and which groups they belong to, as the system's user database tells.
class UserDirectory {
public:
    virtual ~UserDirectory() = default;

    // This computer's name; empty when unknown.
    virtual std::optional<std::string> hostName() const = 0;
    // The user running the program: "user", or "DOMAIN\user" where the user database names
    // directory users so. Empty when unknown.
    virtual std::optional<std::string> loginName() const = 0;
    // The names of the groups of account that server keeps. Empty when the query cannot be made
    // here, which counts as no membership.
    virtual std::optional<std::vector<std::string>> groups(GroupQuery query,
                                                           const std::string& server,
                                                           const std::string& account) const = 0;
};

}  // namespace orvento::settings
