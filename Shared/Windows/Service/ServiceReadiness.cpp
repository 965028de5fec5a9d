#include "Windows/Service/ServiceReadiness.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <utility>

ServiceReadiness::ServiceReadiness(std::string service, Reporting reporting)
    : service_(std::move(service)), reporting_(std::move(reporting)) {}

void ServiceReadiness::Ready(const std::string& what) {
    std::lock_guard guard(lock_);
    if (loggedIn_) return;
    loggedIn_ = true;
    lastFailure_.clear();
    if (!readyReported_) {
        readyReported_ = true;
        if (reporting_.ready) reporting_.ready();
    } else if (reporting_.statusLine) {
        reporting_.statusLine("Running");
    }
    if (reporting_.log) reporting_.log(service_ + " is ready: logged into " + what + ".");
}

namespace {

// A reason on one line: a driver's message may run over several, and the
// status line goes to the daemon manager as one assignment of a
// newline-separated list.
std::string OnOneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

}  // namespace

void ServiceReadiness::NotReady(const std::string& why) {
    std::lock_guard guard(lock_);
    loggedIn_ = false;
    const std::string text = service_ + (readyReported_ ? " cannot work: " : " is not ready: ") + OnOneLine(why);
    // Said once while the reason stays (the service tries again every few
    // seconds, and its own line says each failure).
    if (text == lastFailure_) return;
    lastFailure_ = text;
    if (reporting_.statusLine) reporting_.statusLine(text);
    if (reporting_.log) reporting_.log(text);
}

bool ServiceReadiness::IsReady() const {
    std::lock_guard guard(lock_);
    return loggedIn_;
}

std::string DatabasePasswordSource(const std::string& settingsPassword) {
    if (!settingsPassword.empty()) return "the password of its settings";
    if (const char* file = std::getenv("PGPASSFILE"); file && *file) return "the password in " + std::string(file);
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && *variable) {
        home = variable;
    } else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    return "the password in " + home + "/.pgpass";
}
