#pragma once
// Turning an HTML report file into a PDF through the PDF maker, an outside
// program of ours (VNTMakePDF): the file is copied where the archived-report
// page serves it, the maker is started with that page's address (holding a
// one-time token for that file alone), the header and the footer, fetches
// the page from this server like a browser and writes the PDF, which then
// replaces the target file. Conversions run one at a time.

#include <string>

#include "Sharewell/Files/FileLocation.h"

namespace WebReports {

// Source and target may be the same file. ExceptionPL "WebReports::Create
// called but PDF is not enabled in the registry!" without PDFEnable; when the
// maker fails, NonZeroExitCode with its exit code and "VNTMakePDF.exe
// returned error code <code>: <PDFLastError>" (the configuration's
// value-not-found error when the maker left no text). The target is changed
// only when the maker succeeded; the temporary files never stay behind.
void Create(const FileLocation& source, const FileLocation& target, const std::string& header,
            const std::string& footer);

}  // namespace WebReports

// <archive root>\__pdf, created when missing: the conversion's temporary
// files and nothing else.
FileLocation GetPDFWorkFolder();
// The sub-folder name the archived-report page is given for the work folder.
inline constexpr const char* kPDFWorkFolderName = "__pdf";
