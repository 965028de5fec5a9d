#pragma once
// The text of site gathering's own state files. They are written with
// ReplaceFileContents, the folder's entries flushed too (kGatherFileWriting),
// so that a crash leaves the old file or the new one, never a part.

#include <functional>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/ReplacementFile.h"

class XMLLineWriter;

// The XML document the function writes (declaration without an encoding,
// one tab per level, CR LF line ends).
std::string MakeXMLDocumentText(const std::function<void(XMLLineWriter&)>& write);

// How the state files are replaced.
inline const ReplacementFile::Options kGatherFileWriting{.flushFolder = true};
