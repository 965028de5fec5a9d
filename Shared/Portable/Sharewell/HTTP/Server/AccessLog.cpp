#include "Sharewell/HTTP/Server/AccessLog.h"

#include <arpa/inet.h>
#include <time.h>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Time/Clock.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t DayNumber(Instant when) {
    const std::int64_t seconds = when.GetMicroseconds() / 1000000;
    return seconds >= 0 ? seconds / kSecondsPerDay : (seconds - kSecondsPerDay + 1) / kSecondsPerDay;
}

std::tm UtcTime(Instant when) {
    const std::int64_t micro = when.GetMicroseconds();
    const time_t seconds = static_cast<time_t>(micro >= 0 ? micro / 1000000 : (micro - 999999) / 1000000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return parts;
}

std::string DateText(const std::tm& parts) {
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return std::string(text, length);
}

std::string TimestampText(const std::tm& parts) {
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

// The request line with quotes, backslashes and control bytes escaped.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The day number of "YYYY-MM-DD", or false.
bool ParseDay(const std::string& text, std::int64_t& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int year = 0, month = 0, date = 0;
    const char* s = text.data();
    if (std::from_chars(s, s + 4, year).ptr != s + 4 || std::from_chars(s + 5, s + 7, month).ptr != s + 7 ||
        std::from_chars(s + 8, s + 10, date).ptr != s + 10)
        return false;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = date;
    const time_t seconds = timegm(&parts);
    day = static_cast<std::int64_t>(seconds) / kSecondsPerDay;
    return true;
}

}  // namespace

AccessLog::AccessLog(AccessLogPlace place, ClockFunction clock) : place_(std::move(place)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return GetCurrentInstant(); };
    std::error_code ignored;
    std::filesystem::create_directories(place_.folder, ignored);
    DeleteExpired(clock_());
}

AccessLog::~AccessLog() {
    if (file_) std::fclose(file_);
}

std::string AccessLog::FileNameFor(Instant when) const {
    return place_.stem + "-" + DateText(UtcTime(when)) + place_.extension;
}

std::size_t AccessLog::DeleteExpired(Instant now) {
    if (place_.expirationDays == 0) return 0;
    const std::int64_t oldestKept = DayNumber(now) - static_cast<std::int64_t>(place_.expirationDays) + 1;
    const std::string prefix = place_.stem + "-";
    std::size_t deleted = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(place_.folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 10 + place_.extension.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - place_.extension.size(), std::string::npos, place_.extension) != 0)
            continue;
        std::int64_t day = 0;
        if (!ParseDay(name.substr(prefix.size(), 10), day) || day >= oldestKept) continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && std::filesystem::remove(entry.path(), ignored)) ++deleted;
    }
    return deleted;
}

void AccessLog::OpenFor(Instant now) {
    const std::string name = FileNameFor(now);
    if (file_ && name == openName_) return;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        DeleteExpired(now);  // a new day
    }
    file_ = std::fopen((std::filesystem::path(place_.folder) / name).c_str(), "ae");
    openName_ = file_ ? name : std::string();
}

std::string AccessLog::FormatLine(const RequestRecord& record) {
    in_addr address{};
    address.s_addr = htonl(record.clientAddress);
    char client[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, client, sizeof client);
    std::string requestLine;
    if (record.request)
        requestLine = record.request->method + " " + record.request->target + " HTTP/1." +
                      std::to_string(record.request->versionMinor);
    else
        requestLine = record.url;
    const std::int64_t millis = (record.finished.GetMicroseconds() - record.started.GetMicroseconds()) / 1000;
    return TimestampText(UtcTime(record.started)) + " " + client + " \"" + Escaped(requestLine) + "\" " +
           std::to_string(record.status) + " " + std::to_string(record.bytesSent) + " " +
           std::to_string(millis < 0 ? 0 : millis) + "ms " + (record.completed ? "completed" : "broken");
}

void AccessLog::LogRequest(const RequestRecord& record) {
    const std::string line = FormatLine(record) + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    OpenFor(clock_());
    if (!file_) return;  // the log folder is gone or unwritable: the server goes on
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}
