// The first steps of a gather: the upstream request for the site's signed
// listing, its verification with the site's masthead, the action-site epoch
// check, whether anything is new, and the listing files placed beside the
// new version.

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherPeers.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/GatheredFileBounds.h"
#include "RootServer/Gather/MastheadLookup.h"
#include "RootServer/Gather/SiteGatherJob.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/Gather/UpstreamFetch.h"
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/SiteFileUtilities/SiteFileUtilities.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/CustomSitePolicies.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

// A request that names a version the site already holds, or asks for one.
bool HasBaseline(const SiteGatherJob& job) {
    // A requested version that is set but 0 counts as none. When this is false, the request tells
    // upstream through Expect404Flag that a missing listing is to be expected.
    return (job.requestedVersion.IsSet() && job.requestedVersion.GetValue() != 0) || job.currentVersion != 0 ||
           !job.requestedManyVersion.IsZero();
}

// An id that is no number, as in "haSite_x1_actionsite", counts as not this server's instead of
// failing the caller.
bool IsOwnHASite(const std::string& url) {
    try {
        return IsHASiteURL(url) && GetServerIDFromHASiteURL(url) == GetThisServerID();
    } catch (...) {
        return false;
    }
}

// The listing's action-site epoch, when it carries one that reads as a time.
bool ListingEpoch(const STDFileList& list, ZonedTime& epoch) {
    // A missing, empty or unreadable epoch gives false rather than an error, so a listing is not
    // refused for it.
    const FileListHeader& header = list.GetHeader();
    if (!header.hasActionSiteEpoch || header.actionSiteEpoch.empty()) return false;
    try {
        epoch = ParseTimeAtOffset(ConstData(header.actionSiteEpoch), 0);
        return true;
    } catch (...) {
        return false;
    }
}

// A listing that names files outside their folder is refused as a whole.
void CheckListingNames(const STDFileList& list) {
    for (const STDFileListEntry& entry : list.GetEntries()) {
        // Each entry can lead to three file names, and every one must be plain. The cache file
        // name may be empty, which means there is none to check.
        if (!IsPlainFileName(ConstData(entry.name)) || !IsPlainFileName(ConstData(VersionFileName(entry))) ||
            (!CacheFileName(entry).empty() && !IsPlainFileName(ConstData(CacheFileName(entry)))))
            throw GatherError("Invalid file name in directory listing: " + entry.name);
    }
}

// Downloads a file within the bounds; a refusal is logged with its reason
// before the gather fails with the step's text.
void DownloadOrFail(const std::string& url, const FileLocation& target, const std::string& through,
                    const TransferBounds& bounds, const std::string& failureText) {
    const UpstreamFetchResult result = DownloadFile(url, target, through, bounds);
    if (result.succeeded) return;
    // Must come before the GatherError below, or a service stop or passed deadline would be
    // reported as a failure of this step.
    ThrowIfGatherStopped(result);
    // The exception carries only the step's text, so without this line the reason for the refusal
    // would be lost.
    if (result.tooLarge || result.cutShort) GatherLogError(result.errorText);
    throw GatherError(failureText);
}

// Expands a compressed listing file within the listing limit; false, with
// the file deleted and the reason logged, when it is refused.
bool ExpandListing(const FileLocation& compressed, const FileLocation& target, const std::string& url) {
    try {
        ExpandCompressedWithin(compressed, target, ListingBound());
        return true;
    } catch (const std::exception&) {
        GatherLogError("Compressed directory listing refused: " + DescribeRefusal(ListingBoundText()) + " (" + url +
                       ")");
    }
    // Keeps a refused file from staying under the name of a good listing. The caller then decides
    // whether a fallback exists.
    DeleteRefusedFile(compressed);
    return false;
}

// The plain listing collected beside a single-version gather's version
// names the version the gather verified, under the same signature.
void CheckCollectedListing(SiteGatherJob& job, const FileLocation& plain) {
    // The very bytes verified already (as upstream most often sends them)
    // need no second check.
    if (FilesIdentical(plain, job.listingFile.GetLocation())) return;
    STDFileList collected(FileListEntries::AllFiles);
    VerifySiteListing(plain, job.siteURL, job.request.masthead, collected);
    // Compares with the versions CheckListingAndVersion stored in the job, so that must have run
    // first. If upstream moved from version 7 to 8 between the two requests, the collected listing
    // has a valid signature but is refused here.
    if (collected.GetVersion() != job.newVersion || collected.GetManyVersion() != job.newManyVersion)
        throw GatherError("The directory list files of " + job.siteURL + " do not name the version of its listing.");
}

}  // namespace

