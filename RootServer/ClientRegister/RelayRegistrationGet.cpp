#include "RootServer/ClientRegister/RelayRegistrationGet.h"

#include <algorithm>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/HTTPGet/HandlerHttpGet.h"
#include "RootServer/HTTPGet/HttpErrors.h"
#include "RootServer/StopFlag/ServiceStopFlag.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetStopFunctor.h"

namespace {

constexpr std::size_t kRegistrationReplyLimit = 4096;

class RelayRegistrationHandler : public HttpHandlerBase {
public:
    RelayRegistrationHandler(std::string url, std::string relayedFor, GetStopFunctor* stop)
        : url_(std::move(url)), relayedFor_(std::move(relayedFor)), stop_(stop) {}

    Stringy GetUrl() override { return url_; }
    void WriteRequestHeaders(std::string& request) override {
        request += std::string("User-Agent: VNTRelay ") + kClientRegisterVersion + "\r\n";
        if (!relayedFor_.empty()) request += std::string(kRelayedAgentHeader) + ": " + relayedFor_ + "\r\n";
    }
    void HandleResponseHeaders(const char*) override {}
    void SetStatus(int status) override { answer_.status = status; }
    void SetContentLength(int) override {}
    void HeadersDone() override {}
    void BeginBody() override {}
    void ReceiveBody(const char* data, std::size_t length) override {
        const std::size_t room = kRegistrationReplyLimit - std::min(kRegistrationReplyLimit, answer_.body.size());
        answer_.body.append(data, std::min(length, room));
    }
    void EndBody() override {}
    void SetStatusText(const char*) override {}
    void CheckAbort() override {
        if (IsServiceStopping() || (stop_ != nullptr && stop_->ShouldStop())) throw RelayRegistrationStopped();
    }

    const RelayRegistrationExchange& Answer() const { return answer_; }

private:
    std::string url_;
    std::string relayedFor_;
    GetStopFunctor* stop_;
    RelayRegistrationExchange answer_;
};

}  // namespace

RelayRegistrationExchange GetAsRelay(const std::string& url, const ClientRegisterConfiguration& configuration,
                                     const std::string& relayedFor, std::chrono::seconds timeout,
                                     GetStopFunctor* stop) {
    RelayRegistrationHandler handler(url, relayedFor, stop);
    GetPostConnectionSettings settings(
        configuration.ProxyUser.c_str(), configuration.ProxyPass.c_str(), nullptr, nullptr,
        configuration.ProxyServer.empty() ? nullptr : configuration.ProxyServer.c_str(),
        configuration.ProxyServer.empty() ? std::uint16_t{0} : static_cast<std::uint16_t>(configuration.ProxyPort));
    const auto failed = [&](const std::string& what) { return RelayRegistrationFailed(what); };
    try {
        HandlerHttpGet(handler, settings, TimeInterval::Seconds(timeout.count()));
    } catch (const Http_err_BAD_SERVERNAME&) {
        throw failed("the parent's host name could not be resolved");
    } catch (const Http_err_SOCKET_CONNECT&) {
        throw failed("no connection to the parent could be made");
    } catch (const Http_err_SOCKET_SEND&) {
        throw failed("the request could not be sent");
    } catch (const Http_err_SOCKET_RECEIVE&) {
        throw failed("no answer came within " + std::to_string(timeout.count()) + " s, or it broke off");
    } catch (const Http_err_SHORT_RESPONSE&) {
        throw failed("the answer broke off");
    } catch (const Http_err_PROTOCOL&) {
        throw failed("the parent's address is no http:// one");
    } catch (const Http_err_AuthenticationFailed&) {
        throw failed("the proxy or the parent refused the credentials");
    } catch (const Http_err_SOCKET_START&) {
        throw failed("no socket could be made");
    } catch (const Http_err_SOCKET_CREATE&) {
        throw failed("no socket could be made");
    }
    return handler.Answer();
}
