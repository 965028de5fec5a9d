#pragma once
// What a page holds while it walks the database sessions: a read hold on the
// global state's sessions lock and the map it may walk. While any copy of a
// snapshot lives, no session can be added or dropped, so the sessions (and
// the stores in them) stay valid under an iterator.

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Data/Context/SessionsLock.h"

class WebReportsSession;

// An object names a database that has no session.
VNT_DECLARE_EXCEPTION(NoSuchDatabaseID, DebuggableException);

// The database sessions by database ID, walked in ascending ID order.
using SessionMap = std::map<std::int32_t, std::shared_ptr<WebReportsSession>>;

struct SessionsSnapshot {
    SharedReadHold hold;
    const SessionMap* sessions = nullptr;
};

// One flag per kind of session store, numbered as the store iterators mark
// them: 0 users, 1 retrieved properties, 2 property results, 3 custom sites
// (the action-site store), 4 computers, 5 analyses, 6 Patchels, 7 Patchel
// results, 8 actions, 9 action results, 10 unmanaged assets, 11 comments, 12
// computer groups, 13 computer history, 14 Patchel history, 15 dashboards.
using StoreLoadFlags = std::array<bool, 16>;

namespace StoreFlag {
inline constexpr int Users = 0;
inline constexpr int Properties = 1;
inline constexpr int PropertyResults = 2;
inline constexpr int CustomSites = 3;
inline constexpr int Computers = 4;
inline constexpr int Analyses = 5;
inline constexpr int Patchels = 6;
inline constexpr int PatchelResults = 7;
inline constexpr int Actions = 8;
inline constexpr int ActionResults = 9;
inline constexpr int UnmanagedAssets = 10;
inline constexpr int Comments = 11;
inline constexpr int ComputerGroups = 12;
inline constexpr int ComputerHistory = 13;
inline constexpr int PatchelHistory = 14;
inline constexpr int Dashboards = 15;
}  // namespace StoreFlag

inline void ClearStoreLoadFlags(StoreLoadFlags& flags) { flags.fill(false); }
