#pragma once
// HandedBackFiles: the report files the filling service handed back to the
// buffer directory (Sharewell/ReportSender/HandedBackReports.h), for posts to write
// over instead of creating new files.
//
// The names come from the buffer directory's counter (BufferDirCounter.h),
// which finds those lying there in its walk at the start and learns each one
// the filling service renames in from its change notification; a post takes
// the names learnt since the last post asked only when none known is left.
// No post looks at the directory, so a post costs the same however many
// reports wait there. A name handed to a post stays reserved to it until it
// gives it back (Release), so that two posts never write over one file; a
// name learnt again while reserved is passed over. A name whose file went
// meanwhile only makes the post that took it create a file after all.
//
// Handed-back files hold no room of the disk once the filling service has
// emptied them, as it does as it hands them back; one handed back by an
// earlier filling service holds room that no limit of the buffer directory
// counts. When the disk is full, a post gives their room up (GiveUpRoom)
// before it is refused.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "RootServer/Results/BufferDirCounter.h"
#include "Sharewell/Files/FileLocation.h"

class HandedBackFiles {
public:
    // Learns the names from the counter that follows the buffer directory.
    explicit HandedBackFiles(BufferDirCounter& counter) : counter_(counter) {}

    // The name of a handed-back file of the directory, reserved to the
    // caller until Release; none when none is known.
    std::optional<std::string> Take(const FileLocation& directory);
    // Ends the reservation of a name Take gave (its file renamed away or
    // deleted, or left as it was).
    void Release(const std::string& name);

    // Deletes handed-back files of the directory that no post holds, the
    // oldest known first, until the room they held comes to `bytes` or none
    // is left; returns the room freed (0: none could be given up). The
    // filling service empties the files it hands back, so one holding no
    // room frees its inode alone: it counts as a byte, and ends the call.
    std::uint64_t GiveUpRoom(const FileLocation& directory, std::uint64_t bytes);

private:
    // Under the lock: takes the names the counter learnt since the last
    // call, for the directory whose names known_ holds.
    void Learn(const FileLocation& directory);
    // Under the lock: the oldest known name no post holds, reserved; none
    // when none is known.
    std::optional<std::string> Reserve(const FileLocation& directory);

    BufferDirCounter& counter_;
    mutable std::mutex mutex_;
    std::deque<std::string> known_;
    std::unordered_set<std::string> knownNames_;  // those of known_, so that none is held twice
    std::unordered_set<std::string> reserved_;
    std::string directoryPath_;  // whose names known_ holds
};
