#pragma once
// The small toolkit through which the root server's plug-ins see a request
// the CGI way: query parameters, a request body read like standard input,
// and short text replies with extra header lines.

#include "RootServer/CGI/CGINumbers.h"
#include "RootServer/CGI/CGIQuery.h"
#include "RootServer/CGI/CGIReplies.h"
#include "RootServer/CGI/CGIRequestBody.h"
