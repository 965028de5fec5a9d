#pragma once
// The mime command of the file inspector: reads a MIME message, from a plain
// file or the payload of a compressed one, and prints its structure: each
// entity's header fields, its content type, the parts of multipart bodies
// (nested to any depth) and enclosed messages, with byte positions and sizes.

#include <ostream>
#include <string>

// Returns the exit code: 0 when the whole file was read, 1 when it could not
// be read or its compressed payload is damaged or fails its checksum.
int ShowMIMEStructure(const std::string& path, std::ostream& out, std::ostream& err);
