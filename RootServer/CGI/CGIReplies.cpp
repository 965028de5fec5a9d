/*
 * Hands the reply to the shared writer with the content type fixed to HTML.
 */
#include "RootServer/CGI/CGIReplies.h"

bool WriteHtmlResponseWithHeaders(ClientWriter& writer, ConstData html, const char* extraHeaders, int status,
                                  bool omitStatusLine) {
    return WriteCGIResponse(writer, html, extraHeaders, status, omitStatusLine, kHTMLContentType);
}
