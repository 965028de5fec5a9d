/*
 * Turns a caught failure into a sentence for people and writes the pages that show such sentences.
 * The two text functions, one for page requests and one for background work, ask SharedFailureText
 * first and go on to their own handlers when it returns an empty text. They sort a failure by
 * throwing it again and letting the catch clauses pick its class, so the order of the clauses is
 * part of the logic. The page writers take plain text and escape it themselves, so callers must
 * not pass markup.
 */
#include "WebReports/Web/Frame/ErrorPages.h"

#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Property/RetrievedProperty.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// The text of a failure the two tables share by class (the retrieved
// property and the file errors), or "" for another failure. `background`
// picks the background table's texts.
std::string SharedFailureText(std::exception_ptr failure, bool background) {
    // C++ takes the first clause that fits, so a class has to stand before the classes it derives
    // from; the general FileIOError therefore comes after the more specific file errors. The
    // failure must not be null, as std::rethrow_exception requires one.
    try {
        std::rethrow_exception(failure);
    } catch (const NoSuchRetrievedPropertyID&) {
        return LocalizeText(background ? "Background thread could not find a retrieved property needed."
                                       : "Web Reports could not find a retrieved property needed.");
    } catch (const FileNotFoundError&) {
        return LocalizeText(background ? "Background thread could not find a file." : "File not found.");
    } catch (const DirectoryNotFoundError&) {
        return LocalizeText(background ? "Background thread could not find a directory."
                                       : "Directory for file not found.");
    } catch (const DiskFullError&) {
        return LocalizeText(background ? "Background thread ran out of disk space." : "Disk is full.");
    } catch (const FileLockError&) {
        return LocalizeText(background ? "Background thread needs a file locked by another process."
                                       : "File is locked by another process.");
    } catch (const FilePermissionError&) {
        return LocalizeText(background ? "Background thread permission denied on file." : "Permission denied on file.");
    } catch (const FileIOError& error) {
        // Only the background text carries the error code; the page's text leaves it out.
        return background ? LocalizeTextWithNumber("Background thread general file I/O error: {x}", error.GetCode())
                          : LocalizeText("General file I/O error.");
    } catch (...) {
        // The empty text is the sign for "not one of these" and sends the caller on to its own
        // clauses, so no clause above may return an empty one.
        return std::string();
    }
}

}  // namespace

// For example, a DiskFullError is answered by the shared table with "Disk is full.", while a
// std::bad_alloc passes through it and gets its text from the clauses here.
std::string ExceptionToPageText(std::exception_ptr failure) {
    const std::string shared = SharedFailureText(failure, false);
    if (!shared.empty()) return shared;
    try {
        std::rethrow_exception(failure);
    } catch (const ODBCException& error) {
        return LocalizeTextWithArgument(
            "Web Reports database error: {x}.  Refresh the page to try reconnecting.  If the problem persists, "
            "contact a database admin or Vantrel technical support.",
            error.GetMessage());
    } catch (const ExceptionPL& error) {
        return LocalizeTextWithArgument("Web Reports encountered the following error: {x}", error.GetMessage());
    } catch (const std::bad_alloc&) {
        // Has to stay before std::exception, its base class, which would otherwise take it and
        // show what() instead.
        return LocalizeText("Web Reports ran out of memory!  Contact Vantrel for assistance.");
    } catch (const std::exception& error) {
        return LocalizeTextWithArgument("Web Reports encountered the following error: {x}", error.what());
    } catch (...) {
        return LocalizeText(
            "Unknown exception.  Try refreshing the page or restarting the Web Reports service "
            "(VNTWebReportsServer). If the problem persists, contact Vantrel technical support.");
    }
}

// Works like ExceptionToPageText with its own wording: a DiskFullError gives "Background thread
// ran out of disk space." here. There is no clause for database errors, so an ODBCException gets
// the text of the first clause below that fits its class.
std::string ExceptionToBackgroundText(std::exception_ptr failure) {
    const std::string shared = SharedFailureText(failure, true);
    if (!shared.empty()) return shared;
    try {
        std::rethrow_exception(failure);
    } catch (const ExceptionPL& error) {
        return LocalizeTextWithArgument("Background thread threw exception: {x}", error.GetMessage());
    } catch (const ExceptionCannotBeCopied&) {
        return LocalizeText("Background thread threw an exception that could not be copied.");
    } catch (const std::bad_alloc&) {
        return LocalizeText("Background thread ran out of memory!");
    } catch (const std::exception&) {
        // A failure that only names its class is said in words (the error
        // list is read by people); the class goes to the debug log.
        std::string kind;
        // The call is given no exception, only the string for the kind, so it belongs inside this
        // handler, where the failure is the current exception.
        const std::string words = DescribeFailureInWords(kind);
        if (!kind.empty()) LogDebugLine("A background failure of the kind " + kind);
        return LocalizeTextWithArgument("Background thread threw STL exception: {x}", words);
    } catch (...) {
        return LocalizeText("Background thread threw unknown exception.");
    }
}

// The response head goes out first, so a caller that wants another status sets it before the call,
// as CheckFormToken does with 403. The page is complete on return, and the caller should write
// nothing more.
void WriteErrorPage(WebReportsHTML& writer, WebReportsDataContext* dataContext, const WebReportsUser* user,
                    const CookieJar* cookies, const URLParameters* parameters, std::string_view title,
                    std::string_view message) {
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    WritePageBodyStart(PageStart{writer, dataContext, 0, user, cookies, parameters, scripts, "", std::string(title), 0,
                                 -1, kActionNoBox, false});
    writer.WriteErrorBox(writer.Escaped(message));
    writer.EndReportPage();
}

// Needs nothing but the writer, so it can answer where there is no data context, user or parameter
// set to build the full page frame from.
void WriteErrorOnlyPage(WebReportsHTML& writer, std::string_view text) {
    writer.WriteHTMLResponseHead();
    WriteErrorPageStart(writer);
    writer.WriteErrorBox(writer.Escaped(text));
    for (int i = 0; i < 9; ++i) writer.WriteLineBreak();
    writer.EndReportPage();
}
