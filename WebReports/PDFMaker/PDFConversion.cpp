/*
 * Converts an HTML report into a PDF by running the configured maker, which fetches a copy of the
 * report from this server. Create holds one lock throughout, copies the source into the work
 * folder, issues a token for that copy, passes the address on standard input and copies the
 * finished PDF to the target. Locals own the token and both temporary files, so leaving by an
 * exception cleans up as a normal return does.
 */
#include "WebReports/PDFMaker/PDFConversion.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/SystemError/Error.h"
#include "WebReports/Base/BackgroundProcesses/BackgroundProcess.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/ScheduledActivities/WebReportsArchiveFileLocation.h"
#include "WebReports/PDFMaker/PDFMakerTokens.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/System/UserLogon.h"

namespace {

// A function-local static is built on first use, thread-safely, whatever the order in which other
// globals are initialized.
std::mutex& PDFLock() {
    static std::mutex lock;
    return lock;
}

// Forgets a token that the maker did not use, however the conversion ends.
class IssuedTokenHolder {
public:
    explicit IssuedTokenHolder(std::string token) : token_(std::move(token)) {}
    IssuedTokenHolder(const IssuedTokenHolder&) = delete;
    IssuedTokenHolder& operator=(const IssuedTokenHolder&) = delete;
    ~IssuedTokenHolder() { RevokePDFMakerToken(token_); }
    const std::string& Get() const { return token_; }

private:
    std::string token_;
};

// 0 means not set yet. Atomic, so that the port can be set while a conversion reads it.
std::atomic<std::uint32_t> ownServerPort{0};

}  // namespace

void SetPDFMakerServerPort(std::uint32_t port) { ownServerPort = port; }

std::string GetPDFMakerServerAddress() {
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    // Loaded once, so the test for 0 and the address below use the same value.
    const std::uint32_t port = ownServerPort.load();
    if (port == 0) return configuration.GetWebReportsURL();
    return configuration.GetHostScheme() + "://" + configuration.GetHostName() + ":" + std::to_string(port) +
           "/webreports";
}

FileLocation GetPDFWorkFolder() {
    const FileLocation folder = FileLocation::FileLocationJoin(GetArchiveRoot(), kPDFWorkFolderName);
    EnsureDirectoryExists(folder);
    return folder;
}

namespace WebReports {

void Create(const FileLocation& source, const FileLocation& target, const std::string& header,
            const std::string& footer) {
    // The lock covers PDFLastError too: it is one shared value, cleared before the maker runs and
    // read after it fails, and two conversions at once would mix their reasons.
    const std::lock_guard<std::mutex> held(PDFLock());
    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    if (!configuration.GetPDFEnable())
        throw ExceptionPL("WebReports::Create called but PDF is not enabled in the registry!");
    const FileLocation work = GetPDFWorkFolder();
    const TemporaryFile page = TemporaryFile::TemporaryFileIn(work);
    // The maker works from this copy and writes to a second file, which is why source and target
    // may be the same.
    CopyFileReplacing(source, page.GetLocation());
    const TemporaryFile pdf = TemporaryFile::TemporaryFileIn(work);

    const std::string fileName = page.GetLocation().GetLeafName();
    // Declared after the two files, the holder is destroyed before them: the token is revoked
    // first, then the files go.
    const IssuedTokenHolder token(IssuePDFMakerToken(kPDFWorkFolderName, fileName));
    URLParameters parameters;
    parameters.AddValue("page", "ArchiveFile");
    parameters.AddValue("ToPDF", "1");
    parameters.AddValue("ArchiveFile", fileName);
    parameters.AddValue("ArchiveSubDir", kPDFWorkFolderName);
    parameters.AddValue(kPDFMakerTokenParameter, token.Get());
    const std::string address = GetPDFMakerServerAddress() + "?" + parameters.ToQueryString();

    std::string account;
    if (configuration.GetPDFUseUnprivileged()) {
        // A system account by name; no password is kept for it.
        account = configuration.ReadReportsValue("UnprivilegedUsername");
        try {
            const UserToken owner = UserTokenForAccount(account.c_str());
            // The maker, running under the other account, must be able to write this file. A
            // failed chown counts only for root; a server without root's rights goes on with the
            // file as it is.
            if (chown(pdf.GetLocation().GetSystemPath().c_str(), owner.GetUserId(), owner.GetGroupId()) != 0 &&
                geteuid() == 0)
                throw ExceptionPL("The PDF file could not be handed to the account " + account + ".");
        } catch (const Windows::Error&) {
            // The runner refuses the account with its own sentence.
        }
    }
    // Only what this conversion's maker leaves is reported as its reason.
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, "PDFLastError");
    // With PDFUseUnprivileged off, account is still empty here.
    BackgroundProcessOptions options = ConfiguredProcessOptions(account);
    options.standardInput = address + "\n";
    try {
        RunProcessWithArguments(configuration.GetPDFExe(), {"-", pdf.GetLocation().GetSystemPath(), header, footer},
                                options);
    } catch (const NonZeroExitCode& failure) {
        const std::string reason = configuration.ReadReportsValue("PDFLastError");
        throw NonZeroExitCode(failure.GetExitCode(),
                              LocalizeTextWithNumberAndText("VNTMakePDF.exe returned error code {code}: {message}",
                                                            static_cast<std::uint32_t>(failure.GetExitCode()), reason));
    }
    // Reached only when the maker ended without an exception, so a failure leaves the target as it
    // was.
    CopyFileReplacing(pdf.GetLocation(), target);
}

}  // namespace WebReports
