#pragma once
// The SOAP 1.1 relevance service: one operation, GetRelevanceResult
// (username, password, relevanceExpr), answered with the expression's values
// as "a" elements, or a fault. The envelope's elements are matched by their
// local names (namespace prefixes are ignored); the request-body parser
// reads it through ParseSOAPMessage, the login gate checks the credentials
// and answers refused logins with a fault, and the page
// "EvaluateRelevanceSOAP" evaluates (RelevancePages.h).
//
// The WSDL document is a template file (the configuration's "wsdl" path)
// whose "??tns??", "??action??" and "??location??" are replaced by the
// server's URL ("?wsdl" after it for the target namespace), computed once.

#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/XML/XMLNode.h"

class WebReportsHTML;
struct SOAPRequestContent;

inline constexpr const char* kSOAPEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

// False with an error text for a body that is no well-formed XML (logged
// with "XML Parser Error: "), "Invalid SOAP Message." for a wrong envelope,
// or the operation's own errors.
bool ParseSOAPMessage(std::string_view body, std::string& expression, std::string& username, std::string& password,
                      std::string& error);
// The envelope's shape: false without an error text when the envelope is
// wrong; "Unknown method", "Invalid parameter: <name>" and "Missing
// parameter" otherwise. Values arrive UTF-8 and are given in the page
// encoding.
bool ParseSOAPRelevanceRequest(const XMLNode& envelope, std::string& expression, std::string& username,
                               std::string& password, std::string& error);
// The reader the request body installs (SetSOAPRequestParser).
SOAPRequestContent ReadSOAPRequest(std::string_view envelope);

void WriteSOAPRelevanceResponse(const std::vector<std::string>& answers, WebReportsHTML& writer);
// A fault, with the status of a normal answer (the login gate's
// WriteSOAPFault writes it once this interface is installed).
void WriteSOAPFaultDocument(WebReportsHTML& writer, std::string_view faultCode, std::string_view faultString);

// The server's URL: scheme, "://", host name, ":", port, "/webreports".
std::string GetWebReportsServiceURL();
// The three substitution values, computed at the first call.
struct WSDLValues {
    std::string targetNamespace;
    std::string action;
    std::string location;
};
const WSDLValues& GetWSDLValues();
// The template with every placeholder replaced, in the order tns, action,
// location. The file errors propagate.
std::string MakeWSDLDocument();
void ServeWSDL(WebReportsHTML& writer);

// Installs the SOAP reader, the WSDL and fault writers of the login gate.
void InstallSOAPInterface();
