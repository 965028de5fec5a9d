#include "WebReports/Pages/RelevancePages/PatchelFilesPage.h"

#include <sodium.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Pages/RelevancePages/CustomReportPage.h"
#include "WebReports/Pages/RelevancePages/SiteFilePaths.h"
#include "WebReports/Pages/RelevancePages/SiteFileRights.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Inspection/PatchelDescriptionHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// The files given as they are, by their names' endings: what a browser
// shows and runs nothing of (an SVG picture's scripts do not run under the
// policy of the answer), and whether a document may hold it as a data:
// address (a picture, a style sheet, a font its styles name).
struct SiteFileType {
    std::string_view ending;
    std::string_view contentType;
    bool embedded;
};
constexpr SiteFileType kSiteFileTypes[] = {
    {"gif", "image/gif", true},   {"png", "image/png", true},     {"jpg", "image/jpeg", true},
    {"jpeg", "image/jpeg", true}, {"bmp", "image/bmp", true},     {"ico", "image/x-icon", true},
    {"webp", "image/webp", true}, {"svg", "image/svg+xml", true}, {"css", "text/css", true},
    {"woff", "font/woff", true},  {"woff2", "font/woff2", true},  {"ttf", "font/ttf", true},
    {"otf", "font/otf", true},    {"txt", "text/plain", false}};

const SiteFileType* TypeOf(std::string_view leaf) {
    const std::string ending = EndingOf(leaf);
    for (const SiteFileType& type : kSiteFileTypes)
        if (type.ending == ending) return &type;
    return nullptr;
}

bool IsSitePage(std::string_view leaf) {
    const std::string ending = EndingOf(leaf);
    return ending == "htm" || ending == "html";
}

void WriteFileAsItIs(WebReportsHTML& writer, const FileLocation& file) {
    std::ifstream in(file.GetSystemPath(), std::ios::binary);
    std::string chunk(64 * 1024, '\0');
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto read = static_cast<std::size_t>(in.gcount());
        if (read == 0) break;
        writer.WriteDocument(std::string_view(chunk).substr(0, read));
    }
}

void WriteNotFound(WebReportsHTML& writer) {
    writer.SetHTTPStatus("404 Not Found");
    writer.WriteHTMLResponseHead();
    writer.WriteEscapedText(LocalizeText("The file was not found."));
}

