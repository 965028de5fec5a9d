#pragma once
// Discarded buffer files kept for inspection: a copy goes into the bad
// documents directory, which is then pruned to the files of the newest
// "keep" last-write times (files sharing one time count once), and further,
// the oldest first, until its files hold no more than "maximumBytes". A file
// larger than that alone is not copied.

#include <cstdint>
#include <functional>
#include <string>

#include "Sharewell/Files/FileLocation.h"

struct BadDocumentSettings {
    // The directory; empty keeps nothing. Read at each use.
    std::function<std::string()> directory;
    // How many distinct last-write times to keep. Read at each test.
    std::function<std::uint32_t()> keep;
    // The bytes the directory's files may hold together (0 or none: no
    // bound but their number). Read at each use.
    std::function<std::uint64_t()> maximumBytes;
};

// Copies the file into the directory (replacing a file of that name) and
// prunes it. Never raises.
void KeepBadDocument(const FileLocation& location, const BadDocumentSettings& settings) noexcept;
