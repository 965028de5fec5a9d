// VNTSendMail [--reply-to=ADDRESS] BODY CSV PDF SERVER SUBJECT FROM
// RECIPIENT...: the web-reports server's e-mail program. Sends the HTML body
// file, with the CSV and PDF files attached when they are given and not
// empty, through the SMTP server from the sender (answers to the reply
// address when one is given) to the recipients. The login (EmailUsername, and the
// password in the file EmailPasswordFile, which only its owner may read) and
// a private trust anchor file (EmailCAFile) are web-reports settings. On a
// failure it exits non-zero and leaves its reason in EmailLastError.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "WebReports/Configuration/ProgramSettings.h"
#include "WebReports/EmailProgram/MailDelivery.h"

namespace {

constexpr const char* kUsage =
    "usage: VNTSendMail [--reply-to=ADDRESS] BODY CSV PDF SERVER SUBJECT FROM RECIPIENT...\n"
    "  Sends the HTML file BODY from FROM (answers going to ADDRESS when given)\n"
    "  to each RECIPIENT through the SMTP server SERVER (host, host:port, or an\n"
    "  smtp:// or smtps:// address), with CSV and PDF attached when they name\n"
    "  files that are not empty (\"\" for none). STARTTLS is used whenever the\n"
    "  server offers it. The web-reports settings EmailUsername and\n"
    "  EmailPasswordFile (a file only its owner may read, holding the password\n"
    "  on its first line) give a login, which is sent only over TLS;\n"
    "  EmailCAFile names trust anchors of its own. On a failure the reason is\n"
    "  left in the setting EmailLastError and the exit status is not 0.\n";

// The first line of a file that no one but its owner may read or write.
std::string ReadPasswordFile(const std::string& path) {
    const DescriptorHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!file.IsOpen()) throw MailDeliveryFailure("The password file " + path + " could not be opened.");
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw MailDeliveryFailure("The password file " + path +
                                  " must be a plain file that only its owner may read (mode 600).");
    }
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while (text.size() < 65536 && (count = read(file.Get(), buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

constexpr std::string_view kReplyToOption = "--reply-to=";

int SendMail(const std::vector<std::string>& given) {
    // An optional first argument names the address that answers go to.
    std::string replyTo;
    std::vector<std::string> arguments = given;
    if (!arguments.empty() && arguments.front().rfind(kReplyToOption, 0) == 0) {
        replyTo = arguments.front().substr(kReplyToOption.size());
        arguments.erase(arguments.begin());
    }
    if (arguments.size() < 7)
        throw UsageError("a body, two attachments, a server, a subject, a sender and a recipient are needed");
    try {
        OutgoingMail mail;
        mail.replyTo = replyTo;
        mail.bodyFile = arguments[0];
        mail.csvFile = arguments[1];
        mail.pdfFile = arguments[2];
        mail.subject = arguments[4];
        mail.sender = arguments[5];
        mail.recipients.assign(arguments.begin() + 6, arguments.end());
        SMTPSettings settings;
        settings.server = arguments[3];
        settings.userName = ReadProgramSetting("EmailUsername");
        const std::string passwordFile = ReadProgramSetting("EmailPasswordFile");
        if (!settings.userName.empty() && !passwordFile.empty()) settings.password = ReadPasswordFile(passwordFile);
        settings.caFile = ReadProgramSetting("EmailCAFile");
        DeliverMail(mail, settings);
        return 0;
    } catch (const MailDeliveryFailure& failure) {
        LeaveProgramLastError("VNTSendMail", "EmailLastError", failure.what());
        throw ToolFailure(failure.what());
    } catch (const std::exception& failure) {
        LeaveProgramLastError("VNTSendMail", "EmailLastError",
                              std::string("The mail could not be sent: ") + failure.what());
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A whole argument list is a mail, whatever its texts say: a subject of
    // "--help" is sent, not taken as a request for the usage text.
    const std::size_t leading = !arguments.empty() && arguments.front().rfind(kReplyToOption, 0) == 0 ? 1 : 0;
    if (arguments.size() >= 7 + leading) {
        try {
            return SendMail(arguments);
        } catch (const std::exception& failure) {
            std::cerr << "VNTSendMail: " << failure.what() << "\n";
            return kFailureExitStatus;
        }
    }
    return RunTool({"VNTSendMail", kUsage}, arguments, std::cout, std::cerr, SendMail);
}
