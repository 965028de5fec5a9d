// VNTSendMail [--reply-to=ADDRESS] [--attach-html=FILE] BODY CSV PDF SERVER
// SUBJECT FROM RECIPIENT...: the web-reports server's e-mail program. Sends
// the HTML body file, with the CSV, PDF and HTML files attached when they
// are given and not empty, through the SMTP server from the sender (answers
// to the reply address when one is given) to the recipients. The login (EmailUsername, and the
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
#include "WebReports/Base/ProgramSettings/ProgramSettings.h"
#include "WebReports/EmailProgram/MailDelivery.h"

namespace {

constexpr const char* kUsage =
    "usage: VNTSendMail [--reply-to=ADDRESS] [--attach-html=FILE] BODY CSV PDF SERVER SUBJECT FROM\n"
    "                   RECIPIENT...\n"
    "  Sends the HTML file BODY from FROM (answers going to ADDRESS when given)\n"
    "  to each RECIPIENT through the SMTP server SERVER (host, host:port, or an\n"
    "  smtp:// or smtps:// address), with CSV, PDF and FILE (report.html)\n"
    "  attached when they name files that are not empty (\"\" for none).\n"
    "  STARTTLS is used whenever the server offers it. The web-reports\n"
    "  settings EmailUsername and EmailPasswordFile (a file only its owner may\n"
    "  read, holding the password on its first line) give a login, which is\n"
    "  sent only over TLS; EmailCAFile names trust anchors of its own. On a\n"
    "  failure the reason is left in the setting EmailLastError and the exit\n"
    "  status is not 0.\n";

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
constexpr std::string_view kAttachHTMLOption = "--attach-html=";

// The options before the fixed arguments: each of the two at most once, in
// either order.
std::size_t CountLeadingOptions(const std::vector<std::string>& arguments) {
    std::size_t count = 0;
    bool replyTo = false;
    bool html = false;
    for (const std::string& argument : arguments) {
        if (!replyTo && argument.rfind(kReplyToOption, 0) == 0) {
            replyTo = true;
        } else if (!html && argument.rfind(kAttachHTMLOption, 0) == 0) {
            html = true;
        } else {
            break;
        }
        ++count;
    }
    return count;
}

int SendMail(const std::vector<std::string>& given) {
    // Optional first arguments name the address that answers go to and a
    // report attached as a page of its own.
    std::string replyTo;
    std::string htmlFile;
    const std::size_t leading = CountLeadingOptions(given);
    for (std::size_t i = 0; i < leading; ++i) {
        if (given[i].rfind(kReplyToOption, 0) == 0)
            replyTo = given[i].substr(kReplyToOption.size());
        else
            htmlFile = given[i].substr(kAttachHTMLOption.size());
    }
    const std::vector<std::string> arguments(given.begin() + static_cast<std::ptrdiff_t>(leading), given.end());
    if (arguments.size() < 7)
        throw UsageError("a body, two attachments, a server, a subject, a sender and a recipient are needed");
    try {
        OutgoingMail mail;
        mail.replyTo = replyTo;
        mail.bodyFile = arguments[0];
        mail.csvFile = arguments[1];
        mail.pdfFile = arguments[2];
        mail.htmlFile = htmlFile;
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
    if (arguments.size() >= 7 + CountLeadingOptions(arguments)) {
        try {
            return SendMail(arguments);
        } catch (const std::exception& failure) {
            std::cerr << "VNTSendMail: " << failure.what() << "\n";
            return kFailureExitStatus;
        }
    }
    return RunTool({"VNTSendMail", kUsage}, arguments, std::cout, std::cerr, SendMail);
}
