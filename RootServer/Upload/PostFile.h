#pragma once
// The request entry of the PostFile plug-in: one ranged upload POST.
//
// The query carries "sha1" (the file's SHA-1), "range" (start,end,total: the
// inclusive byte range of this body and the file's size) and optionally
// "wwwname" (publish the file under that name). Every reply has status 200;
// success is told by the header
//   x-vnt-upload-result: Success=<size held>,<rate>,<chunk size>
// and the body "Success: <size>,<rate>,<chunk>". Failures answer an "Error:"
// text without that header.

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Stringy.h"

class GenericFunctor;

// Answers one request; true when the reply was written.
bool HandlePostFile(ClientWriter& writer, const char* method, const Stringy& url, const GenericFunctor& log);
