#pragma once
// Plain-text and HTML replies that carry extra header lines, over the
// standard reply writer (Sharewell/HTTP/Reply/ClientReply.h, which also
// holds WritePlainTextResponse and WritePlainTextResponseWithHeaders).

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"

// The standard reply with "Content-Type: text/html" and the extra header
// lines (each ended by CR LF; null for none).
bool WriteHtmlResponseWithHeaders(ClientWriter& writer, ConstData html, const char* extraHeaders, int status,
                                  bool omitStatusLine = false);
