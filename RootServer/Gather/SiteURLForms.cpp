#include "RootServer/Gather/SiteURLForms.h"

#include "RootServer/Gather/GatherErrors.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPath.h"

namespace {

constexpr std::size_t kHASitePrefixLength = 7;  // "haSite_"

bool StartsIgnoringCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    }
    return true;
}

bool StartsExactly(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string Prefix(const std::string& url) {
    GetSiteTag(url);  // the URL must hold a "/"
    return url.substr(0, url.rfind('/') + 1);
}

// The position of the "_" that ends the server id of a distributed-server
// tag, or npos.
std::size_t ServerIDEnd(const std::string& tag) {
    if (tag.size() <= kHASitePrefixLength) return std::string::npos;
    return tag.find('_', kHASitePrefixLength);
}

// The merged tag of a distributed-server site URL, with the failure texts of
// the caller.
std::string MergedTag(const std::string& url, const char* notHAText, const char* malformedText) {
    if (!IsHASiteURL(url)) throw ExceptionPL(notHAText);
    const std::string tag = GetSiteTag(url);
    const std::size_t end = ServerIDEnd(tag);
    if (end == std::string::npos) throw ExceptionPL(malformedText);
    return tag.substr(end + 1);
}

// A URL parsed with its text kept alive.
struct ParsedURL {
    explicit ParsedURL(const std::string& url) : text(url), info(ConstData(text.data(), text.size())) {}
    std::string text;
    URLInfo info;

    std::string LastSegment() const {
        if (!info.HasPath()) return std::string();
        const URLPathIterator last = URLPathIterator::URLPathIteratorAtLast(info);
        return last.AtEnd() ? std::string() : last.GetSegment().ToString();
    }
    // Scheme, user info and authority (each only when present), then the
    // path text given.
    std::string Rebuild(const std::string& path) const {
        std::string result;
        if (info.HasScheme()) result += info.GetScheme().ToString() + ":";
        if (info.HasAuthority()) {
            result += "//";
            if (info.HasUserInfo()) result += info.GetUserInfo().ToString() + "@";
            result += info.GetAuthority().ToString();
        }
        return result + path;
    }
    std::string Path() const { return info.HasPath() ? info.GetPath().ToString() : std::string(); }
    // The path with its last segment replaced.
    std::string PathWithLastSegment(const char* segment) const {
        const std::string path = Path();
        const std::size_t slash = path.rfind('/');
        return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + segment;
    }
};

std::string RealSiteURLIfHA(const std::string& url) {
    return IsHASiteURL(url) ? MakeRealSiteURLFromHASiteURL(url) : url;
}

}  // namespace

std::string GetSiteTag(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    if (slash == std::string::npos)
        throw ExceptionPL("Cannot get sitetag from url string which does not contain a slash");
    return url.substr(slash + 1);
}

bool IsMergedSiteURL(const std::string& url) {
    const std::string tag = GetSiteTag(url);
    return (tag.size() >= 10 && StartsIgnoringCase(tag, "actionsite")) ||
           (tag.size() >= 6 && StartsIgnoringCase(tag, "opsite")) ||
           (tag.size() >= 10 && StartsIgnoringCase(tag, "customsite"));
}

bool IsHASiteTag(const std::string& tag) {
    return tag.size() >= kHASitePrefixLength && StartsIgnoringCase(tag, "haSite_");
}

bool IsHASiteURL(const std::string& url) { return IsHASiteTag(GetSiteTag(url)); }

std::string GetHASiteURL(const std::string& mergedURL, std::uint32_t serverID) {
    if (!IsMergedSiteURL(mergedURL))
        throw ExceptionPL("Cannot get HASiteURL from url string which is not a Merged site");
    return Prefix(mergedURL) + "haSite_" + std::to_string(serverID) + "_" + GetSiteTag(mergedURL);
}

std::uint32_t GetServerIDFromHASiteURL(const std::string& url) {
    if (!IsHASiteURL(url))
        throw ExceptionPL("Cannot get ServerID from url string which is not a Distributed Server Architecture site");
    const std::string tag = GetSiteTag(url);
    const std::size_t end = ServerIDEnd(tag);
    const std::string digits =
        tag.substr(kHASitePrefixLength, end == std::string::npos ? std::string::npos : end - kHASitePrefixLength);
    return ParseUInt32Numeral(ConstData(digits));
}

std::string MakeRealSiteURLFromHASiteURL(const std::string& url) {
    return Prefix(url) +
           MergedTag(url, "Cannot get RealSiteURL from url string which is not a Distributed Server Architecture site",
                     "MakeRealSiteURLFromHASiteURL: site tag of Distributed Server Architecture site was not properly "
                     "formatted");
}

std::string GetRealSiteTagWithVersion(const std::string& url, std::uint32_t version) {
    return MergedTag(
               url,
               "Cannot get RealSiteTagWithVersion from url string which is not a Distributed Server Architecture site",
               "GetRealSiteTagWithVersion: site tag of Distributed Server Architecture site was not properly "
               "formatted") +
           "_" + std::to_string(version);
}

