#pragma once
// ReportArchiveCount: what a report file's archives hold, read once as the
// filling service will read them: the bytes every archive decompresses to,
// at every nesting level counted (as the root server counts them when it
// splits a bundle and the filling service when it reads one), how deep its
// content is nested (0 for a plain report, 1 for the reports of an agent's
// archive, one more for each archive around them: the depth the filling
// service compares with its MaxMessageDepth), and whether a report in it is
// longer than a post may be. Every checksum is checked on the way.
//
// The reading stops as soon as it knows enough: past the bytes it is
// bounded by, at content deeper than its bound, at a report longer than its
// bound (its record's length tells, before any of it is read). The relay
// reads each file it forwards so to choose its bundles, and the root server
// each archive posted to it, so to refuse at the post what its filling
// service would drop.

#include <cstdint>

#include "Sharewell/Files/FileLocation.h"

struct ReportArchiveBounds {
    // Decompressed bytes, all levels together, past which the reading stops.
    std::uint64_t bytes = 0;
    // The deepest content read on: deeper content stops the reading.
    std::uint32_t depth = 0;
    // The longest report a record may hold (0: any).
    std::uint64_t longestReport = 0;
};

struct ReportArchiveCount {
    enum class End {
        kPlain,       // no archive: a report as it was posted
        kWhole,       // every archive read through, sound
        kPastBytes,   // stopped past the bytes bound
        kPastDepth,   // content nested deeper than the depth bound
        kLongReport,  // a report longer than its bound
        kDamaged,     // an archive's framing, stream or checksum is wrong
    };
    End end = End::kPlain;
    // What the archives decompressed to, as far as they were read.
    std::uint64_t bytes = 0;
    // The deepest content met, as far as the archives were read.
    std::uint32_t depth = 0;

    bool IsWhole() const { return end == End::kPlain || end == End::kWhole; }
};

// The most bytes honest content of `size` bytes inflates to, all levels
// together (ReportInflation.h), saturated: the bound of a reading that
// leaves a bomb to its sender's turns.
std::uint64_t MostHonestInflationOf(std::uint64_t size);

// Reads the file as above. File errors when it cannot be read (a damaged
// archive is no such error: it ends the count as kDamaged).
ReportArchiveCount CountReportArchives(const FileLocation& file, const ReportArchiveBounds& bounds);
