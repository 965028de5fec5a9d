#pragma once
// The seam between the request parameters and the SOAP relevance interface:
// a posted body that starts like an XML document is a SOAP envelope, and the
// relevance pages install the reader that takes the expression and the
// credentials out of it. Until one is installed every envelope is unreadable.

#include <string>
#include <string_view>

struct SOAPRequestContent {
    bool readable = false;
    std::string expression;
    std::string userName;
    std::string password;
    std::string error;  // why the envelope could not be read
};

using SOAPRequestParser = SOAPRequestContent (*)(std::string_view envelope);

// Installs the reader (null restores the default, which reads nothing).
void SetSOAPRequestParser(SOAPRequestParser parser);
SOAPRequestContent ParseSOAPRequest(std::string_view envelope);

// Whether a posted body is read as an envelope: it starts with "<?xml" or
// "<SOAP-ENV" (ASCII case ignored).
bool LooksLikeSOAPEnvelope(std::string_view body);
