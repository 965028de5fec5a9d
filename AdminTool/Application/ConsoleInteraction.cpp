/*
 * Answers the administration tool's questions in a run without windows, from the values in
 * answers_ and, for secrets and confirmations, from the terminal. Secrets pass through ReadSecret,
 * which uses the first source present; RequireSecret turns a missing one into an exception. Most
 * choices throw a sentence naming the absent option, so a run stops instead of waiting for input
 * that cannot come. ManageInstallationUsers joins these parts: it checks the answers, creates the
 * first administrator, places the key files and then propagates the new operator list.
 */
#include "AdminTool/Application/ConsoleInteraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Application/MastheadParameterCheck.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/UserManagement/CompoundPropagationTask.h"
#include "AdminTool/UserManagement/OperatorKeyFiles.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/ConsoleStatusUpdater.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

// Cuts at the first CR or LF, so "abc\r\n" gives "abc". The CR matters for files with Windows line
// ends, since getline removes just the LF. Text that begins with a line end gives an empty string.
std::string FirstLine(const std::string& text) {
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string ReadSecretFile(const FileLocation& file) {
    const std::string path = file.GetSystemPath();
    struct stat status {};
    // stat follows symbolic links, so the mode tested below is that of the file the link leads to.
    if (::stat(path.c_str(), &status) != 0) {
        throw ExceptionPL("Cannot read the password file " + path + ": " + std::strerror(errno) + ".");
    }
    // Any group or other bit refuses the file, not just the read bits: mode 0640 leaves 0040 after
    // the mask and is refused, 0600 leaves 0 and passes.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw ExceptionPL("The password file " + path +
                          " may be read by other users of this machine: allow only its owner to read it "
                          "(chmod 600).");
    }
    std::ifstream stream(path);
    if (!stream) throw ExceptionPL("Cannot read the password file " + path + ".");
    std::string line;
    // An empty file leaves the line empty, and the result is then an empty secret, not a failure.
    std::getline(stream, line);
    return FirstLine(line);
}

// Collects blocks of up to 512 bytes until a newline or the end of input. Bytes after the newline
// in the same block are consumed and dropped, so two secrets need two descriptors. The descriptor
// stays open; closing it is left to whoever opened it.
std::string ReadSecretDescriptor(int descriptor) {
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            // A signal may interrupt a blocked read before any byte arrives; that is no failure,
            // so the read is tried again.
            if (errno == EINTR) continue;
            throw ExceptionPL("Cannot read a password from descriptor " + std::to_string(descriptor) + ": " +
                              std::strerror(errno) + ".");
        }
        text.append(buffer, static_cast<std::size_t>(count));
        // Stopping at the newline lets a writer keep its end of a pipe open; waiting for the end
        // of input would block on it.
        if (text.find('\n') != std::string::npos) break;
    }
    return FirstLine(text);
}

// The status texts on the console unless quiet; every text in the debug log.
class ConsoleStatusWindow : public AdminStatusWindow {
public:
    ConsoleStatusWindow(std::ostream& out, bool quiet)
        : status_(out, {.showStatus = !quiet, .showLogLines = false, .log = "debug"}) {}
    // The updater is a member of the window, so this reference is valid no longer than the window
    // itself.
    StatusUpdater& GetStatusUpdater() override { return status_; }

private:
    ConsoleStatusUpdater status_;
};

}  // namespace

std::optional<std::string> ReadAtTerminal(const std::string& prompt, bool echo) {
    // Opening /dev/tty instead of using standard input lets the prompt work when input or output
    // is redirected. O_NOCTTY keeps the open from giving the process a controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs it starts.
    const DescriptorHandle terminal(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!terminal.IsOpen()) return std::nullopt;
    const int fd = terminal.Get();
    termios saved{};
    const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
    if (!isTerminal) return std::nullopt;
    if (!echo) {
        // Starting from a copy of the saved modes changes the echo alone: line editing still
        // works, and the saved copy can be put back unchanged afterwards.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    // A failed write of the prompt is passed over; the line is read all the same.
    [[maybe_unused]] const ssize_t written = ::write(fd, prompt.data(), prompt.size());
    std::string line;
    // Reading one byte at a time takes nothing beyond the newline. End of input also ends the
    // loop, so Ctrl-D on an empty line gives an empty string, which callers can tell from the
    // nullopt of a missing terminal.
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    if (!echo) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        // With echo off the user's Enter does not show, so the cursor is moved to the next line
        // here.
        [[maybe_unused]] const ssize_t newline = ::write(fd, "\n", 1);
    }
    return FirstLine(line);
}

