/*
 * Keeps a site's transaction lock purely in the file system, so it outlives the process that took
 * it. The lock time written at creation doubles as the token: later steps read the file back and
 * compare, and a release deletes it on a match. Exclusive creation settles races, since only one
 * of several simultaneous attempts on the same path can succeed.
 */
#include "RootServer/PropServer/SiteLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "RootServer/PropServer/PropagationErrors.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Files/FileOperations.h"

namespace {

FileLocation Join(const FileLocation& directory, const char* name) {
    return FileLocation::FileLocationJoin(directory, name);
}

// Creates the file exclusively, write-only, readable and writable by the
// owner only.
DescriptorHandle CreateExclusively(const FileLocation& path) {
    // O_EXCL makes the open fail when the name exists, which is what turns the file into a lock.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    return DescriptorHandle(
        ::open(path.GetSystemPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC, 0600));
}

bool WriteAll(int handle, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        // A write may take fewer bytes than asked, so the rest is tried again. An interrupted call
        // is repeated, and a result of 0 counts as failure so that the loop cannot spin.
        const ssize_t written = ::write(handle, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool ReadLockFile(const FileLocation& lockFile, std::uint32_t& value, int& bytesRead) {
    value = 0;
    bytesRead = 0;
    const DescriptorHandle file(::open(lockFile.GetSystemPath().c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) return false;
    unsigned char bytes[4] = {};
    while (bytesRead < 4) {
        const ssize_t count = ::read(file.Get(), bytes + bytesRead, static_cast<std::size_t>(4 - bytesRead));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        bytesRead += static_cast<int>(count);
    }
    // Assembled least significant byte first, whatever the machine's byte order: 10 0E 00 00 in
    // hexadecimal gives 0x0E10, or 3600. Bytes that a short file lacks count as zero, and
    // bytesRead tells the caller how many were there.
    for (int index = 0; index < bytesRead; ++index) value |= static_cast<std::uint32_t>(bytes[index]) << (8 * index);
    return true;
}

LockCreation CreateLockFile(const FileLocation& lockFile, std::uint32_t time, const DebugLineWriter& debug) {
    DescriptorHandle file = CreateExclusively(lockFile);
    if (!file.IsOpen()) return LockCreation::Exists;
    // The expiry time is only logged; the file stores the lock time alone.
    debug(FormatToString("Creating lock: currentTime:%u, expires at:%u", time, time + kLockLifetime));
    const unsigned char bytes[4] = {static_cast<unsigned char>(time), static_cast<unsigned char>(time >> 8),
                                    static_cast<unsigned char>(time >> 16), static_cast<unsigned char>(time >> 24)};
    // The bytes are flushed to disk before the lock is reported as created, so a granted token can
    // be found in the file later.
    const bool written = WriteAll(file.Get(), bytes, sizeof bytes) && ::fsync(file.Get()) == 0;
    // Close stands first in the condition so that it runs even when the write failed, and its own
    // failure also withdraws the lock.
    if (file.Close() != 0 || !written) {
        debug("Unable to write the lock file; the lock is not granted.");
        ::unlink(lockFile.GetSystemPath().c_str());
        return LockCreation::WriteFailed;
    }
    return LockCreation::Created;
}

void CheckLockToken(std::uint32_t token, const FileLocation& siteDirectory, const DebugLineWriter& debug) {
    std::uint32_t value = 0;
    int bytesRead = 0;
    if (!ReadLockFile(Join(siteDirectory, "lockfile"), value, bytesRead)) {
        throw AbortTransactionException("Lock token not valid.");
    }
    debug(FormatToString("AILNV Lock info: lengthRead:%i, lockTime:%u, tokenTime:%u, ", bytesRead, value, token));
    if (value != token) throw AbortTransactionException("Lock token not valid.");
}

bool ReleaseSiteLock(const FileLocation& siteDirectory, std::uint32_t token, const DebugLineWriter& debug) {
    const FileLocation remover = Join(siteDirectory, "removelock");
    DescriptorHandle guard = CreateExclusively(remover);
    // Another release holds the guard or it cannot be made; the lock file has not been touched
    // yet.
    if (!guard.IsOpen()) return false;
    const FileLocation lockFile = Join(siteDirectory, "lockfile");
    bool released = false;
    std::uint32_t value = 0;
    int bytesRead = 0;
    if (ReadLockFile(lockFile, value, bytesRead)) {
        debug(FormatToString("RL Lock info: lengthRead:%i, lockTime:%u, tokenTime:%u, ", bytesRead, value, token));
        // A late release with an old token leaves a newer transaction's lock in place. The guard
        // keeps another release from acting between this comparison and the deletion.
        if (value == token) released = ::unlink(lockFile.GetSystemPath().c_str()) == 0;
    }
    guard.Close();
    // A guard left behind would make later releases return false, so this is raised even when the
    // lock file itself is already gone.
    if (::unlink(remover.GetSystemPath().c_str()) != 0) {
        throw AbortTransactionException(
            "\nERROR: Unable to release \"removelock\"; propagation server will be unable to release locks until lock "
            "is manually removed.");
    }
    return released;
}
