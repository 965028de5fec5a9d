#pragma once
// The files that record a download job's state in its folder, besides the
// transfer's own (HttpRestartableHandler.h):
//
//   retry   12 bytes: the format word 16, the retries so far and the minute
//           of the last failed attempt (minutes since 1970), each a 32-bit
//           little-endian unsigned value
//   failed  the failure texts, appended without separator
//   0       the success file: the single byte "A"
//   sha1_<n>_<hash>  item n is the cached file of that SHA-1

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

class RetryState {
public:
    explicit RetryState(FileLocation jobDirectory) : jobDirectory_(std::move(jobDirectory)) {}

    // False for a missing or short file (the values are then 16, 0, 0).
    bool Load();
    // Writes the three values (errors ignored).
    void Save();
    void Delete();
    // True when no retry is recorded, or when the last attempt lies outside
    // the back-off window; delay gets the back-off in minutes: retryMinutes
    // doubled once for each retry after the first, never above the maximum.
    bool IsDue(std::uint32_t retryMinutes, std::uint32_t maxRetryMinutes, std::uint32_t& delay);

    std::uint32_t retryCount = 0;
    std::uint32_t lastAttemptMinute = 0;

private:
    FileLocation jobDirectory_;
};

// The current minute since 1970.
std::uint32_t CurrentMinute();
// The back-off in minutes after the given number of retries.
std::uint32_t RetryDelayMinutes(std::uint32_t retryCount, std::uint32_t retryMinutes, std::uint32_t maxRetryMinutes);

// The item number and hash of a marker's name "sha1_<n>_<hash>" ("sha1_"
// in any letter case, n of one to nine decimal digits, the hash whatever
// follows); false for any other name.
bool ParseItemMarker(const std::string& name, int& n, std::string& hash);

// The folder's item markers in one listing: item number -> the hashes its
// markers name (a folder of many items is not listed once per item).
std::map<int, std::vector<std::string>> ReadItemMarkers(const FileLocation& jobDirectory);

// The item markers of action folders, for answers that look up one item at a
// time: a folder is listed again only when it changed. A listing is kept
// only while the folder's modification time is what it was and lies more
// than two seconds before the listing (a file added within the same clock
// tick would not change the time again). Safe for many threads.
class ItemMarkerCache {
public:
    // The hashes that the markers of item n in the folder name.
    std::vector<std::string> HashesOf(const FileLocation& jobDirectory, int n);

private:
    struct Listing {
        std::int64_t modified = 0;
        std::map<int, std::vector<std::string>> markers;
    };
    std::mutex mutex_;
    std::map<std::string, Listing> listings_;
};

// Appends a failure text to the folder's "failed" file; errors ignored.
void WriteFailedFile(const FileLocation& jobDirectory, const std::string& text);

// Appends "At <hh:mm:ss +hhmm> - <text>\n" to the file named by the agent
// setting _VNTClient_JobThread_DebugOutPath, when it is set; errors ignored.
void JobDebugLog(const std::string& text);
