// VNTMakePDF ADDRESS PDF-FILE HEADER FOOTER: fetches the page at the address
// ("-": the first line of standard input) with a headless browser and writes
// it as a PDF. On a failure it exits non-zero and leaves its reason in the
// web-reports setting PDFLastError.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "WebReports/Base/ProgramSettings/ProgramSettings.h"
#include "WebReports/PDFMaker/Program/DevToolsPipe.h"
#include "WebReports/PDFMaker/Program/PrintPage.h"

namespace {

constexpr const char* kUsage =
    "usage: VNTMakePDF ADDRESS PDF-FILE HEADER FOOTER\n"
    "  Fetches the report page at ADDRESS (\"-\": the first line of standard\n"
    "  input) with a headless browser and writes it as\n"
    "  a PDF to PDF-FILE, with HEADER and FOOTER (either may be empty) on every\n"
    "  page. On a failure the reason is left in the web-reports setting\n"
    "  PDFLastError and the exit status is not 0.\n";

// Writes the bytes over the file in place (the server made it, possibly for
// the account this program runs under), then flushes them to the disk.
void WritePDF(const std::string& path, const std::string& bytes) {
    DescriptorHandle file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!file.IsOpen()) throw PDFMakerFailure("The PDF file " + path + " could not be opened for writing.");
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (written <= 0) throw PDFMakerFailure("The PDF file " + path + " could not be written.");
        done += static_cast<std::size_t>(written);
    }
    if (fsync(file.Get()) != 0 || file.Close() != 0)
        throw PDFMakerFailure("The PDF file " + path + " could not be written.");
}

// The address of "-": the first line of standard input, where the server
// puts it so that its token is never on a command line other users can read.
std::string ReadAddressFromInput() {
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) throw PDFMakerFailure("No page address came on standard input.");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int MakePDF(const std::vector<std::string>& arguments) {
    if (arguments.size() != 4) throw UsageError("four arguments are needed");
    try {
        const std::string address = arguments[0] == "-" ? ReadAddressFromInput() : arguments[0];
        WritePDF(arguments[1], PrintPageToPDF(address, arguments[2], arguments[3]));
        return 0;
    } catch (const PDFMakerFailure& failure) {
        LeaveProgramLastError("VNTMakePDF", "PDFLastError", failure.what());
        throw ToolFailure(failure.what());
    } catch (const std::exception& failure) {
        LeaveProgramLastError("VNTMakePDF", "PDFLastError",
                              std::string("The PDF could not be made: ") + failure.what());
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A browser that ends early must not end this program through its pipe.
    signal(SIGPIPE, SIG_IGN);
    return RunTool({"VNTMakePDF", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                   MakePDF);
}
