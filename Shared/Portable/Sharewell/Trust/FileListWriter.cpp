/*
 * Streams a site file list as MIME text, line by line, into the receiver given at construction.
 * Begin comes first, then AddEntry for each file, then End: the calls open and close the output,
 * and the writer keeps no state that checks their order. They share the boundary made at
 * construction, which Begin announces in the header and the others write before a part or at the
 * close.
 */
#include "Sharewell/Trust/FileListWriter.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/MIME/MultipartWriter.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"

namespace {

// Names keep printable ASCII except "%"; everything else is escaped, so a
// name never breaks a header line.
const CharacterSet& NameCharacters() {
    // "%" starts an escape, so it is escaped itself: "Patch%One" is written as "Patch%25One". Left
    // bare, a name that really holds "%25" would read back as "%".
    static const CharacterSet set = CharacterSet().AddRange(0x20, 0x7E).Remove('%');
    return set;
}

}  // namespace

FileListWriter::FileListWriter(DataReceiver& output)
    : output_(output), boundary_(MakeMultipartBoundary(ConstData("vnt directory"), true)) {}

void FileListWriter::Line(const std::string& text) {
    output_.Receive(ConstData(text));
    output_.Receive(ConstData("\r\n"));
}

void FileListWriter::Field(const char* name, const std::string& value) { Line(std::string(name) + ": " + value); }

void FileListWriter::Begin(const FileListHeader& header) {
    output_.Begin();
    Field("MIME-Version", "1.0");
    Field("Content-Type", "multipart/x-directory2; boundary = \"" + boundary_ + "\"");
    Field("Date", FormatInstant(header.hasDate ? header.date : GetCurrentInstant(), 0));
    Field("Version", FormatUnsignedDecimal(header.version));
    if (!header.sourceVersions.IsZero()) Field("Source-versions", header.sourceVersions.ToText());
    if (header.hasActionSiteEpoch) Field("ActionSiteEpoch", header.actionSiteEpoch);
    if (header.uniqueID != 0) Field("Unique-ID", FormatUnsignedDecimal(header.uniqueID));
    if (!header.fullSiteURL.empty()) {
        Field("FullSiteURL", header.fullSiteURL);
        // The size depends on the URL alone: with a URL it is written even when 0, and without one
        // it is left out whatever its value.
        Field("FullSiteURLSize", FormatUnsignedDecimal(header.fullSiteURLSize));
    }
    if (!header.siteDiffBaseURL.empty()) Field("SiteDiffBaseURL", header.siteDiffBaseURL);
    if (!header.siteDiffList.empty()) Field("SiteDiffList", header.siteDiffList);
    Line("");
}

void FileListWriter::AddEntry(const FileListEntry& entry) {
    Line("");
    Line("--" + boundary_);
    // The part has no header fields of its own, so this empty line ends its header at once and the
    // fields below are the part's body.
    Line("");
    Field("Name", URLEncodeToString(ConstData(entry.name), NameCharacters()));
    Field("Type", entry.type);
    Field("Size", FormatUnsignedDecimal(entry.size));
    if (!entry.sha1.IsEmpty()) Field("SHA1", entry.sha1.ToHex());
    if (!entry.url.empty()) Field("URL", entry.url);
    if (!entry.alternativeURLName.empty()) Field("HAURLNAME", entry.alternativeURLName);
    // The zone is lost, the instant is not: 09:30 +0100 is written as 08:30 +0000.
    if (entry.hasModified) Field("Modified", FormatInstant(entry.modified, 0));
    if (!entry.creationVersions.IsZero()) Field("Creation-versions", entry.creationVersions.ToText());
    if (!entry.modificationVersions.IsZero()) Field("Modification-versions", entry.modificationVersions.ToText());
    Line("");
}

void FileListWriter::End() {
    Line("");
    Line("--" + boundary_ + "--");
    output_.End();
}
