#pragma once
// Files as base64 text, the way actions and propagation packages embed them
// (Sharewell/OpenSSL/Base64LineEncoding.h): read a line at a time.

#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/OpenSSL/Base64LineEncoding.h"

class FileLocation;

// The same, each piece sent to the receiver (Begin and End not called).
void SendFileAsBase64Lines(DataReceiver& receiver, const FileLocation& file);
