// Fuzz target of the SOAP relevance interface's reader: any posted body is
// read as an envelope for its expression and credentials, as the server
// does before any login.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "WebReports/Base/Request/SOAPRequestParser.h"
#include "WebReports/Pages/RelevancePages/SOAPInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string expression;
    std::string username;
    std::string password;
    std::string error;
    static_cast<void>(LooksLikeSOAPEnvelope(body));
    static_cast<void>(ParseSOAPMessage(body, expression, username, password, error));
    return 0;
}
