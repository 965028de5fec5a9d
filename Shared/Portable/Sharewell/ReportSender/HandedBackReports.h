#pragma once
// Report files handed back for reuse. Taking a new inode on a file system
// without a journal first walks past every inode of the block group freed in
// the last seconds, under the directory's lock; a buffer directory that is
// filled and emptied all the time frees one inode a report. So the filling
// service, instead of deleting the files of a committed pass, renames them
// within the buffer directory to "_~" and their name (a rename within one
// folder: one between folders locks the whole file system), up to a bound on
// how many lie there, and the root server writes a later post over one of
// them: opened without creating, emptied, written, flushed and renamed to its
// final name, the inode kept. The root server learns their names from the
// change notification of each rename (and from its walk at start), and gives
// their room up when its disk is full.
//
// A handed-back name begins with "_", so every reader of report files
// (which skip "_" names: files still being written) leaves it alone, an
// earlier filling service included; and it is not "_" and 16 hexadecimal
// digits, the name the root server deletes at its start as a post left
// unfinished. A post cut short while writing over one still has the
// handed-back name, never a report's.

#include <string>
#include <string_view>

inline constexpr std::string_view kHandedBackReportPrefix = "_~";

// True for a name that begins with "_~".
bool IsHandedBackReportName(std::string_view name);

// "_~" and the report file's name.
std::string HandedBackReportName(std::string_view reportName);
