#pragma once
// HandedBackFiles: the report files the filling service handed back to the
// buffer directory (Sharewell/Files/HandedBackReports.h), for posts to write
// over instead of creating new files.
//
// The names are learnt by looking at the directory, at most once per
// kLookInterval and only when none known is left, so a post never waits for
// a walk: while one post looks, the others create new files. A name handed
// to a post stays reserved to it until it gives it back (Release), so that
// two posts never write over one file; a name seen again in a later look
// while reserved is passed over. A name whose file went meanwhile only makes
// the post that took it create a file after all.

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "Sharewell/Files/FileLocation.h"

class HandedBackFiles {
public:
    static constexpr std::chrono::milliseconds kLookInterval{20};

    // The name of a handed-back file of the directory, reserved to the
    // caller until Release; none when none is known.
    std::optional<std::string> Take(const FileLocation& directory);
    // Ends the reservation of a name Take gave (its file renamed away or
    // deleted, or left as it was).
    void Release(const std::string& name);

    // The next Take that knows no name looks at the directory again, however
    // soon after the last look (for tests).
    void LookAtOnce();

private:
    mutable std::mutex mutex_;
    std::deque<std::string> known_;
    std::unordered_set<std::string> reserved_;
    std::string directoryPath_;  // whose names known_ holds
    std::chrono::steady_clock::time_point nextLook_{};
    bool looking_ = false;
};
