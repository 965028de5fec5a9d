/*
 * Drives the headless browser through one page load and one print, and returns the PDF as bytes.
 * Control runs in a fixed order: the request filter goes in, a blank page is opened and attached
 * to, its events are switched on, and only then does it navigate. The answer's status and the end
 * of loading decide whether printing starts. Failures leave as exceptions, which also closes the
 * browser; only the attempt to read a refused page's text swallows its own.
 */
#include "WebReports/PDFMaker/Program/PrintPage.h"

#include <sodium.h>

#include "WebReports/PDFMaker/Program/BrowserAccount.h"
#include "WebReports/PDFMaker/Program/BrowserNetwork.h"
#include "WebReports/PDFMaker/Program/DevToolsPipe.h"

namespace {

std::string DecodeBase64(const std::string& text) {
    // Four characters carry at most three bytes, so the room always suffices: 8 characters get 2 *
    // 3 + 3 = 9 bytes for at most 6.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure. With no end pointer passed, unparsed trailing characters fail the decoding too.
    if (sodium_init() < 0 ||
        sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        throw PDFMakerFailure("The browser's PDF could not be decoded.");
    bytes.resize(length);
    return bytes;
}

// Works in one pass over the source, so the ampersands it adds are not escaped again: "a<b"
// becomes "a&lt;b".
std::string EscapeForHTML(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// The first line of a refused page's text (at most 200 bytes), which says
// why it was refused; "" when the browser cannot give it.
std::string RefusalText(DevToolsPipe& browser, const std::string& session, const nlohmann::json& response,
                        DevToolsPipe::Clock::time_point deadline) {
    try {
        const std::string request = response["params"].value("requestId", "");
        // The body is complete only once its request has finished, so this waits for that very
        // request before asking for it.
        browser.WaitForEvent(
            [&](const nlohmann::json& event) {
                return event.value("method", "") == "Network.loadingFinished" &&
                       event["params"].value("requestId", "") == request;
            },
            deadline);
        const nlohmann::json body =
            browser.Call("Network.getResponseBody", {{"requestId", request}}, session, deadline);
        // A base64 body is one the browser did not take for text, so it offers no sentence to
        // quote.
        if (body.value("base64Encoded", false)) return std::string();
        std::string text = body.value("body", "");
        text = text.substr(0, text.find_first_of("\r\n"));
        if (text.size() > 200) text.resize(200);
        return text;
    } catch (const std::exception&) {
        // The reason is only an extra: even a timeout here must not replace the caller's message
        // about the status.
        return std::string();
    }
}

}  // namespace

std::string MakePrintTemplate(const std::string& text) {
    // An empty string would make the browser print its own default header or footer.
    if (text.empty()) return "<span></span>";
    return "<div style=\"font-size:9px; width:100%; text-align:center; margin:0 1cm;\">" + EscapeForHTML(text) +
           "</div>";
}

std::string PrintPageToPDF(const std::string& address, const std::string& header, const std::string& footer,
                           const PrintLimits& limits) {
    // Declaration order matters: the browser is destroyed first, while its folder and the network
    // object its filter refers to still exist.
    const BrowserNetwork network(address);
    const std::optional<UserToken> account = BrowserAccountToSwitchTo();
    const BrowserFolder folder(account);
    DevToolsPipe browser({FindBrowserProgram(), folder.Path(), network.BrowserSwitches(), account});
    auto deadline = DevToolsPipe::Clock::now() + limits.load;

    // Every request of every page, frame and worker of the browser waits
    // for its answer here, before the page is even opened.
    browser.SetRequestFilter([&network](const nlohmann::json& request, const std::string&) {
        return network.Allows(request.value("method", ""), request.value("url", ""));
    });
    // The empty session addresses the browser itself, not one page.
    browser.Call("Fetch.enable", {{"patterns", nlohmann::json::array({{{"urlPattern", "*"}}})}}, "", deadline);
    const std::string target =
        browser.Call("Target.createTarget", {{"url", "about:blank"}}, "", deadline).value("targetId", "");
    const std::string session =
        browser.Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, "", deadline)
            .value("sessionId", "");
    // Both event domains must be on before navigating, or the events awaited below would not be
    // reported.
    browser.Call("Page.enable", nlohmann::json::object(), session, deadline);
    browser.Call("Network.enable", nlohmann::json::object(), session, deadline);
    const nlohmann::json navigation = browser.Call("Page.navigate", {{"url", address}}, session, deadline);
    // Set when no page was obtained, such as for a failed connection; an HTTP error status is
    // caught further down.
    if (navigation.contains("errorText"))
        throw PDFMakerFailure("The report page could not be fetched: " + navigation["errorText"].get<std::string>());
    const std::string frame = navigation.value("frameId", "");
    const nlohmann::json response = browser.WaitForEvent(
        [&](const nlohmann::json& event) {
            // The frame check keeps an embedded frame's document from passing for the page's own
            // answer.
            return event.value("method", "") == "Network.responseReceived" &&
                   event["params"].value("type", "") == "Document" && event["params"].value("frameId", "") == frame;
        },
        deadline);
    const int status = response["params"]["response"].value("status", 0);
    if (status < 200 || status >= 300) {
        const std::string why = RefusalText(browser, session, response, deadline);
        throw PDFMakerFailure("The report page answered with the HTTP status " + std::to_string(status) +
                              (why.empty() ? "." : ": " + why));
    }
    // The page's load ends with its load event, or, for a page that sets out
    // for another address before that (a navigation refused above), with
    // the frame stopping to load without one. Only a stop after the page's
    // answer counts.
    const auto stopped = [&](const nlohmann::json& event) {
        return event.value("method", "") == "Page.frameStoppedLoading" && event.contains("params") &&
               event["params"].value("frameId", "") == frame;
    };
    // Drops only stops, so a load event already queued still ends the wait below.
    browser.DropQueuedEvents(stopped);
    browser.WaitForEvent(
        [&](const nlohmann::json& event) {
            return event.value("method", "") == "Page.loadEventFired" || stopped(event);
        },
        deadline);

    // Printing gets its full limit afresh, however much time loading used.
    deadline = DevToolsPipe::Clock::now() + limits.print;
    const bool frameTexts = !header.empty() || !footer.empty();
    const nlohmann::json printed = browser.Call("Page.printToPDF",
                                                {{"printBackground", true},
                                                 {"displayHeaderFooter", frameTexts},
                                                 {"headerTemplate", MakePrintTemplate(header)},
                                                 {"footerTemplate", MakePrintTemplate(footer)}},
                                                session, deadline);
    return DecodeBase64(printed.value("data", ""));
}
