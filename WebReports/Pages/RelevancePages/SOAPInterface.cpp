/*
 * Turns a SOAP envelope into an expression with its credentials, and turns answers, faults and the
 * WSDL template into XML documents. InstallSOAPInterface hands the request reader, the WSDL writer
 * and the fault writer over as callbacks, so it has to run before they can be used. Reading goes
 * from the XML tree through a check of its shape to a content record, with failures kept as error
 * text. The writers build their whole document as a string before they send the HTTP head. The one
 * state kept between calls is the set of WSDL values, fixed at first use.
 */
#include "WebReports/Pages/RelevancePages/SOAPInterfaceInternal.h"

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/SOAPRequestParser.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/LoginGate.h"

// A false result with an empty error means a wrong shape, which ParseSOAPMessage then puts into
// words, so error has to be empty on entry. The other outputs are filled as the parameters are met
// and can be partly set when the result is false.
bool ParseSOAPRelevanceRequest(const XMLNode& envelope, std::string& expression, std::string& username,
                               std::string& password, std::string& error) {
    const std::size_t children = envelope.GetChildCount();
    if (envelope.GetName() != "Envelope" || children == 0 || children > 2) return false;
    if (children == 2 && envelope.GetChild(0).GetName() != "Header") return false;
    // The body is the last child: index 0 when it stands alone, index 1 after a Header. The test
    // for zero children above keeps the unsigned children - 1 from wrapping around.
    const XMLNode& body = envelope.GetChild(children - 1);
    if (body.GetName() != "Body" || body.GetChildCount() != 1) return false;
    const XMLNode& operation = body.GetChild(0);
    if (operation.GetName() != "GetRelevanceResult") {
        error = LocalizeText("Unknown method");
        return false;
    }
    // The parameters may come in any order, and a repeated one overwrites the earlier value. An
    // unknown name ends the reading at once, even when all three values are already there.
    for (const auto& parameter : operation.GetChildren()) {
        const std::string value = FromUTF8Text(ConstData(parameter->GetText()));
        if (parameter->GetName() == "username") {
            username = value;
        } else if (parameter->GetName() == "password") {
            password = value;
        } else if (parameter->GetName() == "relevanceExpr") {
            expression = value;
        } else {
            error = LocalizeTextWithArgument("Invalid parameter: {param}", parameter->GetName());
            return false;
        }
    }
    // An empty element counts as missing, just like one that was not sent.
    if (!username.empty() && !password.empty() && !expression.empty()) return true;
    error = LocalizeText("Missing parameter");
    return false;
}

bool ParseSOAPMessage(std::string_view body, std::string& expression, std::string& username, std::string& password,
                      std::string& error) {
    std::unique_ptr<XMLNode> tree;
    try {
        tree = ParseXMLTree(ConstData(body));
    } catch (const std::exception& failure) {
        error = failure.what();
        LogStream("debug") << "XML Parser Error: " << error;
        return false;
    }
    const bool parsed = ParseSOAPRelevanceRequest(*tree, expression, username, password, error);
    // Only a failure without a text of its own gets the general one, so "Unknown method" and the
    // parameter errors stay as they are.
    if (!parsed && error.empty()) error = LocalizeText("Invalid SOAP Message.");
    return parsed;
}

SOAPRequestContent ReadSOAPRequest(std::string_view envelope) {
    SOAPRequestContent content;
    // When readable is false, error says why, and the other fields may hold whatever was read
    // before the failure.
    content.readable =
        ParseSOAPMessage(envelope, content.expression, content.userName, content.password, content.error);
    return content;
}

std::string MakeSOAPRelevanceResponse(const std::vector<std::string>& answers, const std::string& targetNamespace) {
    std::string text;
    StringReceiver receiver(text);
    XMLWriter writer(receiver, 0);
    writer.WriteDeclaration(true);
    writer.StartElement("soapenv:Envelope");
    writer.WriteAttributeText("xmlns:soapenv", kSOAPEnvelopeNamespace);
    writer.StartElement("soapenv:Body");
    writer.StartElement("GetRelevanceResultResponse");
    // As the default namespace this covers the unprefixed response element and the "a" elements in
    // it, while Envelope and Body keep their soapenv prefix.
    writer.WriteAttributeText("xmlns", ToUTF8Text(ConstData(targetNamespace)));
    for (const std::string& answer : answers) {
        writer.StartElement("a");
        writer.WriteText(ToUTF8Text(ConstData(answer)));
        writer.EndElement();
    }
    // The envelope, body and response elements have no EndElement of their own; the document is
    // complete only after Finish, so text is returned after it.
    writer.Finish();
    return text;
}

