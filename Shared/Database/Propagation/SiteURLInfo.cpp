/*
 * Takes the last path segment of a parsed URL as the site's short name and classifies the site by
 * that name's prefix. Replacing the segment rebuilds the URL part by part, so whatever is not
 * copied over is lost.
 */
#include "Database/Propagation/SiteURLInfo.h"

#include <vector>

#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLPath.h"

namespace {

// substr stops at the end of the text, so a name shorter than the prefix simply compares unequal.
bool StartsWith(ConstData text, std::string_view prefix) { return text.view().substr(0, prefix.size()) == prefix; }

}  // namespace

SiteURLInfo::SiteURLInfo(ConstData url) : url_(url) {
    if (!url_.HasPath()) return;
    const URLPathIterator last = URLPathIterator::URLPathIteratorAtLast(url_);
    if (!last.AtEnd()) siteName_ = last.GetSegment();
}

bool SiteURLInfo::IsOperatorSite() const { return !siteName_.empty() && StartsWith(siteName_, "opsite"); }

bool SiteURLInfo::IsCustomSite() const { return !siteName_.empty() && StartsWith(siteName_, "CustomSite_"); }

std::string SiteURLInfo::GetMasterActionSiteURL() const { return ReplaceLastPathSegment(url_, "actionsite"); }

std::string ReplaceLastPathSegment(const URLInfo& url, ConstData segment) {
    URLBuilder builder;
    if (url.HasScheme()) builder.SetScheme(url.GetScheme());
    if (url.HasUserInfo()) builder.SetUserInfo(url.GetUserInfo());
    if (url.HasAuthority()) builder.SetAuthority(url.GetAuthority());
    std::vector<ConstData> segments;
    if (url.HasPath()) {
        for (URLPathIterator it(url); !it.AtEnd(); it.Next()) segments.push_back(it.GetSegment());
    }
    // Without a path there is nothing to remove, and pop_back on an empty vector is undefined; the
    // result then has the new segment alone.
    if (!segments.empty()) segments.pop_back();
    // The flag passes kept segments through as already escaped, so "my%20dir" stays unchanged.
    for (const ConstData& kept : segments) builder.AppendPathSegment(kept, true);
    builder.AppendPathSegment(segment);
    return builder.TakeText();
}

bool IsOperatorSiteName(ConstData name) { return StartsWith(name, "opsite"); }
