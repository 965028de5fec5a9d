// Filling URLParameters from query texts, posted forms and SOAP envelopes.

#include <atomic>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "WebReports/Request/MultipartFormData.h"
#include "WebReports/Request/SOAPRequestParser.h"
#include "WebReports/Request/URLParameters.h"

namespace {

SOAPRequestContent ReadNoEnvelope(std::string_view) {
    SOAPRequestContent content;
    content.error = "The SOAP relevance interface is not available in this server.";
    return content;
}

std::atomic<SOAPRequestParser> installedParser{nullptr};

// Whether the text begins with the literal, ASCII case ignored.
bool StartsWithIgnoringCase(std::string_view text, std::string_view literal) {
    return text.size() >= literal.size() &&
           EqualsIgnoringCase(ConstData(text.substr(0, literal.size())), ConstData(literal));
}

// A decoded name or value ends at its first NUL byte.
std::string UpToNul(const StringPL& text) { return std::string(text.c_str()); }

}  // namespace

TooManyURLParameters::TooManyURLParameters() : ExceptionPL("The request has too many parameters.") {}

void SetSOAPRequestParser(SOAPRequestParser parser) { installedParser = parser; }

SOAPRequestContent ParseSOAPRequest(std::string_view envelope) {
    const SOAPRequestParser parser = installedParser.load();
    return parser == nullptr ? ReadNoEnvelope(envelope) : parser(envelope);
}

bool LooksLikeSOAPEnvelope(std::string_view body) {
    return StartsWithIgnoringCase(body, "<SOAP-ENV") || StartsWithIgnoringCase(body, "<?xml");
}

void URLParameters::ParseQueryString(std::string_view text) {
    if (LooksLikeSOAPEnvelope(text)) {
        const SOAPRequestContent content = ParseSOAPRequest(text);
        if (content.readable) {
            AddValue("soapExpr", content.expression);
            AddValue("page", "EvaluateRelevanceSOAP");
            AddValue("Username", content.userName);
            AddValue("Password", content.password);
        } else {
            AddValue("soapExpr", "");
            AddValue("Username", "");
            AddValue("soapError", content.error);
        }
        return;
    }
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::size_t separators = 0;
    for (const char c : text) separators += c == '&' || c == ';' ? 1 : 0;
    if (separators >= kMostQueryPairs) throw TooManyURLParameters();
    for (const auto& pair : ParseQueryPairs(ConstData(text))) AddValue(UpToNul(pair.first), UpToNul(pair.second));
}

void URLParameters::ParseFormData(std::string_view body, std::string_view contentType) {
    const std::string boundary = FindFormDataBoundary(contentType);
    if (!boundary.empty()) {
        ParseMultipartBody(body, boundary);
        return;
    }
    Clear();
    ParseQueryString(body);
}

void URLParameters::ParseMultipartBody(std::string_view body, std::string_view boundary) {
    Clear();
    for (FormDataPart& part : ReadFormDataParts(body, boundary)) {
        if (part.hasFileName) AddValue("wr__filename", part.fileName);
        AddValue(part.name, std::move(part.value), part.contentType);
    }
}
