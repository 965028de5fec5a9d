/*
 * Takes the finished report file of an activity run through its outputs: conversion to PDF,
 * pruning of old archived runs, mail, and a custom program. DeliverActivityOutputs drives these
 * steps in that order, and the later ones use the file as the conversion left it.
 * MakeActivityEmailLinks builds the links for a mail's text from the same option bits that decide
 * on attachments. SendActivityDisabledNotice stands apart from a run and depends on the state in
 * the store, so it must be called before the activity is marked as disabled. Both kinds of mail
 * leave through SendActivityMail, whose failures reach the caller.
 */
#include "WebReports/Pages/ActivityRuns/ActivityOutputsInternal.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "WebReports/Base/BackgroundProcesses/BackgroundProcess.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/ScheduledActivities/WebReportsArchiveFileLocation.h"
#include "WebReports/PDFMaker/PDFConversion.h"
#include "WebReports/Pages/ActivityRuns/ActivityMail.h"
#include "WebReports/Pages/ActivityRuns/ActivityPlaceholders.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/ReportFiles/ReportFileRoutines.h"

namespace {

// Returns only the opening tag. The callers pass "</a>" as the second argument of the translated
// sentence, so a translation can place the link where its grammar needs it.
std::string LinkStart(const std::string& queryText) {
    return "<a href=\"" + WebReportsConfiguration::Instance().GetWebReportsURL() + "?" + queryText + "\">";
}

// The plain files directly in the folder, in bytes (a file whose size cannot
// be read counts 0).
std::uint64_t FolderFileBytes(const FileLocation& folder) {
    std::uint64_t total = 0;
    for (const std::string& name : ListFolderNames(false, folder)) {
        const FileLocation file = FileLocation::FileLocationJoin(folder, name.c_str());
        try {
            total += FileItem::FileItemAt(file).GetSize();
        } catch (const FileIOError&) {
            LogIgnoredFailure("Could not read the size of the archived file " + file.str());
        }
    }
    return total;
}

// The program gets a temporary copy, so whatever it does to its input leaves the archived or
// mailed file as it was. The copy has to live until RunProcess returns. An exit code other than
// zero is only logged; other failures, such as a missing ExePath, leave the run.
void RunCustomProgram(const WebReportsUser& user, WebReportsDataContext& context, const ScheduledActivity& activity,
                      const FileLocation& outputFile) {
    const TemporaryFile copy;
    CopyFileReplacing(outputFile, copy.GetLocation());
    // The values become part of a command line, hence QuoteSafe; the mail's sender and subject are
    // expanded without it.
    const std::string arguments =
        ExpandActivityPlaceholders(activity.GetCustomArgs(), context, user, activity,
                                   copy.GetLocation().GetSystemPath(), PlaceholderValues::QuoteSafe);
    try {
        RunProcess(ResolveCustomProgram(activity), arguments, ConfiguredProcessOptions());
    } catch (const NonZeroExitCode& failure) {
        LogDebugLine(std::string("Error: ") + failure.GetMessage());
    }
}

}  // namespace

// Throws when no folder is configured, because the activity's program name is meant to be resolved
// against that folder and nothing else.
FileLocation ResolveCustomProgram(const ScheduledActivity& activity) {
    const FileLocation folder = WebReportsConfiguration::Instance().GetExePath();
    if (folder.IsEmpty())
        throw ExceptionPL(LocalizeText("No folder of customized executables is configured (ExePath)."));
    return ResolveInsideFolder(folder, activity.GetCustomExe().c_str());
}

