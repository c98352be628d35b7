/*
 * Answers user-directory questions from the system's account database through the reentrant
 * getpwnam_r, getpwuid_r and getgrgid_r calls and getgrouplist. findAccount and groupName share
 * one pattern. They start with the buffer size sysconf suggests and double it on ERANGE up to
 * kMaxBuffer, and treat any other error, or no entry, as no answer. groups first resolves the
 * account, then expands its group ids and turns each id into a name.
 */
#include "platform/NssUserDirectory.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace orvento::platform {

namespace {

// Lookups that fill a caller's buffer are retried with a larger one while it is too small, up to
// this size.
constexpr std::size_t kMaxBuffer = 1 << 20;

// sysconf gives -1 when the system sets no limit, so a non-positive answer falls back to 4096
// bytes.
std::size_t initialBuffer(int name) {
    const long size = ::sysconf(name);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// The two fields of a passwd entry that later lookups need; they are copied out because the
// entry's strings point into a buffer freed on return.
struct Account {
    std::string name;
    gid_t group = 0;
};

// lookup has the shape of getpwnam_r and getpwuid_r. From a start of 4096 the buffer grows to
// 8192, 16384 and so on up to 1 MiB; an ERANGE at that size is not retried and gives no account.
template <typename Lookup>
std::optional<Account> findAccount(Lookup lookup) {
    std::vector<char> buffer(initialBuffer(_SC_GETPW_R_SIZE_MAX));
    while (true) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // found stays null when the lookup itself succeeds but there is no such entry.
        if (error != 0 || found == nullptr) return std::nullopt;
        return Account{found->pw_name, found->pw_gid};
    }
}

std::optional<Account> accountNamed(const std::string& name) {
    return findAccount([&name](passwd* entry, char* buffer, std::size_t size, passwd** found) {
        return ::getpwnam_r(name.c_str(), entry, buffer, size, found);
    });
}

std::optional<std::string> groupName(gid_t id) {
    std::vector<char> buffer(initialBuffer(_SC_GETGR_R_SIZE_MAX));
    while (true) {
        group entry{};
        group* found = nullptr;
        const int error = ::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr) return std::nullopt;
        return std::string(found->gr_name);
    }
}

// The primary group passed in is part of the list. On a too-small array getgrouplist returns -1,
// and the array grows to the needed count or to double, whichever is larger; after eight failed
// attempts only the primary group is returned.
std::vector<gid_t> groupIds(const Account& account) {
    std::vector<gid_t> ids(32);
    for (int attempt = 0; attempt < 8; ++attempt) {
        int count = static_cast<int>(ids.size());
        if (::getgrouplist(account.name.c_str(), account.group, ids.data(), &count) >= 0) {
            ids.resize(static_cast<std::size_t>(count));
            return ids;
        }
        // count now holds the number needed.
        ids.resize(std::max(static_cast<std::size_t>(count), ids.size() * 2));
    }
    return {account.group};
}

}  // namespace

std::optional<std::string> NssUserDirectory::hostName() const {
    char name[HOST_NAME_MAX + 1] = {};
    // One byte is held back so that the zero-filled array always ends in a zero, even when the
    // name is cut short; an empty name counts as none.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
    return std::string(name);
}

std::optional<std::string> NssUserDirectory::loginName() const {
    const uid_t uid = ::getuid();
    const auto account =
        findAccount([uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            return ::getpwuid_r(uid, entry, buffer, size, found);
        });
    if (!account) return std::nullopt;
    return account->name;
}

std::optional<std::vector<std::string>> NssUserDirectory::groups(settings::GroupQuery query,
                                                                 const std::string& server,
                                                                 const std::string& account) const {
    // When hostName has no answer, the comparison is unequal and no groups are given either.
    if (query != settings::GroupQuery::Local || server != hostName()) return std::nullopt;
    std::optional<Account> found = accountNamed(account);
    if (const std::size_t slash = account.find('\\'); !found && slash != std::string::npos)
        found = accountNamed(account.substr(slash + 1));
    if (!found) return std::nullopt;

    std::vector<std::string> names;
    // Ids without a group entry are left out, so the list can be shorter than the account's
    // memberships.
    for (const gid_t id : groupIds(*found)) {
        if (auto name = groupName(id)) names.push_back(std::move(*name));
    }
    return names;
}

}  // namespace orvento::platform
