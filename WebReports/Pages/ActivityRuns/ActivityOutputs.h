#pragma once
// What a run does with its rendered report: the PDF conversion, pruning the
// activity's archive folder, the e-mail with its links to the archived and
// the current report, and the hand-over to the activity's own program; and
// the notice that an activity was disabled.

#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"

class ScheduledActivity;
class URLParameters;
class WebReportsArchiveFileLocation;
class WebReportsDataContext;
class WebReportsUser;

// In this order: PDF ("Format" exactly "PDF" with PDFEnable: the output file
// becomes the PDF), archive pruning (archive output), the mail (e-mail
// output), the custom program (custom output; its non-zero exit is only
// logged). The mail's and the conversion's failures leave. With
// `authoredMarkup` (the report's page is markup its creator wrote, a custom
// report: IsAuthoredMarkupPage), an HTML output included in the mail is its
// attachment, the mail body holding only the activity's text and links.
void DeliverActivityOutputs(const WebReportsUser& user, const FileLocation& mailBody, WebReportsDataContext& context,
                            const ScheduledActivity& activity, const FileLocation& outputFile, bool authoredMarkup);

// The mail's links: to the archived report (value 4 of "EmailOptions" with
// archive output; through a saved-report code that shows it for the
// creator) and to the current report (value 2), as HTML paragraphs.
std::string MakeActivityEmailLinks(WebReportsDataContext& context, const URLParameters& runParameters,
                                   const ScheduledActivity& activity, const WebReportsArchiveFileLocation& output);

// The program of the "CustomExe" option inside the configured ExePath
// folder; ExceptionPL when no folder is configured, FilePermissionError when
// the name would lead out of it.
FileLocation ResolveCustomProgram(const ScheduledActivity& activity);

// Mails the notice that the activity is being disabled, when the store holds
// it, it is enabled, it has e-mail output and `send` is set.
void SendActivityDisabledNotice(WebReportsDataContext& context, std::int32_t number, bool send);
