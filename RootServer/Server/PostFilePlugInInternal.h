#pragma once
// The parts of PostFilePlugIn that only its own file and its tests use; not for
// other production code.

#include "RootServer/Server/PostFilePlugIn.h"

// Checks the publication a request URL asks for. Empty when the request
// publishes nothing or the name is acceptable; otherwise the error reply's
// text. A published file lands at <server root>/Uploads/<sha1>/<wwwname>:
// the hash value must be a SHA-1 text (40 hexadecimal digits), the web name a
// plain file name (no control characters, not "." or "..", no separators),
// and no folder or file on the way may lead out of the upload folder or be
// anything but a plain folder or file.
std::string CheckPublishedUpload(const std::string& url, const std::string& serverRoot);
