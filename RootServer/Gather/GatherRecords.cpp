/*
 * Orders and compares requested versions and moves one site's record through its gathers. A queued
 * request joins the pending set, and its outcome takes it out and sets the status. A gathered
 * version is either committed at once or kept as uncommitted until CommitUncommitted, and the
 * effective getters choose between the two. Nothing here locks or saves, so callers must do both.
 */
#include "RootServer/Gather/GatherRecords.h"

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Time/Clock.h"

std::uint32_t VersionOrCRC::GetValue() const {
    if (!isSet_) throw InvalidVersionORCRCUsed();
    return value_;
}

bool VersionOrCRC::IsCRC() const {
    if (!isSet_) throw InvalidVersionORCRCUsed();
    return isCRC_;
}

std::string VersionOrCRC::Describe() const {
    if (!isSet_) return "(no expected version)";
    return std::string("(") + (isCRC_ ? "CRC: " : "Integral: ") + std::to_string(value_) + ")";
}

bool operator<(const VersionOrCRC& a, const VersionOrCRC& b) {
    // Two unset versions are equivalent in this order, so a set holds "the latest" once and can
    // look it up, although operator== throws for the same pair.
    if (!a.isSet_ || !b.isSet_) return !a.isSet_ && b.isSet_;
    if (a.isCRC_ != b.isCRC_) return !a.isCRC_;
    return a.value_ < b.value_;
}

bool operator==(const VersionOrCRC& a, const VersionOrCRC& b) {
    if (!a.isSet_ && !b.isSet_) throw InvalidVersionORCRCUsed();
    return a.isSet_ && b.isSet_ && a.isCRC_ == b.isCRC_ && a.value_ == b.value_;
}

std::uint32_t ManyVersionCRCOf(const ManyVersion& version) { return ManyVersionCRC(version); }

// The CRC fields start as the CRC of an empty ManyVersion rather than as a plain 0, so that they
// agree with the empty versions beside them.
SiteState::SiteState() {
    const std::uint32_t zeroCRC = ManyVersionCRCOf(ManyVersion());
    committedManyVersionCRC = zeroCRC;
    uncommittedManyVersionCRC = zeroCRC;
}

// Pending versions hide the stored value: if one of two requests fails, the status stays pending
// until the other has its outcome too.
std::int32_t SiteState::GetGatherStatus() const { return pendingVersions.empty() ? gatherStatusValue : kGatherPending; }

bool SiteState::UsesUncommitted() const {
    return pendingVersions.empty() && gatherStatusValue == kGatherComplete && uncommittedVersion != 0;
}

bool SiteState::IsPendingCommit() const { return GetGatherStatus() == kGatherComplete && uncommittedVersion != 0; }

void SiteState::RemovePending(const VersionOrCRC& requested) { pendingVersions.erase(requested); }

void SiteState::RecordQueued(const SiteGatherRequest& request, bool flag) {
    pendingVersions.insert(request.requestedVersion);
    gatherStatusValue = kGatherPending;
    lastRequest = request;
    commitOnGather = flag;
}

void SiteState::RecordRequestOnly(const SiteGatherRequest& request, bool flag) {
    lastRequest = request;
    commitOnGather = flag;
}

// A gather that found nothing new still counts as a success, but the versions and locations stay
// as they were.
void SiteState::RecordSameVersion(const VersionOrCRC& requested) {
    RemovePending(requested);
    gatherStatusValue = kGatherComplete;
    lastSuccessTime = GetCurrentInstant();
}

void SiteState::RecordGatheredVersion(std::uint32_t version, const ManyVersion& manyVersion,
                                      const std::string& location, const VersionOrCRC& requested) {
    RemovePending(requested);
    StoreGatheredVersion(version, manyVersion, location);
}

void SiteState::StoreGatheredVersion(std::uint32_t version, const ManyVersion& manyVersion,
                                     const std::string& location) {
    // Without the flag the committed version and its location stay in use, and the new one waits
    // beside them.
    if (commitOnGather) {
        CommitVersion(location, version, manyVersion);
    } else {
        uncommittedLocation = location;
        uncommittedVersion = version;
        uncommittedManyVersion = manyVersion;
        uncommittedManyVersionCRC = ManyVersionCRCOf(manyVersion);
    }
    gatherStatusValue = kGatherComplete;
}

void SiteState::StoreGatheredManyVersion(const ManyVersion& manyVersion) {
    StoreGatheredVersion(committedVersion, manyVersion, committedLocation);
}

// The location may be the site's own committedLocation, as StoreGatheredManyVersion passes it;
// assigning the string to itself leaves it unchanged.
void SiteState::CommitVersion(const std::string& location, std::uint32_t version, const ManyVersion& manyVersion) {
    committedLocation = location;
    committedVersion = version;
    committedManyVersion = manyVersion;
    committedManyVersionCRC = ManyVersionCRCOf(manyVersion);
    // The expected values follow the commit, so a later announcement of this same version is
    // recognised as known.
    expectedVersion = version;
    expectedManyVersionCRC = committedManyVersionCRC;
    // Zero alone marks that nothing waits; the other uncommitted fields keep old values that
    // UsesUncommitted keeps out of use.
    uncommittedVersion = 0;
    lastSuccessTime = GetCurrentInstant();
}

void SiteState::CommitUncommitted() {
    if (!UsesUncommitted()) return;
    CommitVersion(uncommittedLocation, uncommittedVersion, uncommittedManyVersion);
}

// The committed version is left alone, so a site that fails to gather keeps its last good content.
void SiteState::RecordFailure(const std::string& message, const VersionOrCRC& requested) {
    RemovePending(requested);
    statusMessage = message;
    gatherStatusValue = kGatherError;
    lastErrorTime = GetCurrentInstant();
}

std::uint32_t SiteState::GetEffectiveVersion() const {
    return UsesUncommitted() ? uncommittedVersion : committedVersion;
}

std::uint32_t SiteState::GetEffectiveManyVersionCRC() const {
    return UsesUncommitted() ? uncommittedManyVersionCRC : committedManyVersionCRC;
}

const ManyVersion& SiteState::GetEffectiveManyVersion() const {
    return UsesUncommitted() ? uncommittedManyVersion : committedManyVersion;
}

const std::string& SiteState::GetEffectiveLocation() const {
    return UsesUncommitted() ? uncommittedLocation : committedLocation;
}

SiteStatusReport SiteState::GetStatusReport() const {
    SiteStatusReport report;
    report.version = committedVersion;
    report.time = GetCurrentInstant();
    switch (GetGatherStatus()) {
        case kGatherPending:
            report.code = 2;
            report.text = "Gather in progress.";
            break;
        case kGatherError:
            report.code = 18;
            report.text = statusMessage;
            break;
        case kGatherComplete:
            // With 12 committed and 13 waiting, the report has code 3 and version 13; once 13 is
            // committed, it has code 4 and the same version.
            report.code = uncommittedVersion == 0 ? 4 : 3;
            report.text = "Site available.";
            if (uncommittedVersion != 0) report.version = uncommittedVersion;
            report.time = lastSuccessTime;
            break;
        default:
            report.code = 18;
            report.text = "Unknown error.";
            break;
    }
    return report;
}
