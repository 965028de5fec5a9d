/*
 * Decides whether a console user has ever logged in, and whether the masthead or the user's own
 * flag makes the user a master operator.
 */
#include "Database/Queries/Computers/UserInfo.h"

#include "Sharewell/Trust/MastheadItem.h"

bool UserInfo::HasLoggedIn() const { return Instant::FromZonedTime(lastLoginTime_).GetMicroseconds() >= 86401000000LL; }

bool IsMasterOperator(const MastheadItem& masthead, const UserInfo& user) {
    const MastheadOperatorList& operators = masthead.GetOperatorList();
    // FindByDatabaseName is asked only for a name the list is known to contain.
    if (operators.ContainsDatabaseName(ConstData(user.GetUserName()))) {
        return operators.FindByDatabaseName(ConstData(user.GetUserName())).GetType() == "Administrator";
    }
    return user.IsMaster();
}
