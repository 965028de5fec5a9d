#pragma once
// A site's URL and its short name, the last segment of its path:
// "actionsite" for the master action site, names beginning "opsite" for
// operator sites and "CustomSite_" for custom sites.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/URL/URLInfo.h"

class SiteURLInfo {
public:
    // The URL text must outlive the object.
    explicit SiteURLInfo(ConstData url);

    // The last path segment; empty when the URL has no path or no segment.
    ConstData GetSiteName() const { return siteName_; }
    // The last segment begins with "opsite" / "CustomSite_" (case counts).
    bool IsOperatorSite() const;
    bool IsCustomSite() const;
    // The same URL with "actionsite" as its last segment (scheme, user info,
    // authority and the leading segments kept; query and fragment dropped).
    std::string GetMasterActionSiteURL() const;

    const URLInfo& GetURLInfo() const { return url_; }

private:
    URLInfo url_;
    ConstData siteName_;
};

// The URL with its last path segment replaced: the scheme, user info and
// authority when present, every segment but the last as written, then the
// new segment escaped as a path segment.
std::string ReplaceLastPathSegment(const URLInfo& url, ConstData segment);

// Whether a site name begins with "opsite".
bool IsOperatorSiteName(ConstData name);
