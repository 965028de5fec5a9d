/*
 * Runs the admin tool once in a chosen mode and turns the outcome into an exit code. InitInstance
 * prepares OpenSSL and the debug log, shows warnings about secrets given on the command line,
 * picks the mode and hands it to RunMode, which calls the matching operation. Operations report
 * trouble by throwing, and InitInstance maps each exception to a message, an exit code or both.
 * Messages go through the interaction object passed to the constructor.
 */
#include "AdminTool/Application/AdminApplication.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Log/FileLogWriter.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"
#include "Windows/Registry/Registry.h"
#include "Windows/RevocationStore/RevocationStoreFile.h"

namespace {

// The debug log of "DebugOut": registered once per process, kept until it ends.
void RegisterDebugLog() {
    // The registry value is read once per process. When it is empty no log is registered, and
    // setting it later takes effect only in a new process.
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = ReadRegistryTextOr(HKEY_CURRENT_USER, kAdminProfileKey, "DebugOut", "");
        if (path.empty()) return;
        auto writer = std::make_unique<FileLogWriter>(FileLocation(path));
        writer->Enable("debug");
        writer->Enable("critical");
        // Being static, the registration outlives this lambda; a plain local would be destroyed on
        // return and take the log with it.
        static LogWriterRegistration registration(std::move(writer));
    });
}

AdminMessage PlainError(const std::string& text, const char* caption) {
    AdminMessage message;
    message.text = text;
    message.caption = caption;
    message.icon = AdminIcon::Error;
    return message;
}

// Why a signature is refused, and where what it lacks goes.
std::string DescribeUntrustedSignature(const NoAuthorizedSignature& failure) {
    const std::string folder =
        MastheadTrustAnchors::GetDefaultFolder() + "/" + GetMastheadKindFolderName(MastheadKindActionSite);
    // The revoked case is a more specific kind of the same exception, so it is asked for first;
    // the advice below about trust anchors would not help there.
    if (dynamic_cast<const SignerCertificateRevoked*>(&failure)) {
        return "A masthead or signed file is signed by a revoked certificate.";
    }
    return "A masthead or signed file is not signed by a certificate this installation trusts: the trust anchors "
           "folder " +
           folder +
           " must hold the root certificate (PEM) that issued the authority of the site certificate, and the site "
           "certificate file must hold the site certificate followed by that authority.";
}

}  // namespace

// Every caller gets the same object, created on the first call and valid until the process ends.
const MastheadOperator& MasterActionSiteOperator() {
    // Sequence number 0, the type "Administrator", every text empty.
    static const MastheadOperator master;
    return master;
}

CVNEAdminApp::CVNEAdminApp(AdminRunSettings settings, AdminInteraction& interaction,
                           std::optional<FileLocation> revocationListFile)
    : settings_(std::move(settings)), interaction_(interaction) {
    // A file given by the caller replaces the default one next to the program. The argument of
    // value_or is evaluated either way, so the default location is worked out even when it is not
    // used.
    revocationList_ = std::make_unique<RevocationStoreFile>(revocationListFile.value_or(GetRevocationListLocation()),
                                                            CRLStore::GetInstance());
}

// Defined here, where RevocationStoreFile is a complete type, as deleting it through its owning
// pointer requires.
CVNEAdminApp::~CVNEAdminApp() = default;

FileLocation CVNEAdminApp::GetRevocationListLocation() {
    return FileLocation::FileLocationJoin(FileLocation(ProgramDirectory()), "__revocationList");
}

// When wait_ is set it takes the place of the real sleep, so a caller can be spared the delay;
// otherwise the calling thread blocks for the whole interval.
void CVNEAdminApp::Wait(TimeInterval interval) {
    if (wait_) {
        wait_(interval);
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(interval.GetMicroseconds()));
    }
}

// Also copies the text to the debug log, which a direct call to interaction_.ShowMessage does not
// do.
AdminAnswer CVNEAdminApp::ShowAdminMessage(const AdminMessage& message) {
    LogStream("debug") << "MessageBox: " << message.text;
    return interaction_.ShowMessage(message);
}

