#pragma once
// The lock of a site's propagation transaction: the file "lockfile" in the
// site directory holds exactly 4 bytes, the lock time as seconds since 1970
// (low 32 bits, least significant first), which is also the transaction's
// token. "removelock" exists only while a lock is being released, so two
// releases never overlap. Both are created exclusively.

#include <cstdint>
#include <functional>
#include <string_view>

#include "Sharewell/Files/FileLocation.h"

using DebugLineWriter = std::function<void(std::string_view)>;

enum class LockCreation {
    Created,
    // The file exists already (or cannot be made).
    Exists,
    // The file was made but its 4 bytes could not be written or it could not
    // be closed: it is deleted again, and no lock is held.
    WriteFailed,
};

// Expiry and corruption limits, in seconds.
inline constexpr std::uint32_t kLockLifetime = 1800;
inline constexpr std::uint32_t kLockFutureLimit = 5400;

LockCreation CreateLockFile(const FileLocation& lockFile, std::uint32_t time, const DebugLineWriter& debug);

// AbortTransactionException "Lock token not valid." unless the site's lock
// file holds the token.
void CheckLockToken(std::uint32_t token, const FileLocation& siteDirectory, const DebugLineWriter& debug);

// Deletes the lock file when it holds the token, under "removelock"; true
// exactly when the lock file was deleted. False at once when another release
// is under way. AbortTransactionException when "removelock" cannot be
// deleted afterwards.
bool ReleaseSiteLock(const FileLocation& siteDirectory, std::uint32_t token, const DebugLineWriter& debug);

// The lock file's first bytes (up to 4) as a value, and how many were read;
// false when it cannot be opened.
bool ReadLockFile(const FileLocation& lockFile, std::uint32_t& value, int& bytesRead);
