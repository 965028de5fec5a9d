#pragma once
// One console user as the web-reports server holds it (a USERINFO row).

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sharewell/Time/ZonedTime.h"

class MastheadItem;

class UserInfo {
public:
    // ID 0, no name, not a master operator, both times 1970-01-01 00:00:00
    // +0, unmanaged-asset privilege 2, password not known to be absent.
    UserInfo() = default;
    UserInfo(std::int32_t userID, std::string userName, bool isMaster, const ZonedTime& creationTime,
             const ZonedTime& lastLoginTime, std::int32_t unmanagedAssetPrivilege, bool passwordAbsent)
        : userID_(userID),
          userName_(std::move(userName)),
          isMaster_(isMaster),
          creationTime_(creationTime),
          lastLoginTime_(lastLoginTime),
          unmanagedAssetPrivilege_(unmanagedAssetPrivilege),
          passwordAbsent_(passwordAbsent) {}

    std::int32_t GetUserID() const { return userID_; }
    const std::string& GetUserName() const { return userName_; }
    bool IsMaster() const { return isMaster_; }
    const ZonedTime& GetCreationTime() const { return creationTime_; }
    const ZonedTime& GetLastLoginTime() const { return lastLoginTime_; }
    std::int32_t GetUnmanagedAssetPrivilege() const { return unmanagedAssetPrivilege_; }
    bool IsPasswordAbsent() const { return passwordAbsent_; }

    // The last login is at or after 1970-01-02 00:00:01 UTC.
    bool HasLoggedIn() const;
    std::size_t GetMemoryUsage() const { return userName_.capacity(); }

    bool operator==(const UserInfo&) const = default;

private:
    std::int32_t userID_ = 0;
    std::string userName_;
    bool isMaster_ = false;
    ZonedTime creationTime_;
    ZonedTime lastLoginTime_;
    std::int32_t unmanagedAssetPrivilege_ = 2;
    bool passwordAbsent_ = false;
};

// When the masthead's operator list names the user (by database name), the
// user is a master operator exactly when that entry's type is
// "Administrator"; otherwise the user's own flag decides.
bool IsMasterOperator(const MastheadItem& masthead, const UserInfo& user);
