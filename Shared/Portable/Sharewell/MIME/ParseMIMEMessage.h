#pragma once
// Reading a whole MIME message, plain or in the compressed file format.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/MIME/MessageReceiver.h"

// Splits the text into lines (CR, LF or CR LF) and reads it through a
// MessageMaker into the receiver. Data that starts with a compressed-file tag
// is decompressed first, and its end and checksum verified; a damaged
// compressed payload raises the compressed reader's errors.
void ParseMIMEMessageData(ConstData data, MessageReceiver& receiver);

// The same for a file's content from its first byte; file errors pass on.
void ParseMIMEMessageFile(FileReadingPath& file, MessageReceiver& receiver);
void ParseMIMEMessageFile(const FileLocation& location, MessageReceiver& receiver);
