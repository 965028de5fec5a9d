#pragma once
// Saving a request body into a file.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// The request body could not be read to its announced length.
class CGIUtilityStdinUnavailableException : public ExceptionPL {
public:
    CGIUtilityStdinUnavailableException();
};

// Creates (or empties) the file and copies the next `length` body bytes of the
// client into it, reading at most 4098 bytes at a time. A read that fails, or
// that gives no bytes before the length is reached (the body ended early),
// raises CGIUtilityStdinUnavailableException; the file keeps what was written.
// The file errors pass through.
void SaveRequestBodyToFile(ClientWriter& client, const FileLocation& location, std::uint32_t length);
