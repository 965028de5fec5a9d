#pragma once
// Writing a site file list document (the layout FileList.h reads): the
// header fields, then one multipart/x-directory2 part per file. Lines end
// with CR LF. Signing the document is the publisher's business.

#include <string>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Trust/FileList.h"

class FileListWriter {
public:
    // Writes into the output (not owned), which Begin begins and End ends.
    explicit FileListWriter(DataReceiver& output);

    // "MIME-Version: 1.0", "Content-Type: multipart/x-directory2; boundary =
    // "..."" and "Date" (the header's date when it has one, else now, as UTC
    // time text), then the fields that are set, in this order: "Version"
    // (always), "Source-versions" (a non-zero ManyVersion), "ActionSiteEpoch",
    // "Unique-ID" (non-zero), "FullSiteURL" and "FullSiteURLSize" (with a
    // full-site URL), "SiteDiffBaseURL" and "SiteDiffList" (when not empty);
    // then the empty line that ends the header.
    void Begin(const FileListHeader& header);
    // One part: an empty part header, then the entry's fields "Name"
    // (percent-encoded), "Type", "Size", "SHA1" (when the entry has one),
    // "URL", "HAURLNAME", "Modified", "Creation-versions" and
    // "Modification-versions" (each when set).
    void AddEntry(const FileListEntry& entry);
    // The closing boundary; ends the output.
    void End();

    const std::string& GetBoundary() const { return boundary_; }

private:
    void Line(const std::string& text);
    void Field(const char* name, const std::string& value);

    DataReceiver& output_;
    std::string boundary_;
};
