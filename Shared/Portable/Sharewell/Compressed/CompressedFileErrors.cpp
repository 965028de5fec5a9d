#include "Sharewell/Compressed/CompressedFileErrors.h"

#include "Sharewell/Base/CaughtException.h"

namespace {

// Handlers catch these by class, also after a hop between threads.
const ExceptionCatcherRegistration<FileStartingBytesNotRecognized> registerNotRecognized;
const ExceptionCatcherRegistration<UnexpectedEndOfCompressedFile> registerUnexpectedEnd;
const ExceptionCatcherRegistration<UntrustedByteLimitExceeded> registerLimitExceeded;

}  // namespace

UntrustedByteLimitExceeded::UntrustedByteLimitExceeded()
    : ExceptionPL("A compressed file has exceeded the length limit set for its reader.") {}
