#pragma once
// Where a scheduled run's report goes. Below the archive root (ArchivePath):
// the activity's folder (its "ArchiveFolder" option), in it one run folder
// per run named by the run's UTC seconds ("1200000000"), and in that the one
// archive file ("archive.html", "archive.csv", "archive.pdf" or
// "archive.dat"). The root also holds "LastRunReports", the last report of
// every activity, which is no activity folder.
//
// A location pairs a scratch file (a new temporary file, there while the
// location or a copy of it lives) with, for a permanent location, the path
// the report is saved to. Saving creates the run folder and puts the file in
// place under a temporary name first, so the archive never shows half a
// report, and never writes outside the archive root: a folder that leads out
// through a link is refused.

#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/TemporaryFiles.h"

class ScheduledActivity;

// "archive.csv", "archive.html", "archive.pdf" for "CSV", "HTML", "PDF"
// (exact bytes), "archive.dat" for any other format.
const char* ArchiveFileNameForFormat(const std::string& format);

class WebReportsArchiveFileLocation {
public:
    enum Kind { PERMANENT = 0, TEMPORARY = 1 };

    // A temporary location: nothing is ever saved.
    WebReportsArchiveFileLocation();
    // A permanent location makes a new run folder of the activity (for the
    // current second, "-2", "-3" ... after it when that name is taken:
    // MakeArchiveRunFolder) and names its archive file.
    WebReportsArchiveFileLocation(const ScheduledActivity& activity, Kind kind);

    // The scratch file the run renders into.
    FileLocation GetTemporaryLocation() const { return scratch_.GetLocation(); }
    // The run folder's name ("1200000000") and the archive file's
    // ("archive.html"); on a temporary location "" and a REQUIREMENT FAILURE
    // line on the "critical" log.
    std::string GetDirectoryName() const;
    std::string GetFileName() const;
    const FileLocation& GetPath() const { return path_; }
    Kind GetKind() const { return kind_; }

    // Copies the scratch file into the run folder (made again if it went).
    // FilePermissionError when the folder would lie outside the archive
    // root. On a temporary location: logged as above, nothing happens.
    void Save();

private:
    FileLocation path_;
    TemporaryFile scratch_;
    Kind kind_;
    FileLocation root_;
};

// The configured ArchivePath, created when missing.
FileLocation GetArchiveRoot();
// The activity's archive folder below the root, created when missing;
// FilePermissionError when it leads out of the root through a link.
FileLocation GetActivityArchiveDirectory(const ScheduledActivity& activity);
// A new run folder of the activity, created: its archive folder joined with
// the current UTC seconds, or with "-2", "-3" ... after them when a run of
// the same second has that name already, so that runs never collide.
FileLocation MakeArchiveRunFolder(const ScheduledActivity& activity);
// <root>\LastRunReports\<number>.dat, the two folders created when missing.
FileLocation GetLastRunFileLocation(std::int32_t scheduledID);