// The first source that is present decides, even if its secret is empty. A file that cannot be
// read throws and does not fall through to the descriptor or the terminal.
std::optional<std::string> ReadSecret(const SecretSource& source) {
    if (source.value) return source.value;
    if (source.file) return ReadSecretFile(*source.file);
    if (source.descriptor) return ReadSecretDescriptor(*source.descriptor);
    return ReadAtTerminal(source.prompt, false);
}

ConsoleInteraction::ConsoleInteraction(std::ostream& out, std::ostream& err, ConsoleAnswers answers)
    : out_(out), err_(err), answers_(std::move(answers)) {}

// Four spellings count as yes; anything else, "YES" and an empty line included, is a no, as is a
// missing terminal.
bool ConsoleInteraction::AskAtTerminal(const std::string& question) {
    if (!answers_.interactive) return false;
    const std::optional<std::string> answer = ReadAtTerminal(question + " [y/N] ", true);
    return answer && (*answer == "y" || *answer == "Y" || *answer == "yes" || *answer == "Yes");
}

// Three kinds of message part here: plain notes are printed and answered OK, questions that change
// nothing get their positive answer, and questions that confirm a change need assumeYes or a yes
// at the terminal.
AdminAnswer ConsoleInteraction::ShowMessage(const AdminMessage& message) {
    const bool question = message.buttons != AdminButtons::OK;
    // The answer must match the buttons, because callers compare with one exact value:
    // CheckDatabaseVersion asks with OKCancel and tests for OK, ResetDatabaseEpoch asks with YesNo
    // and tests for Yes.
    const AdminAnswer yes = message.buttons == AdminButtons::YesNo ? AdminAnswer::Yes : AdminAnswer::OK;
    const AdminAnswer no = message.buttons == AdminButtons::YesNo ? AdminAnswer::No : AdminAnswer::Cancel;
    // Trailing line ends are cut from a copy so that " (yes)" or the [y/N] prompt stays on the
    // line of the question.
    std::string text = message.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!question) {
        // A quiet run keeps its notes to itself; warnings and errors still show.
        const bool note = message.icon == AdminIcon::None || message.icon == AdminIcon::Information;
        if (note && answers_.quiet) return AdminAnswer::OK;
        std::ostream& stream = message.icon == AdminIcon::Warning || message.icon == AdminIcon::Error ? err_ : out_;
        if (message.icon == AdminIcon::Warning) stream << "VNTAdmin: warning: ";
        if (message.icon == AdminIcon::Error) stream << "VNTAdmin: ";
        stream << text << '\n';
        return AdminAnswer::OK;
    }
    if (!message.confirmsChange) {
        // A question that changes nothing takes its first answer.
        out_ << text << " (yes)\n";
        return yes;
    }
    if (answers_.assumeYes) {
        out_ << text << " (yes: --yes)\n";
        return yes;
    }
    if (AskAtTerminal(text)) return yes;
    err_ << "VNTAdmin: " << text << "\nVNTAdmin: not confirmed, nothing changed; give --yes to confirm.\n";
    return no;
}

// There is no login form here, so the failure that ConnectToDatabase collected becomes the error
// of the run, and no second login is tried.
std::optional<DatabaseLogin> ConsoleInteraction::LogIntoDatabase(const DatabaseLoginRequest& request) {
    throw ExceptionPL("Unable to connect to the database: " + request.failure);
}

