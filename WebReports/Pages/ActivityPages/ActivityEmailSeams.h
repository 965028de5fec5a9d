#pragma once
// What the activity editor takes from the e-mail code, which installs it at
// start: the reading of a recipient list, the e-mail inputs of the form and
// the address-book script. Until it is installed an activity cannot mail
// (its form says that e-mail is not set up), the e-mail group shows plain
// inputs for the recipients, sender, subject and message, and the page has
// no address-book script.

#include <functional>
#include <string>
#include <vector>

class WebReportsDataContext;
class WebReportsHTML;

// True when every address of the text is valid; the accepted ones are
// collected, and on success the text is rewritten as the accepted addresses
// (completed with the default domain, each once) joined by ", ".
using EmailAddressListParser = std::function<bool(std::string& text, std::vector<std::string>& accepted)>;
// The e-mail inputs ("EmailText", "EmailFrom", "EmailSubject", "EmailDoc");
// with senderOnly, the recipients and the sender alone.
struct EmailInputValues {
    std::string to;
    std::string from;
    std::string subject;
    std::string message;
};
using EmailInputsWriter =
    std::function<void(WebReportsHTML& writer, WebReportsDataContext& context, const std::string& userName,
                       const EmailInputValues& values, bool senderOnly)>;
// The script of the address book's "AddEmails" function.
using AddEmailsScriptMaker = std::function<std::string(WebReportsDataContext& context, const std::string& userName)>;

void InstallActivityEmailSeams(EmailAddressListParser parser, EmailInputsWriter inputs, AddEmailsScriptMaker script);

// Whether a parser is installed, and its answer (false when none is).
bool HasEmailAddressListParser();
bool ParseActivityEmailAddresses(std::string& text, std::vector<std::string>& accepted);
void WriteActivityEmailInputs(WebReportsHTML& writer, WebReportsDataContext& context, const std::string& userName,
                              const EmailInputValues& values, bool senderOnly);
std::string MakeActivityAddEmailsScript(WebReportsDataContext& context, const std::string& userName);
