#pragma once
// Turning the file parts of a propagation message into files.

#include "Sharewell/Files/FileLocation.h"

struct PropagationMessage;

// Writes every file part of the message into the directory, in message
// order, each under a temporary name renamed when complete, with its
// modification time. The parts are read from the stored message, which a
// message of protocol 1.2 must hold as a compressed file
// (FileStartingBytesNotRecognized otherwise, FormatError when damaged).
// AbortTransactionException "Invalid file name in propagation message." for
// a part whose name is not a plain file name (empty, ".", "..", or holding
// a separator or a control character); the files written before stay.
void WritePackageFiles(const FileLocation& directory, const PropagationMessage& message,
                       const FileLocation& storedMessage);