std::string Base64(std::string_view bytes) {
    [[maybe_unused]] const int ready = sodium_init();
    std::string encoded(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    encoded.resize(encoded.size() - 1);
    return encoded;
}

// A reader of the site's pictures, style sheets and fonts against a folder
// of the site, with what is left of the bytes of one document's files: a
// style sheet comes with the files its url()s name read the same way.
ForeignFileReader FolderReader(const FileLocation& siteFolder, std::vector<std::string> folder,
                               std::shared_ptr<std::size_t> left, int depth) {
    return [siteFolder, folder = std::move(folder), left, depth](std::string_view address) -> std::string {
        const std::optional<std::vector<std::string>> segments = ResolveSiteAddress(folder, address);
        if (!segments) return std::string();
        const SiteFileType* type = TypeOf(segments->back());
        if (type == nullptr || !type->embedded) return std::string();
        const std::optional<FileLocation> file = SiteFile(siteFolder, *segments);
        if (!file) return std::string();
        std::optional<std::string> bytes = ReadAtMost(*file, std::min(kLargestEmbeddedSiteFile, *left));
        if (!bytes) return std::string();
        *left -= bytes->size();
        // A style sheet's own relative files, against its folder (a data:
        // address has none); a sheet that names sheets in turn only so deep.
        if (type->ending == "css" && depth < 4) {
            std::vector<std::string> own(*segments);
            own.pop_back();
            bytes = InlineStyleFiles(*bytes, FolderReader(siteFolder, std::move(own), left, depth + 1));
        }
        return "data:" + std::string(type->contentType) + ";base64," + Base64(*bytes);
    };
}

// What a site file's address names: the site, whose content (a Patchel's
// description, or a site's custom report: "reports/<number>"), and the
// file's path as the address carries it after the content's folder.
struct SiteFileAddress {
    std::string siteName;
    std::string encodedSite;
    bool report = false;
    std::uint32_t number = 0;
    std::string rest;
    std::vector<std::string> segments;
};

std::optional<SiteFileAddress> ParseSiteFileAddress(const std::string& path) {
    SiteFileAddress address;
    const std::size_t site = path.find('/');
    if (site == std::string::npos) return std::nullopt;
    address.encodedSite = path.substr(0, site);
    std::size_t content = site + 1;
    if (path.compare(content, std::string_view(kSiteReportFilesSegment).size() + 1,
                     std::string(kSiteReportFilesSegment) + "/") == 0) {
        address.report = true;
        content += std::string_view(kSiteReportFilesSegment).size() + 1;
    }
    const std::size_t number = path.find('/', content);
    if (number == std::string::npos) return std::nullopt;
    try {
        ParseObjectIdentifier(address.encodedSite + "/" + path.substr(content, number - content), address.siteName,
                              address.number);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    address.rest = path.substr(number + 1);
    if (!DecodedSegments(address.rest, address.segments)) return std::nullopt;
    return address;
}

// The folder of the content's site files, its base address (with the host
// as reached) and whether the login may have the file: none when the
// content is not one the login may see.
struct SiteFileAccess {
    FileLocation folder;
    std::string base;
    bool allowed = false;
};

bool MayHave(PageContext& context, const FileLocation& folder, std::string_view html, std::int32_t databaseID,
             std::int32_t siteID, const std::vector<std::string>& segments) {
    return SiteFilesNamedBy(folder, html).count(JoinedSegments(segments)) != 0 ||
           SeesEveryPatchelOfSite(context.dataContext, databaseID, siteID);
}

std::optional<SiteFileAccess> PatchelFileAccess(PageContext& context, const SiteFileAddress& address) {
    const std::optional<std::int32_t> siteID = context.dataContext.FindSiteByDisplayName(address.siteName);
    if (!siteID) return std::nullopt;
    // The description's own rights: the Patchel must be one the login sees;
    // the handle's hold keeps its record and session while it is read.
    const WebReportsDataContext::PatchelHandle found =
        context.dataContext.FindPatchel(VNTPatchelID{*siteID, static_cast<std::int32_t>(address.number)});
    if (found.AtEnd()) return std::nullopt;
    SiteFileAccess access;
    access.folder = found.GetSession().GetSiteFolder(*siteID);
    access.base =
        PatchelFilesAddress(WebReportsConfiguration::Instance().GetHostURLAsReached(context.parameters.GetHost()),
                            address.siteName, address.number);
    access.allowed = MayHave(context, access.folder, MakePatchelDescriptionHTML(*found, access.folder),
                             found.GetDatabaseID(), *siteID, address.segments);
    return access;
}

std::optional<SiteFileAccess> ReportFileAccess(PageContext& context, const SiteFileAddress& address) {
    WebReportID id;
    WebReport report;
    try {
        id = ParseWebReportID(context.dataContext, address.encodedSite + "/" + std::to_string(address.number));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The report page's own rights.
    if (!id.Site || !id.DatabaseID || !FindWebReport(context.dataContext, id, report) ||
        !CustomReportRefusal(context, report).empty())
        return std::nullopt;
    SiteFileAccess access;
    access.folder = context.dataContext.GetSiteFolder(*id.DatabaseID, *id.Site);
    if (access.folder.IsEmpty()) return std::nullopt;
    access.base = context.dataContext.GetWebReportURL(id, context.parameters.GetHost());
    access.allowed = MayHave(context, access.folder, report.data, *id.DatabaseID, *id.Site, address.segments);
    return access;
}

}  // namespace

std::string PatchelFilesAddress(const std::string& hostURL, const std::string& siteDisplayName,
                                std::uint32_t patchelNumber) {
    return hostURL + "/" + kPatchelFilesSegment + "/" + MakeObjectIdentifier(siteDisplayName, patchelNumber) + "/";
}

ForeignFileReader SitePictureReader(const FileLocation& siteFolder, const std::string& subfolder) {
    std::vector<std::string> folder;
    if (!subfolder.empty() && !DecodedSegments(subfolder, folder))
        return [](std::string_view) { return std::string(); };
    return FolderReader(siteFolder, std::move(folder), std::make_shared<std::size_t>(kLargestEmbeddedSiteFiles), 0);
}

void ServePatchelFile(PageContext& context) {
    WebReportsHTML& writer = context.writer;
    // "<site display name>/<number>/<path of the file>" of a Patchel's
    // description, "<site display name>/reports/<number>/<path>" of a
    // site's report, as the address carries them.
    const std::optional<SiteFileAddress> address =
        ParseSiteFileAddress(context.parameters.GetValueOrEmpty("PatchelFilePath"));
    const std::optional<SiteFileAccess> access = !address          ? std::nullopt
                                                 : address->report ? ReportFileAccess(context, *address)
                                                                   : PatchelFileAccess(context, *address);
    const std::optional<FileLocation> file =
        access && access->allowed ? SiteFile(access->folder, address->segments) : std::nullopt;
    if (!file) {
        WriteNotFound(writer);
        return;
    }
    const std::string& leaf = address->segments.back();
    if (IsSitePage(leaf)) {
        if (const std::optional<std::string> page = ReadAtMost(*file, kLargestSitePageShown)) {
            // Shown as a description is: its addresses relative to its own
            // folder among the site's files.
            const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
            const std::size_t lastSlash = address->rest.rfind('/');
            const std::string rawFolder =
                lastSlash == std::string::npos ? std::string() : address->rest.substr(0, lastSlash + 1);
            const std::string subfolder =
                lastSlash == std::string::npos ? std::string() : address->rest.substr(0, lastSlash);
            writer.WriteHTMLResponseHead();
            WriteSandboxedFramePage(
                writer, leaf,
                MakeSandboxedDocument(
                    writer, *page,
                    ForeignFrame{access->base + rawFolder, configuration.GetStylesURL() + "patchel.css",
                                 ServerOrigins(), context.user.GetName(), "",
                                 SitePictureReader(access->folder, subfolder), SiteFilesVersion(access->folder)}));
            return;
        }
    }
    // As it is, running nothing: a picture, a style sheet, a font; any other
    // file as a download.
    writer.SandboxDocumentWithoutScripts();
    const SiteFileType* type = TypeOf(leaf);
    if (type != nullptr)
        writer.WriteHTTPHead(type->contentType, "");
    else
        writer.WriteHTTPHead("application/octet-stream", "Content-Disposition: attachment\r\n");
    WriteFileAsItIs(writer, *file);
}
