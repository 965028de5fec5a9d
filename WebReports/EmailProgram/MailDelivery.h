#pragma once
// What the e-mail program sends and how: one message of an HTML body with an
// optional CSV and PDF attachment, handed to an SMTP server through
// libcurl's client (STARTTLS whenever the server offers it, required when a
// login is set; an "smtps://" server is spoken to over TLS from the start).
//
// Texts come as page text (Windows-1252) and go out as UTF-8: the body part
// as text/html, the subject in encoded words when it is not plain ASCII.
// Every header the program writes is checked for line breaks, so nothing
// given can add a header line of its own.

#include <string>
#include <string_view>
#include <vector>

// A failure the program reports as its reason.
class MailDeliveryFailure : public std::exception {
public:
    explicit MailDeliveryFailure(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// The most recipients one message may have.
inline constexpr std::size_t kMostMailRecipients = 100;

struct OutgoingMail {
    std::string bodyFile;  // HTML, page text
    std::string csvFile;   // "" or an empty file: none
    std::string pdfFile;   // "" or an empty file: none
    std::string subject;   // page text
    std::string sender;
    std::string replyTo;  // "" for none
    std::vector<std::string> recipients;
};

struct SMTPSettings {
    std::string server;  // "host", "host:port", "[v6 address]:port", or an smtp:// or smtps:// address
    std::string userName;
    std::string password;
    std::string caFile;  // "" for the system's trust anchors
    long connectTimeoutSeconds = 30;
};

// The address libcurl is given for a server setting: "smtp://host[:port]",
// or the setting itself when it is an smtp:// or smtps:// address.
// MailDeliveryFailure for an empty setting or one with characters no host
// name, port or bracketed address has.
std::string MakeSMTPAddress(std::string_view server);
// The address trimmed of blanks; MailDeliveryFailure unless it has exactly
// one "@" with text on both sides and only printable ASCII other than
// blanks, "<", ">", "(", ")", ",", ";", ":", "\" and double quotes.
std::string CheckMailAddress(std::string_view address, std::string_view role);
// A header field's value as it is written after "Name: ": plain printable
// ASCII as it is (when it is short enough), anything else as UTF-8 encoded
// words folded onto continuation lines.
std::string EncodeHeaderValue(std::string_view pageText);

// Sends the message; MailDeliveryFailure with the reason when it cannot.
void DeliverMail(const OutgoingMail& mail, const SMTPSettings& settings);