// Deletes old run folders by age, total size or number, as the activity's limit type says; an
// unknown type deletes nothing. It walks from the newest run to the oldest, so the size and number
// limits are used up by the newest runs first.
void LimitActivityArchive(const ScheduledActivity& activity) {
    if (!activity.GetLimitArchiveOn()) return;
    try {
        const FileLocation root = WebReportsConfiguration::Instance().GetArchivePath();
        const FileLocation folder = activity.GetArchiveFolderLocation(root);
        // The loop below deletes whole folder trees, so an archive folder that does not lie inside
        // the root is left alone.
        if (!LiesInsideFolder(root, folder)) return;
        std::vector<std::string> runs = ListFolderNames(true, folder);
        // Run folders are named by their seconds: in name order the newest is last.
        std::sort(runs.begin(), runs.end());
        const std::string kind = activity.GetLimitArchiveType();
        // The limit is in units of 1048576 bytes: 5 gives 5242880. A negative setting is raised to
        // 0 first, as it would otherwise turn into a huge unsigned number.
        const std::uint64_t spaceLimit = static_cast<std::uint64_t>(std::max(0, activity.GetLimitArchiveSpace())) << 20;
        const std::int64_t now = CurrentTimeInSeconds();
        std::uint64_t keptSize = 0;
        std::int32_t keptCount = 0;
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const FileLocation path = FileLocation::FileLocationJoin(folder, run->c_str());
            bool remove = false;
            // The limit is in seconds and a run of exactly that age stays: with 86400, a run
            // written 86400 seconds ago is kept and one of 86401 is deleted. A run whose time
            // cannot be read is kept.
            if (kind == "time") {
                try {
                    const std::int64_t written =
                        FileItem::FileItemAt(path).GetLastWriteTime().GetMicroseconds() / 1000000;
                    remove = now - written > activity.GetLimitArchiveTime();
                } catch (const FileIOError&) {
                    LogIgnoredFailure("Could not read the time of the archived run " + path.str());
                }
            } else if (kind == "space") {
                // A run that does not fit is not added to the kept size, so a smaller, older one
                // may still stay. With a limit of 1048576 bytes and runs of 600000, 500000 and
                // 300000, newest first, the second would make 1100000 and goes, while the third
                // makes 900000 and stays.
                const std::uint64_t total = FolderFileBytes(path);
                if (keptSize + total < spaceLimit)
                    keptSize += total;
                else
                    remove = true;
            } else if (kind == "count") {
                // With a limit of 2 and three runs, the two newest are counted and kept and the
                // oldest is deleted.
                if (keptCount >= activity.GetLimitArchiveCount())
                    remove = true;
                else
                    ++keptCount;
            }
            if (remove) DeleteDirectoryTreeQuietly(path.GetSystemPath());
        }
    } catch (...) {
        // Pruning never fails a run.
    }
}

// Returns an empty text when neither link is chosen. In the e-mail options, 4 stands for the
// archived report and 2 for the current one, so 6 gives both links, the archived one first.
std::string MakeActivityEmailLinks(WebReportsDataContext& context, const URLParameters& runParameters,
                                   const ScheduledActivity& activity, const WebReportsArchiveFileLocation& output) {
    std::string links;
    const std::int32_t options = activity.GetEmailOptions();
    // The archived link also needs archive output, since without it no archived file would be
    // there to open.
    if ((options & 4) != 0 && activity.HasArchiveOutput()) {
        URLParameters archived;
        archived.AddValue("page", "ArchiveFile");
        archived.AddValue("ArchiveSubDir", activity.GetArchiveFolder() + "\\" + output.GetDirectoryName());
        archived.AddValue("ArchiveFile", output.GetFileName());
        archived.AddValue("Username", activity.GetUsername());
        // Called once all four values are set and before the query text is taken from them.
        MakeSavedReportCode(archived, context);
        links +=
            LocalizeTextWithTwoArguments("<p>Go to the {href}archived report{endtag} at the time of this email.</p>",
                                         LinkStart(archived.ToQueryString()), "</a>");
    }
    if ((options & 2) != 0) {
        links += LocalizeTextWithTwoArguments("<p>Go to the {href}current report{endtag} using the latest data.</p>",
                                              LinkStart(BuildURLQuery(runParameters, context)), "</a>");
    }
    return links;
}

