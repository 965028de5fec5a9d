#pragma once
// Failures of the MIME writers.

#include "Sharewell/Base/Exceptions.h"

// A made or given multipart boundary breaks the boundary rules.
VNT_DECLARE_EXCEPTION(BadMultipartBoundary, DebuggableException);
// A part's text piece holds a raw CR or LF; line ends must come as line ends.
VNT_DECLARE_EXCEPTION(LineContainsLineBreak, DebuggableException);
// A part holds a line equal to its multipart's delimiter or closing delimiter.
VNT_DECLARE_EXCEPTION(PartContainsPartBoundary, DebuggableException);
