#pragma once
// The site-directory request of the program's HTTP client: the headers a
// signed site listing is asked for with, the reply headers read from it, and
// the cache buster that keeps proxies from answering it from a cache. The
// root server's gather asks upstream with it; the site loader asks the gather
// mirror.

#include <cstdint>
#include <string>

#include "Windows/GetPost/HeaderHandler.h"

// The request headers of a listing request and the reply headers it reads.
// Header names are matched as written (lower case) at the start of a line;
// the first occurrence of each counts.
class DirectoryHeaderHandler : public HeaderHandler {
public:
    // userAgent: the word of the User-Agent line; clientSiteVersion -1: none
    // sent; lastServerDate empty: none sent; deploymentSerialNumber 0: none sent.
    DirectoryHeaderHandler(const char* userAgent, std::string lastServerDate, std::int32_t clientSiteVersion,
                           bool clientValid, std::uint32_t deploymentSerialNumber);

    void HandleResponseHeadersAsSent(const char* text) override;
    void WriteRequestHeaders(std::string& request) override;

    std::string serverDate;
    std::uint32_t serverSiteVersion = 0;
    std::string localAddressURL;
    std::string diffSiteURL;
    std::string fullSiteURL;
    std::string manyDirListURL;
    std::string allDiffsURL;
    std::string singleFullSiteURL;
    std::uint32_t diffSiteSize = 0;
    std::uint32_t fullSiteSize = 0;
    std::uint32_t singleFullSiteSize = 0;

private:
    std::string lastServerDate_;
    std::int32_t clientSiteVersion_;
    bool clientValid_;
    std::uint32_t deploymentSerialNumber_;
};

// The header value made absolute against the request URL: the request's
// scheme, user info and authority with the value's path. Empty stays empty;
// a value or request URL that cannot be read is returned unchanged.
std::string ResolveReplyURL(const std::string& headerValue, const std::string& requestURL);

// "Time=" + day, month name and hh:mm:ss of the local time without
// separators + "&rand=" + the next number of a minimal-standard generator.
std::string MakeCacheBusterQuery();
