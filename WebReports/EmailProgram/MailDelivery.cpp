#include "WebReports/EmailProgram/MailDelivery.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "Sharewell/CodePage/TextConversion.h"
#include "WebReports/EmailProgram/MailDeliveryInternal.h"

namespace {

constexpr std::size_t kLongestPlainHeader = 900;
// UTF-8 bytes per encoded word: 45 bytes give 60 base64 characters, and the
// word stays within 75 characters.
constexpr std::size_t kEncodedWordBytes = 45;

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool IsPlainASCII(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) return false;
    }
    return true;
}

std::string Base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string ReadFile(const std::string& path, const char* what) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw MailDeliveryFailure(std::string("The ") + what + " file " + path + " could not be read.");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An attachment is there when its path is given and the file is not empty.
bool HasContent(const std::string& path, const char* what) {
    if (path.empty()) return false;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw MailDeliveryFailure(std::string("The ") + what + " file " + path + " could not be read.");
    return status.st_size > 0;
}

std::string FormatDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string MakeMessageID(const std::string& sender) {
    std::random_device random;
    static const char hex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[random() & 15];
    return "<" + id + sender.substr(sender.find('@')) + ">";
}

void Check(CURLcode code, const char* what) {
    if (code != CURLE_OK) throw MailDeliveryFailure(std::string(what) + ": " + curl_easy_strerror(code));
}

struct EasyHandle {
    CURL* handle = curl_easy_init();
    ~EasyHandle() {
        if (handle != nullptr) curl_easy_cleanup(handle);
    }
};

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void Add(const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (next == nullptr) throw MailDeliveryFailure("Out of memory.");
        list = next;
    }
};

struct Mime {
    curl_mime* mime = nullptr;
    ~Mime() { curl_mime_free(mime); }
};

void AddAttachment(curl_mime* mime, const std::string& path, const char* type, const char* name) {
    curl_mimepart* part = curl_mime_addpart(mime);
    Check(curl_mime_filedata(part, path.c_str()), "The attachment could not be added");
    Check(curl_mime_filename(part, name), "The attachment could not be named");
    Check(curl_mime_type(part, type), "The attachment's type could not be set");
    Check(curl_mime_encoder(part, "base64"), "The attachment could not be encoded");
}

}  // namespace

std::string MakeSMTPAddress(std::string_view server) {
    const std::string_view trimmed = Trim(server);
    if (trimmed.empty()) throw MailDeliveryFailure("No SMTP server is set (EmailServer).");
    std::string_view rest = trimmed;
    std::string scheme = "smtp://";
    for (const char* known : {"smtp://", "smtps://"}) {
        if (rest.substr(0, std::string_view(known).size()) == known) {
            scheme = known;
            rest.remove_prefix(scheme.size());
        }
    }
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    bool valid = !rest.empty();
    for (const char c : rest) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') valid = false;
    }
    if (!valid)
        throw MailDeliveryFailure("The SMTP server setting \"" + std::string(trimmed) + "\" is not a host name.");
    return scheme + std::string(rest);
}

std::string CheckMailAddress(std::string_view address, std::string_view role) {
    const std::string_view trimmed = Trim(address);
    const std::size_t at = trimmed.find('@');
    bool valid = at != std::string_view::npos && at > 0 && at + 1 < trimmed.size() &&
                 trimmed.find('@', at + 1) == std::string_view::npos;
    for (const char c : trimmed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 32 || byte > 126 || std::string_view("<>(),;:\\\"").find(c) != std::string_view::npos)
            valid = false;
    }
    if (!valid)
        throw MailDeliveryFailure("The " + std::string(role) + " \"" +
                                  std::string(IsPlainASCII(trimmed) ? trimmed : "") + "\" is not an e-mail address.");
    return std::string(trimmed);
}

std::string EncodeHeaderValue(std::string_view pageText) {
    if (IsPlainASCII(pageText) && pageText.size() <= kLongestPlainHeader) return std::string(pageText);
    const std::string utf8 = ConvertAnsiToUTF8(pageText);
    std::string value;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = std::min(utf8.size(), start + kEncodedWordBytes);
        // Never cut a character: back up to the start of one.
        while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        if (!value.empty()) value += "\r\n ";
        value += "=?UTF-8?B?" + Base64(std::string_view(utf8).substr(start, end - start)) + "?=";
        start = end;
    }
    return value;
}

