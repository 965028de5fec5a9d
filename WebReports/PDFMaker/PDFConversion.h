#pragma once
// Turning an HTML report file into a PDF through the PDF maker, an outside
// program of ours (VNTMakePDF): the file is copied where the archived-report
// page serves it, the maker is started with that page's address (holding a
// one-time token for that file alone), the header and the footer, fetches
// the page from this server like a browser and writes the PDF, which then
// replaces the target file. Conversions run one at a time.

#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"

namespace WebReports {

// Source and target may be the same file. ExceptionPL "WebReports::Create
// called but PDF is not enabled in the registry!" without PDFEnable; when the
// maker fails, NonZeroExitCode with its exit code and "VNTMakePDF.exe
// returned error code <code>: <PDFLastError>" (the configuration's
// value-not-found error when the maker left no text). The page's address,
// with its token, reaches the maker on its standard input, never on its
// command line, which every local user may read. The target is changed
// only when the maker succeeded; the temporary files never stay behind.
void Create(const FileLocation& source, const FileLocation& target, const std::string& header,
            const std::string& footer);

}  // namespace WebReports

// The port this server listens on, once it does: the maker fetches the page
// from this very process, whatever port the settings name by then (they may
// have been changed, or name the port of another server that shares them,
// which would not know the token). Until it is set (0), the address of the
// settings.
void SetPDFMakerServerPort(std::uint32_t port);
// The address the maker fetches pages from: the configured scheme and host
// name, the port above, "/webreports".
std::string GetPDFMakerServerAddress();

// <archive root>\__pdf, created when missing: the conversion's temporary
// files and nothing else.
FileLocation GetPDFWorkFolder();
// The sub-folder name the archived-report page is given for the work folder.
inline constexpr const char* kPDFWorkFolderName = "__pdf";
