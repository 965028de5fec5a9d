#pragma once
// The documents of the site propagation protocol, client side: the small
// request documents, the site package of the transfer and commit requests,
// the reading of a reply, and the texts of failed posts.

#include <cstdint>
#include <string>
#include <vector>

#include "AdminTool/PropagationClient/FileVersionRecords.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/ZonedTime.h"

// What every request names.
struct PropagationRequestHeader {
    std::string request;  // GetTokenAndLock, TransferSitePackage, CreateDiff, CommitToPatchelServer, AbortTransaction
    std::string token;
    bool compressed = true;  // protocol version "1.2"; "1.0" without
    std::string siteName;
    std::int32_t minimumSiteVersion = 0;
    std::int32_t operatorSiteNumber = 0;
    std::string customSiteTag;
};

// The header lines of a request (each ended by LF, no empty line): the
// request word, the token (except for GetTokenAndLock), the protocol version,
// the site name, the minimum site version (CreateDiff and
// CommitToPatchelServer), the operator site number (when not 0) and the
// custom site tag (when not empty).
std::string MakeRequestHeaderLines(const PropagationRequestHeader& header);

// A request without files: "MIME-Version: 1.0", "Content-type: text/plain",
// the header lines, then an empty line and an empty body line.
std::string MakeRequestDocument(const PropagationRequestHeader& header);

// Writes the site package: the multipart/related document with the boundary
// "===", the header lines, and one base64 part per file with its name and
// modification time (the time recorded in the map for the name, else the
// epoch). Lines end with CR LF, the form the signature covers. A file that
// cannot be opened raises an ExceptionPL "Error: Unable to open file '<path>'
// for input\n". The output replaces the file.
void WriteSitePackage(const FileLocation& output, const PropagationRequestHeader& header,
                      const std::vector<FileLocation>& files, const FileVersionMap& versions, const ZonedTime& epoch);

// The regular files of a directory (no subdirectories, no recursion), in
// name order.
std::vector<FileLocation> ListSiteFiles(const FileLocation& directory);

// A reply: its first line (CRs removed) and the rest, verbatim.
struct PropagationReply {
    std::string status;
    std::string rest;
};
PropagationReply ReadPropagationReply(const FileLocation& file);

// Throws what a GetPost result code means for a POST (nothing for 0;
// UserCancelled for a stop, -100).
void ThrowPostError(int code);
