#pragma once
// The pages that show what scheduled activities produce: "SingleScheduledActivity"
// (one activity described, with its run folders and their deletion),
// "ArchiveFile" (one archived report file sent to the browser, an HTML one
// in a sandboxed frame of the page),
// "ExistingArchiveFolders" (the folders below the archive root the user's
// own activities archive into; every folder for an administrator), and the
// archived page the PDF maker fetches with its one-time token.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

struct PageContext;
class ScheduledActivity;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

void SingleScheduledActivityPage(PageContext& page);
void ArchiveFilePage(PageContext& page);
void ExistingArchiveFoldersPage(PageContext& page);

// The file's creation (birth) time where the file system keeps one, else
// its last write; FileItemError when nothing is there.
Instant GetFileCreationTime(const FileLocation& location);
// An administrator may see every archive; any other user the run folders of
// the activities the user created that archive, but not those of an
// activity whose stored report is not (or no longer) open to the user.
bool MayViewArchiveFolder(WebReportsDataContext& context, const WebReportsUser& user, const FileLocation& runFolder);

// The names of the folders below the archive root that the user may know
// of: every one for an administrator; for any other user those that an
// activity the user created names as its archive folder (another user's
// folder names, often a report's, are no business of the user's). The
// existing-folders page and the activity form's folder choice both list
// these.
std::vector<std::string> ArchiveFolderNamesOpenTo(WebReportsDataContext& context, const WebReportsUser& user);

// The PDF maker's request: served (as for an administrator) only with the
// one-time token issued for exactly this file, the HTML as a sandboxed
// document of its own; anything else is refused.
void ServeArchiveFileForPDFMaker(WebReportsHTML& writer, URLParameters& parameters, WebReportsDataContext& context);

// Whether the user may see or change the activity: an administrator, or its
// creator.
bool MayHandleActivity(const WebReportsUser& user, const ScheduledActivity& activity);