void WriteSOAPRelevanceResponse(const std::vector<std::string>& answers, WebReportsHTML& writer) {
    const std::string document = MakeSOAPRelevanceResponse(answers, GetWSDLValues().targetNamespace);
    writer.WriteHTTPHead("text/xml", "");
    writer.WriteDocument(document);
}

std::string MakeSOAPFault(std::string_view faultCode, std::string_view faultString, std::string_view language) {
    std::string text;
    StringReceiver receiver(text);
    XMLWriter writer(receiver, 0);
    writer.WriteDeclaration(true);
    writer.StartElement("env:Envelope");
    writer.WriteAttributeText("xmlns:env", kSOAPEnvelopeNamespace);
    writer.StartElement("env:Body");
    writer.StartElement("env:Fault");
    // faultcode and faultstring carry no prefix, as SOAP 1.1 has them, and no default namespace is
    // declared here that would take them in.
    writer.StartElement("faultcode");
    writer.WriteText(ToUTF8Text(ConstData(faultCode)));
    writer.EndElement();
    writer.StartElement("faultstring");
    writer.WriteAttributeText("xml:lang", ToUTF8Text(ConstData(language)));
    writer.WriteText(ToUTF8Text(ConstData(faultString)));
    writer.EndElement();
    writer.Finish();
    return text;
}

void WriteSOAPFaultDocument(WebReportsHTML& writer, std::string_view faultCode, std::string_view faultString) {
    const std::string document =
        MakeSOAPFault(faultCode, faultString, WebReportsConfiguration::Instance().GetLanguage());
    writer.WriteHTTPHead("text/xml", "");
    writer.WriteDocument(document);
}

std::string GetWebReportsServiceURL() {
    const WebReportsConfiguration::Settings settings = WebReportsConfiguration::Instance().GetSettings();
    // Any nonzero flag selects https. The port is written even when it is the scheme's default, so
    // the text has one form for all settings.
    return std::string(settings.useSSLFlag != 0 ? "https" : "http") + "://" + settings.hostName + ":" +
           settings.portNumber + "/webreports";
}

const WSDLValues& GetWSDLValues() {
    // The static is initialized once, also when several threads call first. Settings changed later
    // do not alter the values, so the configuration has to be loaded before the first call.
    static const WSDLValues values = [] {
        const std::string url = GetWebReportsServiceURL();
        return WSDLValues{url + "?wsdl", url, url};
    }();
    return values;
}

namespace {

void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string FillWSDLTemplate(std::string text, const WSDLValues& values) {
    ReplaceAll(text, "??tns??", values.targetNamespace);
    ReplaceAll(text, "??action??", values.action);
    ReplaceAll(text, "??location??", values.location);
    return text;
}

std::string MakeWSDLDocument() {
    const std::string path = WebReportsConfiguration::Instance().GetWSDLPath();
    // The template is read anew for each document, so an edited file shows at the next request,
    // while the values put into it stay fixed.
    return FillWSDLTemplate(ReadFileToString(FileLocation(path)), GetWSDLValues());
}

void ServeWSDL(WebReportsHTML& writer) {
    // Made before the head is written, so that a template that cannot be read throws while nothing
    // of the answer is out yet.
    const std::string document = MakeWSDLDocument();
    writer.WriteHTTPHead("text/xml", "");
    writer.WriteDocument(document);
}

void InstallSOAPInterface() {
    SetSOAPRequestParser(&ReadSOAPRequest);
    SetWSDLWriter(&ServeWSDL);
    SetSOAPFaultWriter([](WebReportsHTML& writer, std::string_view code, std::string_view text) {
        WriteSOAPFaultDocument(writer, code, text);
    });
}
