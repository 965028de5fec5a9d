/*
 * Claims a folder for each scheduled run and puts the finished report into it. A permanent
 * location makes its run folder while it is constructed, the run then fills the scratch file, and
 * Save brings that file into the folder. The folder functions build on each other, run folder on
 * activity folder on root, and create what they name, so merely asking for a path changes the
 * disk.
 */
#include "WebReports/Data/ScheduledActivities/WebReportsArchiveFileLocation.h"

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/SystemError/Win32Codes.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"

const char* ArchiveFileNameForFormat(const std::string& format) {
    if (format == "CSV") return "archive.csv";
    if (format == "HTML") return "archive.html";
    if (format == "PDF") return "archive.pdf";
    return "archive.dat";
}

WebReportsArchiveFileLocation::WebReportsArchiveFileLocation() : kind_(TEMPORARY) {}

WebReportsArchiveFileLocation::WebReportsArchiveFileLocation(const ScheduledActivity& activity, Kind kind)
    : kind_(kind) {
    // A temporary location stops here, before the configuration is read or a folder is made; path_
    // and root_ stay as default-constructed.
    if (kind_ != PERMANENT) return;
    // Kept so that Save checks against the root this path was built from, even if the configured
    // one changes during the run.
    root_ = GetArchiveRoot();
    path_ = ResolveRelativeLocation(MakeArchiveRunFolder(activity), ArchiveFileNameForFormat(activity.GetFormat()));
}

std::string WebReportsArchiveFileLocation::GetDirectoryName() const {
    if (!REQUIREMENT(kind_ == PERMANENT)) return std::string();
    return path_.GetDirectory().GetLeafName();
}

std::string WebReportsArchiveFileLocation::GetFileName() const {
    if (!REQUIREMENT(kind_ == PERMANENT)) return std::string();
    return path_.GetLeafName();
}

void WebReportsArchiveFileLocation::Save() {
    if (!REQUIREMENT(kind_ == PERMANENT)) return;
    const FileLocation runFolder = path_.GetDirectory();
    // Checked again because the folder may have been replaced by a link while the report was
    // rendered. It has to come before the next call, which could otherwise create a folder outside
    // the root.
    if (!LiesInsideFolder(root_, runFolder)) ThrowFileErrorForPath(5, runFolder);
    EnsureDirectoryExists(runFolder);  // made when the location was, with a name no other run has
    // Under a name the listings skip until it is whole, then renamed.
    const FileLocation partial =
        FileLocation::FileLocationJoin(runFolder, ("." + path_.GetLeafName() + ".partial").c_str());
    // The partial file lies in the same folder as the final one, so the last step is a rename
    // within one directory and readers find either no archive file or a complete one.
    CopyFileNew(scratch_.GetLocation(), partial);
    MoveFileNew(partial, path_);
}

FileLocation GetArchiveRoot() {
    const FileLocation root = WebReportsConfiguration::Instance().GetArchivePath();
    EnsureDirectoryExists(root);
    return root;
}

FileLocation GetActivityArchiveDirectory(const ScheduledActivity& activity) {
    const FileLocation root = GetArchiveRoot();
    const FileLocation folder = activity.GetArchiveFolderLocation(root);
    // The option's ".." parts are already resolved at this point; this catches a link on disk.
    // Checking before creating keeps a refused folder from leaving anything behind.
    if (!LiesInsideFolder(root, folder)) ThrowFileErrorForPath(5, folder);
    EnsureDirectoryExists(folder);
    return folder;
}

FileLocation MakeArchiveRunFolder(const ScheduledActivity& activity) {
    constexpr int kMostRunsInOneSecond = 1000;
    const FileLocation folder = GetActivityArchiveDirectory(activity);
    // Read once, so that all attempts suffix the same second even if the clock moves on meanwhile.
    const std::string seconds = std::to_string(CurrentTimeInSecondsViaZonedTime());
    for (int attempt = 1;; ++attempt) {
        const std::string name = attempt == 1 ? seconds : seconds + "-" + std::to_string(attempt);
        const FileLocation run = FileLocation::FileLocationJoin(folder, name.c_str());
        try {
            // Creating the folder is itself the test whether the name is free. Looking first and
            // creating afterwards would let two runs at once pick the same name.
            CreateNewDirectory(run);
            return run;
        } catch (const DirectoryNotFoundError& error) {
            // Only a taken name leads to another attempt: "1200000000", then "1200000000-2" and so
            // on up to "-1000". Any other error, or a taken name on the last attempt, goes to the
            // caller unchanged.
            if (error.GetCode() != WindowsPlatform::Win32Code::AlreadyExists || attempt == kMostRunsInOneSecond) throw;
        }
    }
}

FileLocation GetLastRunFileLocation(std::int32_t scheduledID) {
    const FileLocation folder = FileLocation::FileLocationJoin(GetArchiveRoot(), "LastRunReports");
    EnsureDirectoryExists(folder);
    // Only the path is made here; the file itself need not exist.
    return FileLocation::FileLocationJoin(folder, (std::to_string(scheduledID) + ".dat").c_str());
}
