#pragma once
// How large each file a gather takes from upstream may be, from what the
// signed listing says of the version, so that an upstream can never make a
// gather write more than the version needs:
//
//   the signed listing, "__sdirlist", "__sdirlistc", the many-directory
//   lists                   Download_ListingLimitMB
//   the full site           the size the listing signs (FullSiteURLSize)
//                           when it comes from the publisher; ContentBound
//                           when it comes from a server of this suite (a
//                           parent relay, another root server), which
//                           serves the one it wrote from the verified files
//   a diff site             the same: its publisher drops a diff site larger
//                           than the full site
//   a non-client file       its listed size
//   an all-diffs bundle     ContentBound for each diff site it may hold
//
// The uncompressed bytes of what a gather expands or unpacks (a compressed
// listing, a diff site, a full site) are bounded the same way.

#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"

class STDFileList;

// Room for the listed files' bytes, the records a bundle of them carries
// and the compression's overhead, twice over: the most a full site, a diff
// site or a bundle of them may take, packed or unpacked.
std::uint64_t ContentBound(const STDFileList& list);
// The size the listing signs for its full site (the publisher's); ContentBound
// when it signs none, or only the low 32 bits of a site that may be larger.
std::uint64_t FullSiteBound(const STDFileList& list);
// Download_ListingLimitMB in bytes.
std::uint64_t ListingBound();
// "_VNTGather_Download_ListingLimitMB (N MB)".
std::string ListingBoundText();

// Expands a compressed file into the target (written under a temporary name
// and renamed when whole, so a refused file leaves the target as it was),
// reading no more than limit bytes of payload: UntrustedByteLimitExceeded
// past it, and the reader's errors for a file that is damaged, cut short or
// not compressed at all.
void ExpandCompressedWithin(const FileLocation& compressed, const FileLocation& target, std::uint64_t limit);

// Why the current exception of ExpandCompressedWithin (or of reading a
// bundle) refused the file, for a log line: "it is cut short", "it expands
// to more than " + limitText, ...
std::string DescribeRefusal(const std::string& limitText);

// A compressed file with the content of the source, written under a
// temporary name and renamed over the target.
void WriteCompressedCopy(const FileLocation& source, const FileLocation& target);

// Deletes a file a gather refused; a failure is logged.
void DeleteRefusedFile(const FileLocation& file);