// Chooses where to ask, in order: the parent relay, a peer for another server's copy, this machine
// for its own copy, else the site itself. Relay and peer share one query form, so both only set
// the base URL. On success the listing lies in the job's listing file, still unverified, and the
// reply's URLs are in the job.
void RequestSiteFromUpstream(SiteGatherJob& job) {
    std::string base = GetParentRelayURL();
    if (base.empty() && IsHASiteURL(job.siteURL) && !IsOwnHASite(job.siteURL)) {
        const ReplicationServerList::Entries servers = CopyReplicationServers();
        // Takes two look-ups: for "haSite_5_actionsite" with server 5 last updated by server 2,
        // the request goes to server 2. Both ids must be in the list, otherwise ExceptionPL leaves
        // this function.
        base = MakeRelayGatherURL(ChooseReplicationServer(GetServerIDFromHASiteURL(job.siteURL), servers), servers);
    }
    if (!base.empty()) {
        URLBuilder escaped;
        // Encoded because the site URL has reserved characters of its own; an "&" in it would
        // otherwise end the url parameter.
        escaped.AppendFormEncoded(ConstData(job.siteURL));
        job.requestURL =
            base + "?url=" + escaped.TakeText() + "&ManyVersionSHA1=" + ManyVersionKey(job.requestedManyVersion);
        if (job.requestedVersion.IsSet() && job.requestedVersion.GetValue() != 0) {
            // The same number field holds either a checksum or a plain version, so the parameter's
            // name tells upstream how to compare it.
            job.requestURL += (job.requestedVersion.IsCRC() ? "&ExpectedManyVersionCRC=" : "&ExpectedVersion=") +
                              std::to_string(job.requestedVersion.GetValue());
        }
        if (!HasBaseline(job)) job.requestURL += "&Expect404Flag=true";
    } else if (IsHASiteURL(job.siteURL)) {
        // Only this server's own copy gets here, since any other distributed-server site was given
        // a base URL above.
        job.requestURL = MakeLocalHAGatherURL(job.siteURL, HasBaseline(job));
    } else {
        job.requestURL = job.siteURL;
    }
    const DirectoryListingFetch fetch =
        FetchDirectoryListing(job.requestURL, static_cast<std::int32_t>(job.currentVersion),
                              job.listingFile.GetLocation(), job.deploymentSerialNumber, job.deadline);
    if (!fetch.result.succeeded) {
        // A stop or a passed deadline keeps its own exception type; the remaining failures become
        // a GatherError with the transfer's text.
        ThrowIfGatherStopped(fetch.result);
        throw GatherError(fetch.result.errorText);
    }
    // Nothing newer upstream is a normal end, not an error. It leaves before the job's URLs are
    // replaced.
    if (fetch.noContent) throw GatherFinishedEarly();
    job.localAddressURL = fetch.localAddressURL;
    job.fullSiteURL = fetch.fullSiteURL;
    job.diffSiteURL = fetch.diffSiteURL;
    job.manyDirListURL = fetch.manyDirListURL;
    job.allDiffsURL = fetch.allDiffsURL;
    job.singleFullSiteURL = fetch.singleFullSiteURL;
}

// Loads a listing into the given list under the signature policy that fits the kind of site. A
// normal return means that both the signature and the file names were accepted; a failure in
// loading or checking leaves as a GatherError naming the site.
void VerifySiteListing(const FileLocation& listing, const std::string& siteURL, const MastheadItem& masthead,
                       STDFileList& list) {
    try {
        CheckMastheadSignerNamesSite(masthead);
        std::unique_ptr<PKCS7SignaturePolicy> policy;
        // Custom sites are checked against their tag, the others against an operator number.
        if (IsCustomSiteURL(siteURL)) {
            policy = std::make_unique<CustomSiteSignaturePolicy>(
                masthead.GetSignatureResult(), GetCustomSiteTag(siteURL), CustomSiteAccess::OwnerOrUser);
        } else {
            // 0 for action and ordinary sites, which turns both flags off. "opsite12" gives true,
            // 12, true.
            const std::uint32_t operatorNumber = GetOperatorNumber(siteURL);
            auto fileListPolicy =
                std::make_unique<FileListSignaturePolicy>(operatorNumber != 0, operatorNumber, operatorNumber != 0);
            // Called before the move below, while the pointer still has the concrete policy type.
            fileListPolicy->TrustSignerChains(masthead.GetSignatureResult());
            policy = std::move(fileListPolicy);
        }
        LoadFileList(listing, 0, list, policy.get());
    } catch (const GatherError&) {
        // Comes ahead of the catch-all, which would otherwise replace a specific message with the
        // general parse error.
        throw;
    } catch (const NoVerifiedSignature&) {
        throw GatherError("No Verified Signature Error: " + siteURL);
    } catch (const NoAuthorizedSignature&) {
        throw GatherError("No Authorized Signature Error: " + siteURL);
    } catch (const MastheadSignerNotForSite&) {
        throw GatherError("No Authorized Signature Error: " + siteURL);
    } catch (...) {
        GatherLogCurrentException("Unable to read the directory listing of " + siteURL);
        throw GatherError("Parse Directory Listing Error: " + siteURL);
    }
    // Runs once the signature has been accepted, so the names examined are the ones that were
    // signed.
    CheckListingNames(list);
}

