#pragma once
// What the e-mail program sends and how: one message of an HTML body with an
// optional CSV, PDF and HTML attachment, handed to an SMTP server through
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
    std::string htmlFile;  // a report as a page of its own: "" or an empty file: none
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

// Sends the message; MailDeliveryFailure with the reason when it cannot.
void DeliverMail(const OutgoingMail& mail, const SMTPSettings& settings);