// Throws when no source was given and there is no terminal. An empty secret counts as given and is
// returned.
std::string ConsoleInteraction::RequireSecret(const SecretSource& source, const std::string& what) {
    const std::optional<std::string> secret = ReadSecret(source);
    if (!secret) {
        throw ExceptionPL("The " + what +
                          " is needed: give it in a file only you can read, through a descriptor, or run at a "
                          "terminal to be asked.");
    }
    return *secret;
}

std::optional<SiteKeyChoice> ConsoleInteraction::ChooseSiteKey(const std::string&, const std::string&,
                                                               X509* siteCertificate) {
    if (!answers_.siteKeyFile) throw ExceptionPL("The site key is needed: give its file with --site-key FILE.");
    const std::string password = RequireSecret(answers_.siteKeyPassword, "site key password");
    AutoEVPKey key;
    try {
        // Reading the key tests the password now, before anything depends on it.
        key = ReadPrivateKeyFile(*answers_.siteKeyFile, ConstData(password));
    } catch (...) {
        throw ExceptionPL("Incorrect password or error reading private key file " + answers_.siteKeyFile->str());
    }
    // Without a certificate to compare with, the key is accepted once it has been read.
    if (siteCertificate) {
        try {
            CheckCertificateMatchesKey(siteCertificate, key.Get());
        } catch (...) {
            throw ExceptionPL("The site key " + answers_.siteKeyFile->str() +
                              " does not belong to the site certificate of the database.");
        }
    }
    // The key object served the checks alone; the caller gets the location and password and must
    // read the key again.
    return SiteKeyChoice{*answers_.siteKeyFile, password};
}

std::optional<std::string> ConsoleInteraction::AskKeyPassword(const FileLocation& keyLocation, const std::string&) {
    const std::string password = RequireSecret(answers_.siteKeyPassword, "site key password");
    // The file comes from the caller but the password from the site key's source, so it is tested
    // against this very file first.
    if (!CheckPrivateKeyPassword(keyLocation, ConstData(password))) {
        throw ExceptionPL("Incorrect password or error reading private key file " + keyLocation.str());
    }
    return password;
}

std::optional<FileLocation> ConsoleInteraction::ChooseMastheadFile() {
    if (!answers_.mastheadFile) {
        throw ExceptionPL("VNTAdmin needs this server's action site masthead: give its file with --masthead FILE.");
    }
    return answers_.mastheadFile;
}

std::optional<FileLocation> ConsoleInteraction::ChooseSiteCertificateFile(const std::string&) {
    if (!answers_.siteCertificateFile) {
        throw ExceptionPL("VNTAdmin needs the site certificate: give its file with --site-certificate FILE.");
    }
    // The result is dropped: the file is read here so that an error in it surfaces before its
    // location is handed on.
    ReadX509File(*answers_.siteCertificateFile);
    return answers_.siteCertificateFile;
}

// The initial values are ignored; the parameters are those already in answers_, and they must pass
// the check as a whole.
std::optional<MastheadParameters> ConsoleInteraction::ChooseMastheadParameters(const MastheadParameters&, bool) {
    // 1024 is the lowest port allowed when the profile sets no MinimumPortNumber.
    const std::uint32_t minimum = AdminProfile().GetInt("Settings", "MinimumPortNumber", 1024);
    if (const auto refusal = CheckMastheadParameters(answers_.mastheadParameters, minimum, answers_.exemptionChecked)) {
        throw ExceptionPL(refusal->caption + ": " + refusal->text);
    }
    return answers_.mastheadParameters;
}

std::optional<FileLocation> ConsoleInteraction::ChooseMastheadOutputFile() {
    if (!answers_.mastheadOutput) throw ExceptionPL("Where the masthead goes is needed: give --output FILE.");
    return answers_.mastheadOutput;
}

// A missing password is reported and returned as nothing, leaving the decision to the caller,
// whereas one that is too short throws.
std::optional<std::string> ConsoleInteraction::ChooseNewAdministratorPassword() {
    const std::optional<std::string> password = ReadSecret(answers_.newAdministratorPassword);
    if (!password) {
        err_ << "VNTAdmin: the database administrator's login has no password; give a new one with "
                "--new-administrator-password-file FILE.\n";
        return std::nullopt;
    }
    if (password->size() < 6) throw ExceptionPL("The new password needs at least six characters.");
    return password;
}