void DeliverMail(const OutgoingMail& mail, const SMTPSettings& settings) {
    const std::string address = MakeSMTPAddress(settings.server);
    const std::string sender = CheckMailAddress(mail.sender, "sender");
    const std::string replyTo = mail.replyTo.empty() ? std::string() : CheckMailAddress(mail.replyTo, "reply address");
    if (mail.recipients.empty()) throw MailDeliveryFailure("The mail has no recipient.");
    if (mail.recipients.size() > kMostMailRecipients)
        throw MailDeliveryFailure("A mail may have at most " + std::to_string(kMostMailRecipients) + " recipients.");
    std::vector<std::string> recipients;
    for (const std::string& recipient : mail.recipients) recipients.push_back(CheckMailAddress(recipient, "recipient"));

    const std::string body = ConvertAnsiToUTF8(ReadFile(mail.bodyFile, "body"));
    const bool withCSV = HasContent(mail.csvFile, "CSV");
    const bool withPDF = HasContent(mail.pdfFile, "PDF");
    const bool withHTML = HasContent(mail.htmlFile, "HTML");

    EasyHandle easy;
    if (easy.handle == nullptr) throw MailDeliveryFailure("The SMTP client could not be set up.");
    CURL* curl = easy.handle;
    Check(curl_easy_setopt(curl, CURLOPT_URL, address.c_str()), "The SMTP server could not be set");
    Check(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps"), "The protocols could not be limited");
    Check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), "Signals could not be switched off");
    Check(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds),
          "The time-out could not be set");
    // A login travels only over TLS; without one, TLS is used when offered.
    const bool login = !settings.userName.empty();
    Check(curl_easy_setopt(curl, CURLOPT_USE_SSL,
                           login ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_TRY)),
          "TLS could not be set up");
    if (!settings.caFile.empty())
        Check(curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str()), "The trust anchors could not be set");
    if (login) {
        Check(curl_easy_setopt(curl, CURLOPT_USERNAME, settings.userName.c_str()), "The login could not be set");
        Check(curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str()), "The login could not be set");
    }
    const std::string from = "<" + sender + ">";
    Check(curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str()), "The sender could not be set");
    HeaderList envelope;
    for (const std::string& recipient : recipients) envelope.Add("<" + recipient + ">");
    Check(curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, envelope.list), "The recipients could not be set");

    HeaderList headers;
    headers.Add("Date: " + FormatDate());
    headers.Add("From: " + sender);
    if (!replyTo.empty()) headers.Add("Reply-To: " + replyTo);
    std::string to;
    for (const std::string& recipient : recipients) to += (to.empty() ? "" : ",\r\n ") + recipient;
    headers.Add("To: " + to);
    headers.Add("Subject: " + EncodeHeaderValue(mail.subject));
    headers.Add("Message-ID: " + MakeMessageID(sender));
    headers.Add("MIME-Version: 1.0");
    Check(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list), "The headers could not be set");

    Mime mime;
    mime.mime = curl_mime_init(curl);
    if (mime.mime == nullptr) throw MailDeliveryFailure("The message could not be built.");
    curl_mimepart* html = curl_mime_addpart(mime.mime);
    Check(curl_mime_data(html, body.data(), body.size()), "The body could not be added");
    Check(curl_mime_type(html, "text/html; charset=utf-8"), "The body's type could not be set");
    Check(curl_mime_encoder(html, "base64"), "The body could not be encoded");
    if (withCSV) AddAttachment(mime.mime, mail.csvFile, "text/csv; charset=windows-1252", "report.csv");
    if (withPDF) AddAttachment(mime.mime, mail.pdfFile, "application/pdf", "report.pdf");
    // A report whose page is someone's markup goes as a file, never as the
    // message's own HTML.
    if (withHTML) AddAttachment(mime.mime, mail.htmlFile, "text/html; charset=windows-1252", "report.html");
    Check(curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.mime), "The message could not be attached");

    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        std::string reason = errorText[0] != 0 ? errorText : curl_easy_strerror(result);
        long response = 0;
        if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response) == CURLE_OK && response != 0)
            reason += " (server answer " + std::to_string(response) + ")";
        throw MailDeliveryFailure("The mail could not be sent through " + address + ": " + reason);
    }
}
