#pragma once
// The scheduled-activity pages of the web-reports server and their
// installation in the page table: the list ("ScheduledActivity"), the
// editors ("CreateScheduledActivity", "EditScheduledActivity"), one activity
// ("SingleScheduledActivity"), an archived report ("ArchiveFile" and the PDF
// maker's request for it), the archive folders ("ExistingArchiveFolders")
// and the error list ("ViewErrors"). Every page that changes something takes
// the change only from a posted form with the login's form token, and only
// an administrator or an activity's creator may change or see it.

#include <string>

struct PageContext;
class URLParameters;

void InstallActivityPages();

void ScheduledActivityPage(PageContext& page);
void CreateScheduledActivityPage(PageContext& page);
// The editor over the parameters given (the request's, or a pre-filled copy).
void ActivityEditorPage(PageContext& page, const URLParameters& parameters);
void EditScheduledActivityPage(PageContext& page);
void ViewErrorsPage(PageContext& page);

// The page that says another user's activity may not be changed or seen.
void WriteActivityRefusal(PageContext& page, const std::string& title);
