/*
 * Reduces the page's address to a normal form once, in the constructor, and measures each later
 * request against it. Allows reads the request's address with the same ReadAddress, so both sides
 * have lower-case names and explicit ports before they are compared. BrowserSwitches builds its
 * proxy setting from the port the constructor bound; the object must outlive the browser, since
 * another program could take and serve the port once it is released.
 */
#include "WebReports/PDFMaker/Program/BrowserNetwork.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "Sharewell/URL/URLInfo.h"
#include "WebReports/PDFMaker/Program/DevToolsPipe.h"

namespace {

// The folders of the server root that the pages name, and its icon.
constexpr const char* kStaticFolders[] = {"/css/", "/images/", "/JavaScript/", "/charts/"};
// Matched whole, while the folders above are matched as prefixes; their closing slash keeps
// "/cssother/a" from passing as "/css/".
constexpr const char* kStaticFiles[] = {"/favicon.ico"};

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An http or https address of a host, without a user name; nullopt for any
// other text.
std::optional<BrowserNetwork::Address> ReadAddress(const std::string& text) {
    try {
        const URLInfo url(ConstData{text});
        if (!url.HasScheme() || !url.HasHost() || url.HasUserInfo()) return std::nullopt;
        BrowserNetwork::Address address;
        address.origin.scheme = LowerCase(url.GetScheme().ToString());
        if (address.origin.scheme != "http" && address.origin.scheme != "https") return std::nullopt;
        address.origin.host = LowerCase(url.GetHost().ToString());
        address.origin.port = url.HasPort() ? url.GetPort() : (address.origin.scheme == "https" ? 443 : 80);
        if (address.origin.port <= 0 || address.origin.port > 65535) return std::nullopt;
        address.path = url.HasAbsolutePath() ? url.GetPath().ToString() : "/";
        // Kept apart from the text of the query, so that "/a" and "/a?" remain different
        // addresses.
        address.hasQuery = url.HasQuery();
        if (address.hasQuery) address.query = url.GetQuery().ToString();
        return address;
    } catch (const std::exception&) {
        return std::nullopt;  // no address at all
    }
}

}  // namespace

BrowserNetwork::BrowserNetwork(const std::string& pageAddress) {
    const std::optional<Address> page = ReadAddress(pageAddress);
    if (!page) throw PDFMakerFailure("The report page's address is not an http or https address: " + pageAddress);
    page_ = *page;
    // The port is left at 0, which lets the system pick a free one; getsockname then tells which.
    refusingPort_.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof loopback;
    if (!refusingPort_.IsOpen() || bind(refusingPort_.Get(), reinterpret_cast<sockaddr*>(&loopback), length) != 0 ||
        getsockname(refusingPort_.Get(), reinterpret_cast<sockaddr*>(&loopback), &length) != 0)
        throw PDFMakerFailure("The browser's network could not be closed: no loopback port could be held.");
    refusingPortNumber_ = ntohs(loopback.sin_port);
}

bool BrowserNetwork::IsStaticFilePath(const std::string& path) {
    // Plain names only: nothing that the server could decode or resolve
    // into another path.
    if (path.find_first_of("%\\") != std::string::npos || path.find("..") != std::string::npos ||
        path.find("//") != std::string::npos)
        return false;
    for (const char* folder : kStaticFolders) {
        // The length test refuses the bare folder: "/css/" has no more characters than its prefix,
        // "/css/a.css" has.
        if (path.rfind(folder, 0) == 0 && path.size() > std::char_traits<char>::length(folder)) return true;
    }
    for (const char* file : kStaticFiles) {
        if (path == file) return true;
    }
    return false;
}

bool BrowserNetwork::Allows(const std::string& method, const std::string& address) const {
    if (method != "GET") return false;
    const std::optional<Address> request = ReadAddress(address);
    if (!request || !(request->origin == page_.origin)) return false;
    // The page must match in path and query, so for "/r?id=5" a request for "/r?id=6" is refused.
    // Static files are judged by path alone, and "/css/a.css?v=2" passes.
    if (request->path == page_.path && request->hasQuery == page_.hasQuery && request->query == page_.query)
        return true;
    return IsStaticFilePath(request->path);
}

std::vector<std::string> BrowserNetwork::BrowserSwitches() const {
    const std::string server = page_.origin.host + ":" + std::to_string(page_.origin.port);
    std::string name = page_.origin.host;
    // The resolver rule takes an IPv6 literal without brackets: "[::1]" has 5 characters, and the
    // 3 from position 1 are "::1". The bypass entry above keeps them, to part host from port.
    if (name.size() > 1 && name.front() == '[') name = name.substr(1, name.size() - 2);
    return {
        "--proxy-server=http://127.0.0.1:" + std::to_string(refusingPortNumber_),
        // Loopback addresses, which the browser would reach directly, go
        // to the proxy too.
        "--proxy-bypass-list=<-loopback>;" + server,
        "--webrtc-ip-handling-policy=disable_non_proxied_udp",
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE " + name,
    };
}
