#pragma once
// The records of the gather state: a requested version, one site's state, a
// queued gather request and the status report of a site.

#include <cstdint>
#include <set>
#include <string>

#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/ManyVersion.h"
#include "Sharewell/Trust/MastheadItem.h"

// A requested or expected site version: an integral version, the CRC of a
// ManyVersion, or unset (the latest).
class VersionOrCRC {
public:
    VersionOrCRC() = default;
    VersionOrCRC(std::uint32_t value, bool isCRC) : value_(value), isCRC_(isCRC), isSet_(true) {}

    bool IsSet() const { return isSet_; }
    // InvalidVersionORCRCUsed when unset.
    std::uint32_t GetValue() const;
    bool IsCRC() const;

    // "(no expected version)", or "(CRC: n)" / "(Integral: n)".
    std::string Describe() const;

    // Unset < every integral version < every CRC; values within a kind.
    friend bool operator<(const VersionOrCRC& a, const VersionOrCRC& b);
    // Both set, same kind and value; InvalidVersionORCRCUsed for two unset.
    friend bool operator==(const VersionOrCRC& a, const VersionOrCRC& b);

private:
    std::uint32_t value_ = 0;
    bool isCRC_ = false;
    bool isSet_ = false;
};

// One queued gather.
struct SiteGatherRequest {
    MastheadItem masthead;
    std::uint32_t siteID = 0;
    std::uint32_t committedVersion = 0;  // when queued; 0 for a new site
    VersionOrCRC requestedVersion;
    ManyVersion manyVersion;  // the committed ManyVersion when queued
    std::string siteURL;
    ZonedTime actionSiteEpoch;  // the gather state's epoch when queued
};

// GetStatus's answer.
struct SiteStatusReport {
    std::string text;
    std::int32_t code = 0;
    std::uint32_t version = 0;
    Instant time;
};

enum GatherStatus : std::int32_t { kGatherPending = 0, kGatherError = 1, kGatherComplete = 2 };

// The CRC that names a ManyVersion in announcements.
std::uint32_t ManyVersionCRCOf(const ManyVersion& version);

// What the server knows of one site.
struct SiteState {
    std::set<VersionOrCRC> pendingVersions;
    std::int32_t gatherStatusValue = kGatherPending;
    SiteGatherRequest lastRequest;
    std::string committedLocation;
    std::string uncommittedLocation;
    std::uint32_t committedVersion = 0;
    std::uint32_t committedManyVersionCRC = 0;
    ManyVersion committedManyVersion;
    std::uint32_t uncommittedVersion = 0;
    std::uint32_t uncommittedManyVersionCRC = 0;
    ManyVersion uncommittedManyVersion;
    std::uint32_t expectedVersion = 0;
    std::uint32_t expectedManyVersionCRC = 0;
    Instant expectedVersionTime;
    Instant expectedManyVersionCRCTime;
    Instant lastSuccessTime;
    Instant lastRequestedTime;
    Instant lastErrorTime;
    bool commitOnGather = true;
    std::string statusMessage;

    SiteState();

    // 0 while versions are pending, else the stored value.
    std::int32_t GetGatherStatus() const;
    // Complete with an uncommitted version: a gather kept for a later commit.
    bool IsPendingCommit() const;

    void RecordQueued(const SiteGatherRequest& request, bool commitOnGather);
    void RecordRequestOnly(const SiteGatherRequest& request, bool commitOnGather);
    void RecordSameVersion(const VersionOrCRC& requested);
    void RecordGatheredVersion(std::uint32_t version, const ManyVersion& manyVersion, const std::string& location,
                               const VersionOrCRC& requested);
    void StoreGatheredVersion(std::uint32_t version, const ManyVersion& manyVersion, const std::string& location);
    void StoreGatheredManyVersion(const ManyVersion& manyVersion);
    void CommitVersion(const std::string& location, std::uint32_t version, const ManyVersion& manyVersion);
    void CommitUncommitted();
    void RecordFailure(const std::string& message, const VersionOrCRC& requested);

    // The uncommitted values when a finished gather is waiting for a commit,
    // else the committed ones.
    bool UsesUncommitted() const;
    std::uint32_t GetEffectiveVersion() const;
    std::uint32_t GetEffectiveManyVersionCRC() const;
    const ManyVersion& GetEffectiveManyVersion() const;
    const std::string& GetEffectiveLocation() const;

    SiteStatusReport GetStatusReport() const;

private:
    void RemovePending(const VersionOrCRC& requested);
};
