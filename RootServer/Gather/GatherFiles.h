#pragma once
// How site gathering writes its own state files: the whole text to a
// temporary name beside the target, flushed to the disk, renamed over the
// target and the directory entry flushed, so that a crash leaves the old
// file or the new one, never a part.

#include <functional>
#include <string>

#include "Sharewell/Files/FileLocation.h"

class XMLLineWriter;

// The XML document the function writes (declaration without an encoding,
// one tab per level, CR LF line ends).
std::string MakeXMLDocumentText(const std::function<void(XMLLineWriter&)>& write);

// Writes the bytes as the target's new content; file errors pass on and
// leave the old file in place.
void ReplaceFileContent(const FileLocation& target, const std::string& bytes);
