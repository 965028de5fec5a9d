#pragma once
// One run of a scheduled activity: the report rendered as its creator would
// see it (the ordinary page code writing into files), kept as the activity's
// last-run file, and, unless the activity delivers only on change and nothing
// changed, rendered again into the run's output file (and the mail body) and
// delivered (ActivityOutputs.h).

#include "Sharewell/Files/FileLocation.h"

class ClientWriter;
class ScheduledActivity;
class URLParameters;
class WebReportsArchiveFileLocation;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// The whole run; nothing for an expired or disabled activity, or one whose
// start lies ahead; ActivityReportNotOpen, before anything is rendered, for
// a stored report that is not open to the user (ActivityReports.h).
// Failures (files, the page, the outputs) leave it; the report cut at the
// size limit is no failure.
void RunScheduledActivity(WebReportsDataContext& context, const WebReportsUser& user,
                          const ScheduledActivity& activity);

// The parameters of the page that shows the activity's report; for a stored
// report the user may not open, or one that is gone, the saved-report page
// of its identifier ("page=Report"), which finds none.
void SetActivityReportParameters(WebReportsDataContext& context, const WebReportsUser& user,
                                 const ScheduledActivity& activity, URLParameters& parameters);

// The first pass: the report without the mail texts and the creation line,
// so that two runs over the same data give the same file.
void RenderActivityToFile(WebReportsDataContext& context, const URLParameters& parameters, const WebReportsUser& user,
                          const FileLocation& file, const ScheduledActivity& activity, bool& sizeLimitReached);
// The second pass: the output file and the mail body (the whole HTML report
// too when the mail includes it, but for a page of markup someone wrote, a
// custom report's, which goes with the mail as its attachment).
void RenderActivityOutputs(const ScheduledActivity& activity, WebReportsDataContext& context,
                           const URLParameters& parameters, const WebReportsUser& user,
                           const WebReportsArchiveFileLocation& output, const FileLocation& mailBody,
                           bool& sizeLimitReached);
// What one pass of an activity's report is made of: the activity, the data
// context, the page's parameters and user, and the archive file it goes to.
struct ActivityReportInputs {
    const ScheduledActivity& activity;
    WebReportsDataContext& context;
    const URLParameters& parameters;
    const WebReportsUser& user;
    const WebReportsArchiveFileLocation& output;
};
// One pass; the mail texts go to the direct writer, the page to the sink.
void WriteActivityReport(const ActivityReportInputs& inputs, ClientWriter& directWriter, ClientWriter& pageSink,
                         bool firstPass, bool& sizeLimitReached);
// The sentences that say when the activity runs (nothing for an activity
// without a relevance condition, interval or refresh trigger).
void WriteActivityTriggerDescription(WebReportsHTML& writer, const ScheduledActivity& activity);

// The size limit of every file of a run: ScheduleActivityFileSize megabytes.
std::uint32_t ActivityFileSizeLimit();
