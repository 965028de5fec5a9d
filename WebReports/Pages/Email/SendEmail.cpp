#include "WebReports/Pages/Email/SendEmail.h"

#include <mutex>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/BackgroundProcesses/BackgroundProcess.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Pages/Email/EmailAddresses.h"
#include "Windows/Registry/RegistryValues.h"

InvalidEmailAddress::InvalidEmailAddress() : ExceptionPL(LocalizeText("Invalid email address.")) {}

InvalidEmailHeader::InvalidEmailHeader() : ExceptionPL(LocalizeText("E-mail headers cannot hold line breaks.")) {}

namespace {

// The program leaves the reason of a failure in one setting, so one mail
// goes out at a time and each failure reports its own reason.
std::mutex sendLock;

constexpr const char* kLastErrorValue = "EmailLastError";

std::string CompletedSender(std::string_view sender) {
    std::string completed(sender);
    if (completed.find('@') != std::string::npos) return completed;
    std::string error;
    std::string candidate = completed;
    if (ValidateEmailAddress(candidate, error)) return candidate;
    return completed;
}

}  // namespace

std::string MailSenderAddress() {
    const std::string configured = WebReportsConfiguration::Instance().GetEmailSender();
    return CompletedSender(configured.empty() ? std::string_view("WebReportsSystem") : std::string_view(configured));
}

void SendEmail(std::string_view sender, std::string_view subject, std::string_view recipients, const FileLocation& body,
               const FileLocation& csvFile, const FileLocation& pdfFile, const FileLocation& htmlFile) {
    std::string list(recipients);
    std::vector<std::string> addresses;
    if (!ParseEmailAddressList(list, addresses)) throw InvalidEmailAddress();
    if (addresses.empty()) return;
    if (HoldsLineBreak(subject) || HoldsLineBreak(sender)) throw InvalidEmailHeader();

    WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    const std::string from = MailSenderAddress();
    std::string replyTo = std::string(sender);
    std::string error;
    if (replyTo.empty() || !ValidateEmailAddress(replyTo, error) || replyTo == from) replyTo.clear();
    std::vector<std::string> arguments;
    if (!replyTo.empty()) arguments.push_back("--reply-to=" + replyTo);
    if (!htmlFile.IsEmpty()) arguments.push_back("--attach-html=" + htmlFile.GetSystemPath());
    for (std::string argument : {body.GetSystemPath(), csvFile.GetSystemPath(), pdfFile.GetSystemPath(),
                                 configuration.GetEmailServer(), std::string(subject), from})
        arguments.push_back(std::move(argument));
    arguments.insert(arguments.end(), addresses.begin(), addresses.end());

    const std::lock_guard<std::mutex> guard(sendLock);
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, kLastErrorValue);
    try {
        RunProcessWithArguments(configuration.GetEmailExe(), arguments, ConfiguredProcessOptions());
    } catch (const BackgroundProcessTimedOut&) {
        throw;
    } catch (const NonZeroExitCode& failure) {
        std::string reason;
        try {
            reason = configuration.ReadReportsValue(kLastErrorValue);
        } catch (const WebReportsConfigurationValueNotFound&) {}
        if (reason.empty()) throw;
        throw NonZeroExitCode(failure.GetExitCode(),
                              LocalizeTextWithArgument("The e-mail could not be sent: {reason}", reason));
    }
}