// False only when two known epochs differ: the one in the request and the one in the listing of a
// merged or distributed-server site. A case with nothing to compare passes.
bool CheckActionSiteEpoch(const SiteGatherJob& job) {
    // Behind a parent relay the epochs are not compared at all.
    if (!GetParentRelayURL().empty()) return true;
    ZonedTime listingTime;
    const bool hasTime = ListingEpoch(job.listingFiles, listingTime);
    bool kindWithEpoch = false;
    try {
        kindWithEpoch = IsHASiteURL(job.siteURL) || IsMergedSiteURL(job.siteURL);
    } catch (...) {
        // A URL without a site tag is of neither kind.
    }
    if (!kindWithEpoch || !hasTime) return true;
    // This server's own copy passes without a comparison, whatever epoch its listing carries.
    if (IsOwnHASite(job.siteURL)) return true;
    // A default time means that the request brought no epoch.
    if (job.requestEpoch == ZonedTime()) return true;
    return job.requestEpoch.Equals(listingTime);
}

// Accepts the fetched listing and decides whether the gather goes on. Later steps read the new
// versions, the diff list and the local address set here, so it must run before them.
void CheckListingAndVersion(SiteGatherJob& job) {
    VerifySiteListing(job.listingFile.GetLocation(), job.siteURL, job.request.masthead, job.listingFiles);
    // Comes before the epoch is stored below, so that a mismatched listing cannot change the
    // gather state.
    if (!CheckActionSiteEpoch(job)) throw GatherError("ActionSiteEpoch Mismatch Error: " + job.siteURL);
    ZonedTime epoch;
    if (ListingEpoch(job.listingFiles, epoch)) job.gatherState.SetActionSiteEpoch(job.siteID, epoch);
    job.newVersion = job.listingFiles.GetVersion();
    job.newManyVersion = job.listingFiles.GetManyVersion();
    if (job.IsManyVersionGather()) {
        // A many-version gather compares the many-version sums and ignores the plain version
        // number; a single-version gather does the reverse. Equal values mean that the site is
        // already up to date.
        if (job.newManyVersion == job.requestedManyVersion) throw GatherFinishedEarly();
    } else {
        if (job.newVersion == job.currentVersion) throw GatherFinishedEarly();
        job.diffMap = job.listingFiles.GetHeader().siteDiffList;
    }
    if (IsHASiteURL(job.siteURL) && job.localAddressURL.empty() && IsOwnHASite(job.siteURL)) {
        const URLInfo request(ConstData(job.requestURL.data(), job.requestURL.size()));
        // Points the downloads at the version's directory on the host that was asked:
        // "haSite_3_opsite4" at version 7 gives that host's "/vnsites/opsite4_7/".
        std::string address = request.GetScheme().ToString() + "://" + request.GetAuthority().ToString() + "/vnsites/" +
                              GetRealSiteTagWithVersion(job.siteURL, job.newVersion);
        // DownloadFile appends the file name directly, so the slash must be there.
        if (address.back() != '/') address += '/';
        job.localAddressURL = address;
    }
}

// Keeps everything up to and including the last slash, "a/b/c" becoming "a/b/", so that a listing
// file's name can be appended. The job serves only the error text.
std::string MakeDirListURL(const std::string& url, const SiteGatherJob& job) {
    const std::size_t slash = url.rfind('/');
    if (slash == std::string::npos)
        throw GatherError("Error creating dirlist url for new site version: " + job.versionDirectory.GetSystemPath());
    return url.substr(0, slash + 1);
}