bool ConsoleInteraction::ConnectToMaster(const MasterConnectionValidator& validate) {
    if (answers_.master.server.empty()) {
        throw ExceptionPL("Joining a deployment needs its master database: give --master-server HOST[,PORT].");
    }
    // The password goes into a copy, so answers_.master stays without it.
    MasterConnectionEntry entry = answers_.master;
    entry.password = RequireSecret(answers_.masterPassword, "master database password");
    return validate(entry);
}

// Nothing can be edited without a window, so the topology stays as it is.
void ConsoleInteraction::EditReplicationTopology(DatabaseConnection&) {}

bool ConsoleInteraction::ManageInstallationUsers(CVNEAdminApp&, DatabaseConnection& connection,
                                                 const SiteKeyChoice& siteKey) {
    // All three answers are checked together before a password is asked for or a folder is made.
    if (answers_.administratorName.empty() || answers_.administratorEmail.empty() ||
        answers_.administratorKeysFolder.IsEmpty()) {
        throw ExceptionPL(
            "The installation needs its first administrator: give --first-administrator NAME "
            "--first-administrator-email ADDRESS --first-administrator-keys FOLDER and the administrator's password "
            "(--first-administrator-password-file FILE).");
    }
    const std::string password = RequireSecret(answers_.administratorPassword, "administrator's password");
    // Before the operator is made: its key must not end where another is.
    CheckOperatorKeyFolder(answers_.administratorKeysFolder, "--first-administrator-keys");
    EnsureDirectoryExists(answers_.administratorKeysFolder);
    VNTUserManager manager(connection, siteKey.keyLocation);
    const TemporaryFile key;
    const TemporaryFile certificate;
    // The key and certificate are created in temporary files; this object knows both and the
    // folder they are meant for.
    OperatorKeyPlacement place(key.GetLocation(), certificate.GetLocation(), answers_.administratorKeysFolder);
    // std::ref passes the placement itself. A copy would keep its state to itself, and ThrowIfKept
    // below would ask an object that had placed nothing.
    manager.CreateUser(answers_.administratorName, answers_.administratorEmail, password, 2048, key.GetLocation(),
                       certificate.GetLocation(), true, true, kUnmanagedAssetsAll, siteKey.password, std::ref(place));
    place.ThrowIfKept();
    // The new operator list reaches the agents with the action site.
    CompoundPropagationTask nothing;
    // The task carries no change of its own; the run is made for the propagation itself. It must
    // follow CreateUser, or the list sent out would lack the new operator.
    RunPropagationTask(connection, siteKey.keyLocation, ConstData(siteKey.password), nothing,
                       MasterActionSiteOperator());
    out_ << "Administrator " << answers_.administratorName << " created; the key and certificate are in "
         << answers_.administratorKeysFolder.str() << ".\n";
    return true;
}

std::optional<FileLocation> ConsoleInteraction::FirstAdministratorKeysFolder() const {
    if (answers_.administratorKeysFolder.IsEmpty()) return std::nullopt;
    return answers_.administratorKeysFolder;
}

std::unique_ptr<AdminStatusWindow> ConsoleInteraction::OpenStatusWindow(AdminStatusKind) {
    return std::make_unique<ConsoleStatusWindow>(out_, answers_.quiet);
}

void ConsoleInteraction::RunMainDialog(CVNEAdminApp&, DatabaseConnection&, const SiteKeyChoice&) {
    out_ << "The database is ready for administration.\n";
}

void ConsoleInteraction::ShowReplicationServers(DatabaseConnection& connection) {
    out_ << "This database is a replica; the deployment is administered at its master. Its replication servers:\n";
    for (const auto& [id, server] : GetReplicationServers(connection.GetODBCHandle())) {
        // The cast makes the id print as a number: an 8-bit id of 65 would otherwise come out as
        // the letter A.
        out_ << "  " << static_cast<unsigned>(id) << "  " << server.DNS << "  " << server.URL << '\n';
    }
}
