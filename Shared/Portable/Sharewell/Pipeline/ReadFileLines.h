#pragma once
// A file's lines pushed into a LineReceiver.

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Files/FileLocation.h"

// Reads the file through a LineMaker (lines end at CR, LF or CR LF; the end
// of the file ends the last line) into the receiver. Open and read errors
// raise the FileIOError family.
void ReadFileLines(const FileLocation& location, LineReceiver& receiver);
