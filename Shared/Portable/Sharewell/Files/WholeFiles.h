#pragma once
// Whole-file reads and writes. Failures raise the FileIOError family.

#include <sys/types.h>

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/Files/FileLocation.h"

std::string ReadFileToString(const FileLocation& location);

// Creates or truncates the file and writes the bytes.
void WriteBytesToFile(ConstData bytes, const FileLocation& location);

// Opens the file, calls Begin, hands each chunk read to Receive, then End.
void SendFileToReceiver(const FileLocation& location, DataReceiver& receiver);

// True when both files are missing, or both exist with equal sizes and equal
// bytes; false when only one exists, when they differ, or on any error.
bool FilesIdentical(const FileLocation& first, const FileLocation& second);
