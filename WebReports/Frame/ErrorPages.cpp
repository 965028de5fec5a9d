/*
 * Turns caught exceptions into localized texts and writes pages that show an error. Both text
 * functions ask FileErrorText first and go on to their own handlers only when it returns an empty
 * string. They find the type by rethrowing the exception pointer, which must therefore not be
 * null. The page writers take finished text and escape it themselves, so callers pass it
 * unescaped.
 */
#include "WebReports/Frame/ErrorPages.h"

#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/JavaScriptIncludeList.h"
#include "WebReports/Html/WebReportsHTML.h"

namespace {

// The text of a file error, or "" for another failure.
std::string FileErrorText(std::exception_ptr failure) {
    // Handlers are tried from top to bottom, so the general FileIOError stands after the specific
    // file errors, which would otherwise risk losing their own texts.
    try {
        std::rethrow_exception(failure);
    } catch (const FileNotFoundError&) {
        return LocalizeText("File not found.");
    } catch (const DirectoryNotFoundError&) {
        return LocalizeText("Directory for file not found.");
    } catch (const DiskFullError&) {
        return LocalizeText("Disk is full.");
    } catch (const FileLockError&) {
        return LocalizeText("File is locked by another process.");
    } catch (const FilePermissionError&) {
        return LocalizeText("Permission denied on file.");
    } catch (const FileIOError&) {
        return LocalizeText("General file I/O error.");
    } catch (...) {
        // The empty string means "not a file error"; swallowing the exception here is harmless to
        // the callers, which still hold the pointer and can rethrow it.
        return std::string();
    }
}

}  // namespace

std::string ExceptionToPageText(std::exception_ptr failure) {
    const std::string fileText = FileErrorText(failure);
    if (!fileText.empty()) return fileText;
    // The same exception is thrown a second time to sort out the other types. The order matters:
    // std::bad_alloc derives from std::exception and must be caught before it to get its own
    // message.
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
        return LocalizeText("Web Reports ran out of memory!  Contact Vantrel for assistance.");
    } catch (const std::exception& error) {
        return LocalizeTextWithArgument("Web Reports encountered the following error: {x}", error.what());
    } catch (...) {
        // Reached by thrown objects that match no handler above, such as an int, which carry no
        // message to show.
        return LocalizeText(
            "Unknown exception.  Try refreshing the page or restarting the Web Reports service "
            "(VNTWebReportsServer). If the problem persists, contact Vantrel technical support.");
    }
}

// Database errors and exhausted memory get no wording of their own here: a std::bad_alloc is
// reported through what() like other standard exceptions.
std::string ExceptionToBackgroundText(std::exception_ptr failure) {
    const std::string fileText = FileErrorText(failure);
    if (!fileText.empty()) return LocalizeTextWithArgument("Background thread file error: {x}", fileText);
    try {
        std::rethrow_exception(failure);
    } catch (const ExceptionPL& error) {
        return LocalizeTextWithArgument("Background thread threw exception: {x}", error.GetMessage());
    } catch (const std::exception& error) {
        return LocalizeTextWithArgument("Background thread threw exception: {x}", error.what());
    } catch (...) {
        return LocalizeText("Background thread threw unknown exception.");
    }
}

// Shows the error inside the normal page frame, which receives the context, user, cookies and
// parameters as given. The response head has to precede the body, and EndReportPage closes what
// the page start opened.
void WriteErrorPage(WebReportsHTML& writer, WebReportsDataContext* dataContext, const WebReportsUser* user,
                    const CookieJar* cookies, const URLParameters* parameters, std::string_view title,
                    std::string_view message) {
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    WritePageBodyStart(PageStart{writer, dataContext, 0, user, cookies, parameters, scripts, "", std::string(title), 0,
                                 -1, kActionNoBox, false});
    // The message may quote request or exception text, so it is escaped to appear as text and not
    // as markup.
    writer.WriteErrorBox(writer.EscapeText(message));
    writer.EndReportPage();
}

// Needs only the writer and a text, so it can report a failure when there is no data context, user
// or request parameters to build the full frame from.
void WriteErrorOnlyPage(WebReportsHTML& writer, std::string_view text) {
    writer.WriteHTMLResponseHead();
    WriteErrorPageStart(writer);
    writer.WriteErrorBox(writer.EscapeText(text));
    for (int i = 0; i < 9; ++i) writer.WriteLineBreak();
    writer.EndReportPage();
}
