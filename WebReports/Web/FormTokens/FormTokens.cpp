/*
 * Derives a login's form token from its session key, puts it into outgoing forms and compares it
 * with the one that comes back. No issued token is kept: the writing and the checking side both
 * run MakeFormToken on the context's session key, so they agree as long as the login is the same.
 * TakePostedFormToken has to run before HasValidFormToken or CheckFormToken, as it fills the
 * posted token that they compare.
 */
#include "WebReports/Web/FormTokens/FormTokensInternal.h"

#include <sodium.h>

#include <algorithm>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// Separates the form tokens from any other digest made of a session token.
constexpr std::string_view kTokenPurpose = "vantrel web reports form token 1";

}  // namespace

std::string MakeFormToken(std::string_view secret) {
    // Without this an empty secret would be hashed to a valid-looking token; MatchesFormToken
    // relies on the empty result to refuse it.
    if (secret.empty()) return std::string();
    // sodium_init may be called again once the library is set up; only a negative result is a
    // failure.
    if (sodium_init() < 0) throw PasswordHashingError("The cryptography library could not be set up.");
    unsigned char digest[32];
    crypto_generichash_state state;
    // The secret is the key: a key of more than the largest key size is
    // hashed first, as BLAKE2b's own keyed mode cannot take it.
    unsigned char key[crypto_generichash_KEYBYTES_MAX];
    std::size_t keySize = secret.size();
    // A short secret is hashed too: "x" is 1 byte, below the minimum of 16, and becomes a 64-byte
    // key, while a 32-byte secret is copied as it is.
    if (keySize > sizeof key || keySize < crypto_generichash_KEYBYTES_MIN) {
        crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                           nullptr, 0);
        keySize = sizeof key;
    } else {
        std::copy(secret.begin(), secret.end(), key);
    }
    crypto_generichash_init(&state, key, keySize, sizeof digest);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kTokenPurpose.data()),
                              kTokenPurpose.size());
    crypto_generichash_final(&state, digest, sizeof digest);
    // The key holds the secret itself or a hash of it; unlike memset, this wipe is not optimised
    // away.
    sodium_memzero(key, sizeof key);
    // Two digits for each of the 32 bytes and the closing zero: 65 characters.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

bool MatchesFormToken(std::string_view secret, std::string_view posted) {
    const std::string expected = MakeFormToken(secret);
    // The sizes must agree first, because sodium_memcmp reads expected.size() bytes from both
    // texts.
    if (expected.empty() || posted.size() != expected.size()) return false;
    return sodium_memcmp(expected.data(), posted.data(), expected.size()) == 0;
}

void TakePostedFormToken(URLParameters& parameters, bool posted, WebReportsDataContext& context) {
    std::string token;
    if (parameters.HasParameter(kFormTokenParameter)) {
        const URLParameter parameter = parameters.TakeParameter(kFormTokenParameter);
        if (parameter.GetValues().size() == 1) token = parameter.GetValues().front();
    }
    // Set for a link too, with an empty text, so that its token is removed from the parameters but
    // not kept.
    context.SetPostedFormToken(posted ? token : std::string());
}

std::string GetFormToken(const WebReportsDataContext& context) { return MakeFormToken(context.GetSessionKey()); }

void WriteFormTokenInput(WebReportsHTML& writer, const WebReportsDataContext& context) {
    writer.WriteHiddenInput(kFormTokenParameter, GetFormToken(context));
}

void AddFormToken(URLParameters& parameters, const WebReportsDataContext& context) {
    // A value left from an earlier request would make two, and TakePostedFormToken keeps nothing
    // when a token is repeated.
    parameters.Remove(kFormTokenParameter);
    parameters.AddValue(kFormTokenParameter, GetFormToken(context));
}

bool HasValidFormToken(const WebReportsDataContext& context) {
    return MatchesFormToken(context.GetSessionKey(), context.GetPostedFormToken());
}

bool CheckFormToken(PageContext& page, std::string_view title) {
    if (HasValidFormToken(page.dataContext)) return true;
    // The status is set first, since WriteErrorPage begins by writing the response head.
    page.writer.SetHTTPStatus("403 Forbidden");
    WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                   LocalizeText("This change was not sent by a form of your current login, so nothing was changed. "
                                "Open the page again and repeat the change."));
    return false;
}
