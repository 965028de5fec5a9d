#include "RootServer/ClientRegister/ParentRegistration.h"

#include <algorithm>
#include <ctime>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/ClientRegister/ParentRegistrationInternal.h"
#include "RootServer/ClientRegister/RegistrationReplyReader.h"
#include "RootServer/ClientRegister/RelayRegistrationGet.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/LogRateLimit.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Settings/Configuration.h"

namespace {

constexpr int kOwnIDScope = 1;      // ComputerID: a machine setting
constexpr int kParentURLScope = 2;  // the client register's ParentRelayURL: agent-style
constexpr std::uint32_t kRetrySeconds = 60;
constexpr std::chrono::seconds kRegistrationTimeout{60};
constexpr const char* kParentRegisterPath = "/cgi-bin/vivazododuvo/ClientRegister.exe";

void WriteOwnComputerID(std::uint64_t id) {
    // The setting is read as a 32-bit number first, as a 64-bit one when
    // that gives 0; the ids a parent makes fit in 32 bits.
    if (id <= 0xFFFFFFFFu) {
        if (!WriteConfigurationNumber(kOwnIDScope, "DoravavuveVorovu", "GlobalOptions", "ComputerID",
                                      static_cast<std::uint32_t>(id)))
            throw ExceptionPL("the setting ComputerID could not be written");
        return;
    }
    if (!ConfigurationImplementation::WriteNumber64(kOwnIDScope, "DoravavuveVorovu", "GlobalOptions", "ComputerID",
                                                    static_cast<std::int64_t>(id)))
        throw ExceptionPL("the setting ComputerID could not be written");
}

void LogRegistrationFailure(const std::string& url, const std::string& reason, std::uint32_t retrySeconds) {
    static LogRateLimit limit;
    if (const auto heldBack = limit.Admit())
        LogStream("critical") << "ClientRegister: could not register with the parent relay " << url << " as its child "
                              << "relay: " << reason << "; trying again in " << retrySeconds << " s"
                              << HeldBackNote(*heldBack);
}

}  // namespace

std::string ParentRegistrationURL(const std::string& clientRegisterParentURL, const std::string& gatherParentURL) {
    if (gatherParentURL.empty()) return {};
    if (!clientRegisterParentURL.empty()) return clientRegisterParentURL;
    const std::size_t scheme = gatherParentURL.find("://");
    if (scheme == std::string::npos || scheme == 0) return {};
    const std::size_t path = gatherParentURL.find_first_of("/?#", scheme + 3);
    const std::string origin = gatherParentURL.substr(0, path);
    if (origin.size() == scheme + 3) return {};
    return origin + kParentRegisterPath;
}

std::string BuildParentRegistrationRequest(const std::string& registerURL, std::uint64_t presentedID,
                                           std::uint32_t sequence) {
    std::string url = registerURL;
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "RequestType=RegisterMe60&Body=";
    if (presentedID != 0) url += FormatUnsignedDecimal(presentedID);
    url += "&IsRelay=1&ClientVersion=";
    url += kClientRegisterVersion;
    url += "&SequenceNumber=" + FormatUnsignedDecimal(sequence);
    return url;
}

ParentRegistrationReply ReadParentRegistrationReply(int status, const std::string& body) {
    ParentRegistrationReply reply;
    const std::vector<std::string> lines = SplitReplyLines(body);
    if (status != 200) {
        reply.reason = "the parent answered with status " + std::to_string(status);
        return reply;
    }
    if (!lines.empty() && lines[0] == "Success" && lines.size() >= 2) {
        const std::uint64_t id = ParseUInt64NumeralWithDefault(ConstData(lines[1]), 0);
        if (id != 0) {
            reply.outcome = ParentRegistrationReply::Outcome::Registered;
            reply.computerID = id;
            return reply;
        }
    }
    if (!lines.empty() && lines[0] == "Invalid Sequence Number") {
        reply.outcome = ParentRegistrationReply::Outcome::InvalidSequence;
        reply.reason = "another machine holds the computer id this relay presented";
        return reply;
    }
    // "RelayRejectClient" and its reason, an "Error: ..." reply, or no
    // client register at all: the reply's first lines say which.
    std::string said;
    for (std::size_t i = 0; i < lines.size() && i < 3; ++i) {
        if (lines[i].empty()) continue;
        said += (said.empty() ? "" : " ") + lines[i];
    }
    reply.reason =
        said.empty() ? "the parent's reply was empty" : "the parent answered \"" + said.substr(0, 300) + "\"";
    return reply;
}

std::string CurrentParentRegistrationURL() {
    return ParentRegistrationURL(
        ConfigurationString(kParentURLScope, kClientRegisterSection, kClientRegisterSubsection, "ParentRelayURL", "")
            .GetText(),
        ReadParentRelayURL());
}

std::uint32_t ParentRegistration::NextSequence() {
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    lastSequence_ = std::max(now, lastSequence_ + 1);
    return lastSequence_;
}

std::uint32_t ParentRegistration::RegisterIfRelay() {
    const std::shared_ptr<const ClientRegisterConfiguration> configuration = CurrentClientRegisterConfiguration();
    const std::uint32_t period = std::max<std::uint32_t>(configuration->ParentRegistrationPeriod, 1);
    const std::string url = CurrentParentRegistrationURL();
    if (url.empty()) return period;
    const std::uint32_t retry = std::min(period, kRetrySeconds);
    const std::uint64_t own = configuration->OwnComputerID;
    try {
        const RelayRegistrationExchange answer = GetAsRelay(BuildParentRegistrationRequest(url, own, NextSequence()),
                                                            *configuration, "", kRegistrationTimeout);
        const ParentRegistrationReply reply = ReadParentRegistrationReply(answer.status, answer.body);
        if (reply.outcome == ParentRegistrationReply::Outcome::InvalidSequence && own != 0) {
            // The id is another machine's now: the next registration asks
            // for a new one.
            WriteOwnComputerID(0);
        }
        if (reply.outcome != ParentRegistrationReply::Outcome::Registered) {
            LogRegistrationFailure(url, reply.reason, retry);
            return retry;
        }
        if (reply.computerID != own) WriteOwnComputerID(reply.computerID);
        if (url != announcedURL_ || reply.computerID != announcedID_) {
            LogStream("status") << "ClientRegister: registered with the parent relay " << url
                                << " as its child relay, computer id " << reply.computerID
                                << "; its notifications reach the agents registered here";
            announcedURL_ = url;
            announcedID_ = reply.computerID;
        }
        return period;
    } catch (const RelayRegistrationStopped&) {
        return retry;
    } catch (...) {
        LogRegistrationFailure(url, DescribeCurrentException(), retry);
        return retry;
    }
}
