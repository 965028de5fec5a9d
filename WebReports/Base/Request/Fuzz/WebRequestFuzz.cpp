// Fuzz target of the web-reports request readers: the first byte chooses
// the reader (query string, form body with its fields visited first,
// multipart body, cookie header, object identifier); a content type or
// boundary comes first where the reader takes one, up to a NUL byte.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/FormFields.h"
#include "WebReports/Base/Request/MultipartFormData.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"

namespace {

// Calls the reading methods on whatever was parsed, so that input which parses but leaves odd
// contents is exercised too. The sums are only there to use the results. The parameters are taken
// by non-const reference because the last call removes some of them.
void LookAt(URLParameters& parameters) {
    std::size_t bytes = 0;
    for (const auto& [name, parameter] : parameters.GetAll()) {
        bytes += name.size() + parameter.GetContentType().size();
        for (const auto& value : parameter.GetValues()) bytes += value.size();
    }
    static_cast<void>(bytes + parameters.ToQueryString().size() + parameters.GetValueOrEmpty("ID").size());
    static_cast<void>(parameters.GetIntOrDefault("page", 0));
    static_cast<void>(parameters.GetBoolOrDefault("x", false));
    parameters.RemovePasswordParameters();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::size_t reader = input.TakeBelow(5);
    // Readers refuse bad input by throwing, which is an expected outcome here, so standard
    // exceptions are swallowed below. A trap is not an exception and still ends the run.
    try {
        switch (reader) {
            case 0: {
                URLParameters parameters;
                parameters.ParseQueryString(input.TakeRest());
                LookAt(parameters);
                break;
            }
            case 1: {
                const std::string contentType(input.TakeField());
                const std::string body(input.TakeRest());
                // Adds up the decoded sizes of the visited fields. Together they must not exceed
                // the body: decoding "%41" to "A", for instance, turns three bytes into one.
                std::size_t sizes = 0;
                VisitFormFields(body, contentType, [&sizes](const FormField& field) {
                    sizes += field.NameSize() + field.ValueSize();
                    if (field.NameIs("page")) static_cast<void>(field.Value().size());
                });
                // The router does not walk a body that is no larger than the
                // bound of its parameters.
                if (sizes > body.size()) __builtin_trap();
                // The same body and content type now go through the full parser, after the walk
                // that only visits the fields.
                URLParameters parameters;
                parameters.ParseFormData(body, contentType);
                LookAt(parameters);
                break;
            }
            case 2: {
                // The boundary is empty when the content type is not multipart/form-data or names
                // none; ReadFormDataParts then returns no parts.
                const std::string boundary = FindFormDataBoundary(input.TakeField());
                const std::string body(input.TakeRest());
                for (const auto& part : ReadFormDataParts(body, boundary)) static_cast<void>(part);
                URLParameters parameters;
                parameters.ParseMultipartBody(body, boundary);
                LookAt(parameters);
                break;
            }
            case 3: {
                CookieJar jar;
                jar.ParseCookieHeader(input.TakeRest());
                // GetName and GetValue throw for an undefined cookie, hence the check before them.
                for (const auto& cookie : jar.GetRequestCookies())
                    if (cookie.IsDefined()) static_cast<void>(cookie.GetName().size() + cookie.GetValue().size());
                // GetCookie returns a defined cookie even for an absent name, so HasCookie is what
                // tells whether one was sent.
                static_cast<void>(jar.HasCookie("session") && jar.GetCookie("session").IsDefined());
                break;
            }
            default: {
                const std::string identifier(input.TakeRest());
                std::string text;
                std::uint32_t number = 0;
                ParseObjectIdentifier(identifier, text, number);
                std::string first;
                std::string second;
                // The parsed number picks the separator, so both directions get exercised: "a/b/8"
                // is even and splits at the first "/" into "a" and "b/8", while "a/b/7" splits at
                // the last into "a/b" and "7". An identifier whose number cannot be read throws
                // before this line.
                SplitObjectIdentifier(identifier, first, second, number % 2 == 0);
                break;
            }
        }
    } catch (const std::exception&) {}
    return 0;
}
