#include "RootServer/PlugIn/PlugInLogFunctor.h"

#include "RootServer/PlugIn/PlugInRefusalLog.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/Log/StatusUpdater.h"

GenericFunctor::~GenericFunctor() = default;

void GenericFunctor::LogRefusal(std::string_view, std::string_view text) const { Log(text); }

namespace {

// The URL as a line shows it: control bytes as "?", and beyond
// kLoggedURLLength bytes cut, with "... (<n> bytes)" after it.
std::string LoggedPlugInURL(std::string_view url) {
    const std::size_t shown =
        url.size() > PlugInLogFunctor::kLoggedURLLength ? PlugInLogFunctor::kLoggedURLLength : url.size();
    std::string logged(url.substr(0, shown));
    for (char& byte : logged)
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f) byte = '?';
    if (shown < url.size()) logged += "... (" + std::to_string(url.size()) + " bytes)";
    return logged;
}

}  // namespace

PlugInLogFunctor::PlugInLogFunctor(HTTPPlugInInterface& request, const char* prefix)
    : request_(request), prefix_(prefix ? prefix : "") {}

void PlugInLogFunctor::WriteLine(std::string_view text, const std::string& note) const {
    request_.CheckAbort();
    std::string line = "(" + DottedIPv4Address(request_.GetClientAddress()) + ") ";
    line += prefix_;
    line += "(";
    line += LoggedPlugInURL(request_.GetURL().view());
    line += ") ";
    line += text;
    line += note;
    request_.GetStatusUpdater().LogMessage(line);
}

void PlugInLogFunctor::Log(std::string_view text) const { WriteLine(text, std::string()); }

void PlugInLogFunctor::LogRefusal(std::string_view reason, std::string_view text) const {
    const std::optional<std::uint64_t> leftOut = PlugInRefusalLog::Instance().Admit(prefix_ + std::string(reason));
    if (!leftOut) {
        request_.CheckAbort();  // as a line written: the caller learns the client left
        return;
    }
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    WriteLine(text, RefusalsLeftOutNote(*leftOut));
}