std::string MakeLocalHAGatherURL(const std::string& url, bool listingKnown) {
    if (!IsHASiteURL(url))
        throw ExceptionPL(
            "Cannot make LocalHAGatherURL from url string which is not a Distributed Server Architecture site");
    const ParsedURL parsed(url);
    const URLInfo& info = parsed.info;
    URLBuilder builder;
    builder.SetScheme(info.GetScheme());
    if (info.HasUserInfo()) builder.SetUserInfo(info.GetUserInfo());
    builder.SetHost(ConstData("127.0.0.1"));
    if (info.HasPort()) builder.SetPort(static_cast<unsigned>(info.GetPort()));
    if (info.HasPath()) builder.AppendPath(info.GetPath());
    if (info.HasQuery()) builder.AddQuery(info.GetQuery());
    if (!listingKnown) builder.AddQueryParameter(ConstData("Expect404Flag"), ConstData("true"));
    if (info.HasFragment()) builder.AddFragment(info.GetFragment());
    return builder.TakeText();
}

std::string MakeRelayGatherURL(std::uint32_t serverID, const ReplicationServerList::Entries& servers) {
    const auto found = servers.find(serverID);
    if (found == servers.end())
        throw ExceptionPL("Cannot create a relay url string a server id which is not in the replication server list");
    std::string name = found->second.serverName;
    unsigned port = found->second.serverPort;
    if (name.empty()) {
        // An entry given by its URL: its host and port.
        const std::string& serverURL = found->second.serverURL;
        const URLInfo info(ConstData(serverURL.data(), serverURL.size()));
        if (info.HasHost()) name = info.GetHost().ToString();
        if (info.HasPort()) port = static_cast<unsigned>(info.GetPort());
    }
    URLBuilder builder;
    builder.SetScheme(ConstData("http"));
    builder.SetHost(ConstData(name));
    builder.SetPort(port);
    builder.AppendPathSegment(ConstData("cgi-bin"));
    builder.AppendPathSegment(ConstData("vivazododuvo"));
    builder.AppendPathSegment(ConstData("VNTGatherMirror.exe"));
    return builder.TakeText();
}

std::uint32_t ChooseReplicationServer(std::uint32_t serverID, const ReplicationServerList::Entries& servers) {
    const auto found = servers.find(serverID);
    if (found == servers.end())
        throw ExceptionPL(
            "Cannot choose a replication server for a server id which is not in the replication server list");
    return found->second.lastUpdateServerID;
}

// ---- Action, operator and custom site URLs ----

OperatorSiteParts SplitOperatorSiteURL(const std::string& url) {
    const ParsedURL parsed(RealSiteURLIfHA(url));
    const std::string segment = parsed.LastSegment();
    OperatorSiteParts parts;
    if (StartsExactly(segment, "opsite")) {
        const std::string rest = segment.substr(6);
        parts.operatorNumber = ParseUnsignedDecimal(ConstData(rest));
        parts.actionSiteURL = parsed.Rebuild(parsed.PathWithLastSegment("actionsite"));
    } else {
        parts.actionSiteURL = parsed.Rebuild(parsed.Path());
    }
    return parts;
}

std::uint32_t GetOperatorNumber(const std::string& url) { return SplitOperatorSiteURL(url).operatorNumber; }

std::string GetMasterActionSiteURL(const std::string& url) {
    const std::string real = RealSiteURLIfHA(url);
    const ParsedURL parsed(real);
    if (StartsExactly(parsed.LastSegment(), "CustomSite_"))
        return parsed.Rebuild(parsed.PathWithLastSegment("actionsite"));
    const OperatorSiteParts parts = SplitOperatorSiteURL(real);
    if (parts.operatorNumber != 0) return parts.actionSiteURL;
    return real;
}

bool IsMasterActionSiteURL(const std::string& url) {
    return StartsExactly(ParsedURL(RealSiteURLIfHA(url)).LastSegment(), "actionsite");
}

bool IsCustomSiteURL(const std::string& url) {
    return StartsExactly(ParsedURL(RealSiteURLIfHA(url)).LastSegment(), "CustomSite_");
}

std::string GetCustomSiteTag(const std::string& url) {
    const std::string segment = ParsedURL(RealSiteURLIfHA(url)).LastSegment();
    if (!StartsExactly(segment, "CustomSite_")) throw NotACustomSiteURL();
    return segment;
}

bool IsOrdinarySiteURL(const std::string& url) {
    if (IsHASiteURL(url)) return false;
    if (IsCustomSiteURL(url)) return false;
    const std::string action = SplitOperatorSiteURL(url).actionSiteURL;
    const std::string ending = "/actionsite";
    if (action.size() >= ending.size()) {
        bool ends = true;
        for (std::size_t i = 0; i < ending.size(); ++i) {
            if (AsciiLower(action[action.size() - ending.size() + i]) != ending[i]) ends = false;
        }
        if (ends) return false;
    }
    return true;
}
