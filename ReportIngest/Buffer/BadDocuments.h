#pragma once
// Discarded buffer files kept for inspection: a copy goes into the bad
// documents directory, naming the sender its file named
// (Sharewell/ReportSender/ReportSender.h), and the directory is then pruned
// to at most "keep" files and "maximumBytes" together, every file counted,
// each sender keeping its share: while a bound is passed, the sender that
// holds the most of it (files for the count, bytes for the bytes; files
// naming no sender count as one sender) gives up its oldest file, by
// last-write time. So an address whose junk is set aside as fast as it
// posts pushes out its own documents, never another sender's below its
// share. A file larger than the bytes alone is not copied.

#include <cstdint>
#include <functional>
#include <string>

#include "Sharewell/Files/FileLocation.h"

struct BadDocumentSettings {
    // The directory; empty keeps nothing. Read at each use.
    std::function<std::string()> directory;
    // How many files to keep. Read at each test.
    std::function<std::uint32_t()> keep;
    // The bytes the directory's files may hold together (0 or none: no
    // bound but their number). Read at each use.
    std::function<std::uint64_t()> maximumBytes;
};

// Copies the file into the directory (replacing a file of that name) and
// prunes it. Never raises.
void KeepBadDocument(const FileLocation& location, const BadDocumentSettings& settings) noexcept;