void CVNEAdminApp::RunMode(AdminRunMode mode) {
    LogStream("debug") << "Entering " << AdminRunModeMethod(mode) << "...";
    // There is no default branch, so a new mode needs its own case: without one the switch does
    // nothing and returns normally, which InitInstance reports as success.
    switch (mode) {
        case AdminRunMode::DetachDatabase: DoDetachDatabase(); break;
        case AdminRunMode::MastheadCreation: DoMastheadCreationUI(); break;
        case AdminRunMode::Installer: DoInstallerUI(); break;
        case AdminRunMode::DeleteAllTables: DoDeleteAllTables(); break;
        case AdminRunMode::ClearComputerData: DoClearComputerData(); break;
        case AdminRunMode::CreateUser: DoCreateUser(); break;
        case AdminRunMode::DeleteUser: DoDeleteUser(); break;
        case AdminRunMode::EditUser: DoEditUser(); break;
        case AdminRunMode::FindInvalidSignatures: DoFindInvalidSignatures(); break;
        case AdminRunMode::ResetDatabaseEpoch: ResetDatabaseEpoch(); break;
        case AdminRunMode::AdminUI: DoAdminUI(); break;
    }
}

int CVNEAdminApp::InitInstance() {
    OpenSSLInitializer::Instance();
    // Comes before RunMode so that its "Entering" line can already reach the debug log.
    RegisterDebugLog();
    // Gives one warning for each listed name before the mode starts. The warnings do not stop the
    // run or change its exit code.
    for (const std::string& name : settings_.secretsOnCommandLine) {
        AdminMessage warning;
        warning.text = "The " + name +
                       " given on the command line can be read by other users of this machine; give it in a file "
                       "only you can read, through a descriptor or at the prompt instead.";
        warning.icon = AdminIcon::Warning;
        warning.caption = "Warning";
        interaction_.ShowMessage(warning);
    }
    // The first handler that matches wins, so a handler for a derived exception has to stand above
    // the one for its base. The first four return their own code; the others show a message, leave
    // the try block and reach the common failure code at the end.
    try {
        RunMode(ChooseAdminRunMode(settings_));
        return kAdminRunSucceeded;
    } catch (const SilentRunFailure&) {
        // Ends with the failure code but shows nothing, unlike the general failures further down.
        return kAdminRunFailed;
    } catch (const RunRefused& refusal) {
        interaction_.ShowMessage(PlainError(refusal.GetMessage(), "Refused"));
        // A refusal has its own exit code, so a calling script can tell it from a run that failed.
        return kAdminRunRefused;
    } catch (const AdministratorPasswordRefused&) {
        return kAdminRunRefusedAdministratorPassword;
    } catch (const UserCancelled&) {
        // Cancelling is the user's own choice, so no message is shown.
        return kAdminRunCancelled;
    } catch (const DatabaseConnectionError& error) {
        interaction_.ShowMessage(PlainError(std::string("The database connection was lost, and the database may be in "
                                                        "an inconsistent state.  Please contact your support "
                                                        "representative.\n\n") +
                                                error.what(),
                                            "Database Connection Error"));
    } catch (const ODBCException& error) {
        interaction_.ShowMessage(PlainError(std::string("The database appears to be in an inconsistent state.  Please "
                                                        "contact your support representative.\n\n") +
                                                error.what(),
                                            "Database Error"));
    } catch (const NoAuthorizedSignature& failure) {
        AdminMessage warning;
        warning.text = DescribeUntrustedSignature(failure);
        warning.icon = AdminIcon::Warning;
        // The signature messages and the general one go through ShowAdminMessage and so are logged
        // as well; the refusal and database messages are only shown.
        ShowAdminMessage(warning);
    } catch (const NoVerifiedSignature&) {
        AdminMessage warning;
        warning.text =
            "A signed file (a masthead, say) has a signature that does not verify: it was changed after "
            "it was signed.";
        warning.icon = AdminIcon::Warning;
        ShowAdminMessage(warning);
    } catch (...) {
        // The run failed: said as an error in words, never by a class name
        // (before: "warning: class DiskFullError").
        AdminMessage failure;
        // Takes no argument and describes the exception being handled, so it has to be called
        // inside this handler.
        failure.text = DescribeFailureForPeople();
        failure.icon = AdminIcon::Error;
        ShowAdminMessage(failure);
    }
    // Reached only after a handler that showed its message without returning.
    return kAdminRunFailed;
}
