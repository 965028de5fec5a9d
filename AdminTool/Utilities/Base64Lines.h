#pragma once
// Files as base64 text, the way actions and propagation packages embed them:
// a line end, one line per 48 bytes (64 characters, the last line shorter and
// never padded with "="), and a final line end.

#include <cstddef>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

class FileLocation;

// The base64 text of the bytes (standard alphabet, no "=" padding), then
// "\r" when withCR is set, then "\n".
std::string EncodeBase64Line(ConstData bytes, bool withCR);

// "\n", the file's lines, "\n". A file that cannot be opened raises an
// ExceptionPL "Error: Unable to open file '<name>' for input\n".
void AppendFileAsBase64Lines(std::string& text, const FileLocation& file);
// The same, each piece sent to the receiver (Begin and End not called).
void SendFileAsBase64Lines(DataReceiver& receiver, const FileLocation& file);
