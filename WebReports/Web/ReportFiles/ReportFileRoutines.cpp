/*
 * Reads files, lists and deletes folders, and makes names for graph images, on top of the
 * Sharewell file classes. Making an image name also cleans up: it lists the folder's plain files
 * and hands each one to the age check before it builds the new name. The quiet routines turn
 * failures into a result or ignore them, while reading a file lets its errors through.
 */
#include "WebReports/Web/ReportFiles/ReportFileRoutinesInternal.h"

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FolderEntries.h"
#include "Sharewell/Files/WholeFiles.h"
#include "WebReports/Base/Text/DateTimeTexts.h"

std::string ReadWholeFile(const FileLocation& path) { return ReadFileToString(path); }

int DeleteDirectoryTreeQuietly(const std::string& path) {
    try {
        DeleteDirectoryTree(FileLocation(path));
        return 0;
    } catch (...) {
        // A folder that does not exist ends here too, so deleting the same tree twice gives 0 and
        // then -1.
        return -1;
    }
}

int CollectEntryName(void* names, const char* name) {
    static_cast<std::vector<std::string>*>(names)->push_back(name ? name : "");
    return 0;
}

std::vector<std::string> ListFolderNames(bool directories, const FileLocation& folder) {
    std::vector<std::string> names;
    // A listing that fails halfway may already have added names; they are dropped, so callers get
    // a full list or none.
    if (ListFolderEntries(directories, folder.GetText(), CollectEntryName, &names) != 0) names.clear();
    return names;
}

std::string SanitizeFileName(const std::string& name) {
    std::string safe = name;
    // Goes byte by byte; the replaced characters are ASCII, so the bytes of a multibyte UTF-8
    // character stay as they are.
    for (char& c : safe) {
        switch (c) {
            case '\\':
            case '/':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|': c = '_'; break;
            default: break;
        }
    }
    return safe;
}

void DeleteFileIfOlder(const std::string& name, const std::string& folder, const std::string& extension,
                       std::int64_t seconds) {
    if (name.empty() || folder.empty() || extension.empty()) return;
    const std::size_t dot = name.rfind('.');
    // Compares what follows the last dot, with its case: "a.b.png" matches "png", "old.PNG" does
    // not.
    if (dot == std::string::npos || name.compare(dot + 1, std::string::npos, extension) != 0) return;
    try {
        const FileLocation path(folder + "/" + name);
        FileItem item;
        if (!item.Find(path) || !item.IsRegularFile()) return;
        const std::int64_t age = CurrentReportsInstant().GetMicroseconds() - item.GetLastWriteTime().GetMicroseconds();
        // The age is in microseconds. With 1800 seconds a file aged exactly 1800000000 stays, and
        // one second more deletes it.
        if (age > seconds * 1000000) DeleteExistingFile(path);
    } catch (...) {
        // A file another purge took first, or one that cannot be looked at.
    }
}

std::string MakeGraphImageName(const std::string& folder, const std::string& prefix, std::int32_t counter) {
    for (const std::string& entry : ListFolderNames(false, FileLocation(folder)))
        DeleteFileIfOlder(entry, folder, "png", 1800);
    // The whole name is sanitized, prefix included, so a slash in the prefix cannot point into
    // another folder. The folder is not part of the result.
    return SanitizeFileName(prefix + std::to_string(CurrentTimeInSeconds()) + "-" + std::to_string(counter) + ".png");
}