// Places the listing files in the given directory and, for a many-version gather, the multipart
// listing in the site's own store. The job's new versions must already be set.
void CollectDirectoryLists(SiteGatherJob& job, const FileLocation& directory) {
    const std::string base = job.singleFullSiteURL.empty() ? job.listingFiles.GetFullSiteURL() : job.singleFullSiteURL;
    // A full-site URL named by the reply is used directly; the local address applies only to the
    // URL from the listing.
    const std::string through = job.singleFullSiteURL.empty() ? job.localAddressURL : std::string();
    const std::string folderURL = MakeDirListURL(base, job);
    const std::string versionText = job.versionDirectory.GetSystemPath();
    const FileLocation compressed = GetSingleDirListPath(directory, true);
    const FileLocation plain = GetSingleDirListPath(directory, false);
    const TransferBounds bounds = job.Bounds(ListingBound());
    // The compressed form is tried first, since it normally yields the plain one as well. If this
    // download fails, the gather fails; the plain file is fetched only when expansion was refused.
    DownloadOrFail(folderURL + "__sdirlistc", compressed, through, bounds,
                   "Error collecting compressed directory list file for new site version." + versionText);
    // The compressed listing is served onwards only when it is exactly the
    // plain listing checked below; one refused is written anew from it.
    const bool expanded = ExpandListing(compressed, plain, folderURL + "__sdirlistc");
    if (!expanded) {
        DownloadOrFail(folderURL + "__sdirlist", plain, through, bounds,
                       "Error collecting uncompressed directory list file for new site version." + versionText);
    }
    if (!job.IsManyVersionGather()) {
        // The listing files served onwards are the ones this gather verified:
        // the same signed listing, of the same version.
        try {
            CheckCollectedListing(job, plain);
        } catch (...) {
            // Removes the pair, so that neither file stays behind when the plain one fails its
            // check. The original exception goes on unchanged.
            DeleteRefusedFile(compressed);
            DeleteRefusedFile(plain);
            throw;
        }
    }
    // (A many-version gather's caller verifies the plain listing before it
    // copies either file into the version directory.)
    if (!expanded) WriteCompressedCopy(plain, compressed);
    if (!job.IsManyVersionGather()) return;
    const ManyVersionFileSets sets(job.contentLocation, job.siteID);
    const FileLocation manyCompressed = sets.GetManyDirListPath(job.newManyVersion, true);
    // The reply names this file's full URL, so no local address is given that would replace part
    // of it.
    DownloadOrFail(
        job.manyDirListURL, manyCompressed, std::string(), bounds,
        "Error collecting compressed multipart directory list file for new site version." + job.manyDirListURL);
    try {
        ExpandCompressedWithin(manyCompressed, sets.GetManyDirListPath(job.newManyVersion, false), ListingBound());
    } catch (const std::exception&) {
        GatherLogError("Compressed multipart directory listing refused: " + DescribeRefusal(ListingBoundText()) + " (" +
                       job.manyDirListURL + ")");
        // Unlike the single listing, this one has no plain form to fall back on, so a refusal ends
        // the gather.
        DeleteRefusedFile(manyCompressed);
        throw GatherError("Error extracting uncompressed multipart directory list file for new site version." +
                          manyCompressed.GetSystemPath());
    }
}

void PrepareForNewSiteVersion(SiteGatherJob& job, MirrorDirectoryLockToken& token) {
    // Stays empty for a site the state does not know, and is passed on like that.
    std::string committed;
    try {
        committed = job.gatherState.GetCurrentLocation(job.siteID);
    } catch (const ExceptionPL&) {
        // A site not yet in the state (logged there) has no version to start from.
    }
    try {
        // A distributed-server site passes no many-version sum, whatever the job holds.
        PrepareSiteVersionDirectory(job.versionDirectory, job.contentLocation, job.siteID, job.newVersion,
                                    IsHASiteURL(job.siteURL) ? nullptr : &job.newManyVersion, token, committed);
    } catch (const GatherFinishedEarly&) {
        // These two types pass unchanged so that callers can tell an early finish or files in use
        // from a real failure; anything else becomes a GatherError naming the directory.
        throw;
    } catch (const GatherFilesInUse&) {
        throw;
    } catch (...) {
        throw GatherError("Error preparing for new site version." + job.versionDirectory.GetSystemPath());
    }
}

// Prunes one of two stores, never both: the site's archives when there is no many-version sum or
// the site is a distributed-server copy, otherwise the many-version listings. The same number of
// versions to keep applies to either.
void PruneArchives(SiteGatherJob& job) {
    const std::uint32_t keep = GetNumVersionsToServe();
    if (job.newManyVersion.IsZero() || IsHASiteURL(job.siteURL)) {
        PruneSiteArchives(job.contentLocation, job.siteID, job.newVersion, keep);
    } else {
        PruneManyDirLists(job.contentLocation, job.siteID, keep);
    }
}
