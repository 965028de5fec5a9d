/*
 * Looks up and records, for a user name, the addresses and browsers that logins came from. Both
 * paths reduce a place to a kind and a text, the browser's being a digest of its token, and must
 * build them alike or recorded places would no longer be found. Nothing is kept here between
 * calls.
 */
#include "WebReports/Web/Login/KnownLoginPlaces.h"

#include <vector>

#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Web/Login/LoginBrowserTokens.h"

namespace {

constexpr const char* kAddressPlace = "address";
constexpr const char* kBrowserPlace = "browser";

std::string AddressPlaceText(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
           std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

}  // namespace

LoginPlaceOfName FindLoginPlaceOfName(WebReportsODBCDatabase& database, std::string_view name, std::uint32_t address,
                                      std::string_view browserToken, std::int64_t now) {
    LoginPlaceOfName standing;
    standing.browser = LoginBrowserDigest(browserToken);
    std::vector<LoginPlace> asked{{kAddressPlace, AddressPlaceText(address), 0}};
    // With an empty digest only the address is asked about, so browserKnown keeps its default.
    if (!standing.browser.empty()) asked.push_back({kBrowserPlace, standing.browser, 0});
    for (const LoginPlace& found : database.FindLoginPlaces(name, asked, now - kLoginPlaceSeconds)) {
        if (found.kind == kAddressPlace) standing.addressKnown = true;
        if (found.kind == kBrowserPlace) standing.browserKnown = true;
    }
    return standing;
}

void RecordLoginPlaceOfName(WebReportsODBCDatabase& database, std::string_view name, const LoginPlacesToRecord& places,
                            std::int64_t now) {
    std::vector<LoginPlace> recorded;
    if (places.addressChecked) recorded.push_back({kAddressPlace, AddressPlaceText(places.address), now});
    const std::string browser = LoginBrowserDigest(places.newToken);
    if (!browser.empty()) recorded.push_back({kBrowserPlace, browser, now});
    std::vector<LoginPlaceMove> moves;
    const std::string earlier = LoginBrowserDigest(places.earlierToken);
    // Pairs the earlier digest with the new one only when both exist and differ; an unchanged
    // token gives no move.
    if (!browser.empty() && !earlier.empty() && earlier != browser) moves.push_back({kBrowserPlace, earlier, browser});
    // No move is lost here, since a move needs the new digest, which would already have filled the
    // list.
    if (recorded.empty()) return;
    database.RecordLoginPlaces(name, recorded, now, now - kLoginPlaceSeconds, kLoginPlacesOfEachKind, moves);
}
