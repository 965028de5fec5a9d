#pragma once
// The failures of results posting and forwarding: member-less marker types,
// thrown by value and caught by class.

#include "Sharewell/Base/Exceptions.h"

// The buffer directory is not configured (it could not be created).
VNT_DECLARE_EXCEPTION(ConfigurationUnavailableException, DebuggableException);
// The posted body could not be read to its announced length.
VNT_DECLARE_EXCEPTION(ClientReadError, DebuggableException);
// A report file could not be written.
VNT_DECLARE_EXCEPTION(FileWriteError, DebuggableException);
// A report file could not be created.
VNT_DECLARE_EXCEPTION(FileCreateError, DebuggableException);
// A byte range too short for the value read from it.
VNT_DECLARE_EXCEPTION(ConstDataTooSmall, DebuggableException);
// The PostResults plug-in runs without a usable configuration.
VNT_DECLARE_EXCEPTION(PostResultsConfigurationError, DebuggableException);
// A post gave its writer up to another address's post before its body was
// read (WriterShares.h): it is answered as for an overloaded directory.
VNT_DECLARE_EXCEPTION(PostGivenUpError, DebuggableException);
// A posted archive holds a report longer than a post may be: refused as the
// plain post too long is.
VNT_DECLARE_EXCEPTION(ReportInArchiveTooLongError, DebuggableException);
// A posted archive's content is nested deeper than the filling service
// reads (MaxMessageDepth).
VNT_DECLARE_EXCEPTION(ArchiveNestedTooDeepError, DebuggableException);
// The parent relay did not take a forwarded bundle.
VNT_DECLARE_EXCEPTION(PostToParentError, DebuggableException);