// The order matters: conversion comes first, so that mail and program get the final file. A
// failure to mail leaves this function, and the custom program is then not started.
void DeliverActivityOutputs(const WebReportsUser& user, const FileLocation& mailBody, WebReportsDataContext& context,
                            const ScheduledActivity& activity, const FileLocation& outputFile, bool authoredMarkup) {
    const std::string format = activity.GetFormat();
    // Source and target are the same file, so the PDF replaces the report under its name.
    if (format == "PDF" && WebReportsConfiguration::Instance().GetPDFEnable())
        WebReports::Create(outputFile, outputFile, activity.GetPDFHeader(), activity.GetPDFFooter());
    if (activity.HasArchiveOutput()) LimitActivityArchive(activity);
    if (activity.HasEmailOutput()) {
        const std::string path = outputFile.GetSystemPath();
        ActivityMail mail;
        mail.sender = activity.GetEmailFrom();
        if (!mail.sender.empty()) mail.sender = ExpandActivityPlaceholders(mail.sender, context, user, activity, path);
        mail.subject = activity.GetEmailSubject();
        if (!mail.subject.empty())
            mail.subject = ExpandActivityPlaceholders(mail.subject, context, user, activity, path);
        mail.recipients = activity.GetEmailAddress();
        mail.body = mailBody;
        // Bit 1 asks for an attachment. CSV and PDF are attached whatever the page, HTML only when
        // its markup was written by someone; at most one of the three paths is set.
        const bool attach = (activity.GetEmailOptions() & 1) != 0;
        if (attach && format == "CSV") mail.csvAttachment = outputFile;
        if (attach && format == "PDF") mail.pdfAttachment = outputFile;
        if (attach && format == "HTML" && authoredMarkup) mail.htmlAttachment = outputFile;
        SendActivityMail(context, mail);
    }
    if (activity.HasCustomOutput()) RunCustomProgram(user, context, activity, outputFile);
}

// Sends nothing when the activity is gone, is already disabled or has no e-mail output, or when
// "send" is false, as it is on enabling. The caller can therefore pass each ticked number without
// sorting them first.
void SendActivityDisabledNotice(WebReportsDataContext& context, std::int32_t number, bool send) {
    ScheduledActivityStore& store = context.GetReportingDatabase().GetScheduledActivityStore();
    if (!store.HasActivity(number)) return;
    const ScheduledActivity activity = store.GetActivity(number);
    if (activity.IsDisabled() || !activity.HasEmailOutput() || !send) return;
    const std::string id = std::to_string(number);
    std::string body;
    switch (activity.GetType()) {
        case ScheduledActivity::kAlert: body = "Alert " + id + " has been disabled."; break;
        case ScheduledActivity::kStoredReport: {
            const std::string& parameters = activity.GetTypeParameters();
            // The user is the text before the first slash and the report the text between the
            // first two. "user1/Patches/12" has slashes at 5 and 13, which gives user "user1" and
            // the 7 characters "Patches". With fewer than two slashes this sentence is left out
            // and only the closing one is sent.
            const std::size_t first = parameters.find('/');
            const std::size_t second = first == std::string::npos ? first : parameters.find('/', first + 1);
            if (second != std::string::npos)
                body = "Scheduled activity " + id + " has been disabled.  It runs the report '" +
                       parameters.substr(first + 1, second - first - 1) + "' created by user '" +
                       parameters.substr(0, first) + "'.";
            break;
        }
        case ScheduledActivity::kAction: {
            std::string database;
            std::uint32_t action = 0;
            try {
                ParseObjectIdentifier(activity.GetTypeParameters(), database, action);
            } catch (const DebuggableException&) {
                // A malformed identifier: the mail names Action 0.
            }
            body = "Scheduled activity " + id + " has been disabled.  It reported on Action " + std::to_string(action) +
                   ".";
            break;
        }
        default: break;
    }
    body += "  This email has been automatically generated by the Web Reports service.";
    // The mail holds only the path of its body, so this file must live until SendActivityMail
    // returns.
    const TemporaryFile bodyFile;
    WriteBytesToFile(ConstData(body), bodyFile.GetLocation());
    const TemporaryFile noCSV;
    const TemporaryFile noPDF;
    ActivityMail mail;
    mail.sender = "WebReportsSystem";
    mail.subject = "Web Reports Scheduled Activity " + id + " disabled";
    mail.recipients = activity.GetEmailAddress();
    mail.body = bodyFile.GetLocation();
    mail.csvAttachment = noCSV.GetLocation();
    mail.pdfAttachment = noPDF.GetLocation();
    SendActivityMail(context, mail);
}
