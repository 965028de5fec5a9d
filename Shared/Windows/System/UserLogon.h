#pragma once
// Logging a user on and starting a program under that user's account.
//
// This system has no password service the program may use, so LogOnUser
// refuses every logon with Windows::Error 1326 (unknown user name or bad
// password), the answer a caller already handles. A UserToken can still be
// made for an account this process may act for (root may act for any).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Windows/System/Process.h"

namespace WindowsPlatform {
inline constexpr std::uint32_t LOGON32_LOGON_INTERACTIVE = 2;
inline constexpr std::uint32_t LOGON32_PROVIDER_DEFAULT = 0;
}  // namespace WindowsPlatform

// The account a program is started under.
class UserToken {
public:
    UserToken(uid_t userId, gid_t groupId) : userId_(userId), groupId_(groupId) {}

    uid_t GetUserId() const { return userId_; }
    gid_t GetGroupId() const { return groupId_; }

private:
    uid_t userId_;
    gid_t groupId_;
};

// The token of a system account named in the user database (no password is
// asked: only a process that may act for the account can use it).
// Windows::Error 1332 for a name the user database does not know.
UserToken UserTokenForAccount(const char* accountName);
// The account's home folder from the user database ("" when unknown).
std::string GetAccountHomeFolder(const UserToken& token);

// StartProcess under the token's account (its user, group and supplementary
// groups). Windows::Error 5 when this process may not act for the account.
// StartProcessWithArguments under the token's account, in the same way.
ProcessHolder StartProcessAsUserWithArguments(const UserToken& token, const std::string& path,
                                              const std::vector<std::string>& arguments,
                                              const ProcessStartOptions& options = {});
