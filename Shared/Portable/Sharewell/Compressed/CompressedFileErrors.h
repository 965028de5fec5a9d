#pragma once
// The errors of the compressed file format. The first two are format errors,
// so a caller that treats any damaged file alike catches FormatError.

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileErrors.h"

// The data does not start with either compressed-file tag. The reader raises
// it before delivering any byte, so the caller can read the data plainly.
VNT_DECLARE_EXCEPTION(FileStartingBytesNotRecognized, FormatError);

// The data ended before the compressed stream did.
VNT_DECLARE_EXCEPTION(UnexpectedEndOfCompressedFile, FormatError);

// More payload bytes were read than the reader's length limit allows.
class UntrustedByteLimitExceeded : public ExceptionPL {
public:
    UntrustedByteLimitExceeded();
};
