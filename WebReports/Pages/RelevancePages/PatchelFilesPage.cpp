#include "WebReports/Pages/RelevancePages/PatchelFilesPage.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// The files given as they are, by their names' endings: what a browser
// shows and runs nothing of (an SVG picture's scripts do not run under the
// policy of the answer), and whether a document may hold it as a data:
// address.
struct SiteFileType {
    std::string_view ending;
    std::string_view contentType;
    bool embedded;
};
constexpr SiteFileType kSiteFileTypes[] = {
    {"gif", "image/gif", true},   {"png", "image/png", true},     {"jpg", "image/jpeg", true},
    {"jpeg", "image/jpeg", true}, {"bmp", "image/bmp", true},     {"ico", "image/x-icon", true},
    {"webp", "image/webp", true}, {"svg", "image/svg+xml", true}, {"css", "text/css", true},
    {"woff", "font/woff", false}, {"woff2", "font/woff2", false}, {"ttf", "font/ttf", false},
    {"otf", "font/otf", false},   {"txt", "text/plain", false}};

std::string EndingOf(std::string_view leaf) {
    const std::size_t dot = leaf.rfind('.');
    return dot == std::string_view::npos ? std::string() : AsciiLowerCased(std::string(leaf.substr(dot + 1)));
}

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

// The segments of a path as an address carries them, percent-decoded;
// false when one is no file's name ("", "." and "..", or one holding a
// separator or a NUL once decoded).
bool DecodedSegments(std::string_view path, std::vector<std::string>& segments) {
    segments.clear();
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string segment = URLDecodeToString(ConstData(path.substr(at, end - at)));
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
            return false;
        segments.push_back(segment);
        at = end + 1;
    }
    return !segments.empty();
}

// The regular file of the segments inside the folder (never outside it,
// also through a link); none when it is not there.
std::optional<FileLocation> SiteFile(const FileLocation& folder, const std::vector<std::string>& segments) {
    std::string relative;
    for (const std::string& segment : segments) relative += (relative.empty() ? "" : "/") + segment;
    try {
        const FileLocation file = ResolveInsideFolder(folder, relative.c_str());
        std::error_code error;
        if (!std::filesystem::is_regular_file(file.GetSystemPath(), error)) return std::nullopt;
        return file;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The file's bytes, when it holds at most largest of them.
std::optional<std::string> ReadAtMost(const FileLocation& file, std::size_t largest) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file.GetSystemPath(), error);
    if (error || size > largest) return std::nullopt;
    std::ifstream in(file.GetSystemPath(), std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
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

}  // namespace

std::string PatchelFilesAddress(const std::string& hostURL, const std::string& siteDisplayName,
                                std::uint32_t patchelNumber) {
    return hostURL + "/" + kPatchelFilesSegment + "/" + MakeObjectIdentifier(siteDisplayName, patchelNumber) + "/";
}

ForeignFileReader SitePictureReader(const FileLocation& siteFolder, const std::string& subfolder) {
    auto left = std::make_shared<std::size_t>(kLargestEmbeddedSiteFiles);
    return [siteFolder, subfolder, left](std::string_view address) -> std::string {
        // The address's path relative to the document's folder, with its
        // dot segments, never above the site's folder.
        const std::string_view path = address.substr(0, address.find_first_of("?#"));
        std::vector<std::string> segments;
        std::vector<std::string> given;
        if (!subfolder.empty() && !DecodedSegments(subfolder, segments)) return std::string();
        for (std::size_t at = 0; at <= path.size();) {
            const std::size_t end = std::min(path.find_first_of("/\\", at), path.size());
            const std::string_view raw = path.substr(at, end - at);
            at = end + 1;
            if (raw.empty() || raw == ".") continue;
            if (raw == "..") {
                if (segments.empty()) return std::string();
                segments.pop_back();
                continue;
            }
            if (!DecodedSegments(raw, given)) return std::string();
            segments.push_back(given.front());
        }
        if (segments.empty()) return std::string();
        const SiteFileType* type = TypeOf(segments.back());
        if (type == nullptr || !type->embedded) return std::string();
        const std::optional<FileLocation> file = SiteFile(siteFolder, segments);
        if (!file) return std::string();
        const std::optional<std::string> bytes = ReadAtMost(*file, std::min(kLargestEmbeddedSiteFile, *left));
        if (!bytes) return std::string();
        *left -= bytes->size();
        return "data:" + std::string(type->contentType) + ";base64," + Base64(*bytes);
    };
}

void ServePatchelFile(PageContext& context) {
    WebReportsHTML& writer = context.writer;
    // "<site display name>/<number>/<path of the file>", as the address
    // carries them.
    const std::string path = context.parameters.GetValueOrEmpty("PatchelFilePath");
    const std::size_t site = path.find('/');
    const std::size_t number = site == std::string::npos ? site : path.find('/', site + 1);
    std::vector<std::string> segments;
    if (number == std::string::npos || !DecodedSegments(std::string_view(path).substr(number + 1), segments)) {
        WriteNotFound(writer);
        return;
    }
    std::string siteName;
    std::uint32_t patchelNumber = 0;
    try {
        ParseObjectIdentifier(path.substr(0, number), siteName, patchelNumber);
    } catch (const std::exception&) {
        WriteNotFound(writer);
        return;
    }
    // The description's own rights: the Patchel must be one the login sees.
    const std::optional<std::int32_t> siteID = context.dataContext.FindSiteByDisplayName(siteName);
    FileLocation folder;
    if (siteID) {
        const WebReportsDataContext::PatchelHandle found =
            context.dataContext.FindPatchel(VNTPatchelID{*siteID, static_cast<std::int32_t>(patchelNumber)});
        if (!found.AtEnd()) folder = found.GetSession().GetSiteFolder(*siteID);
    }
    const std::optional<FileLocation> file = folder.IsEmpty() ? std::nullopt : SiteFile(folder, segments);
    if (!file) {
        WriteNotFound(writer);
        return;
    }
    const std::string& leaf = segments.back();
    if (IsSitePage(leaf)) {
        if (const std::optional<std::string> page = ReadAtMost(*file, kLargestSitePageShown)) {
            // Shown as a description is: its addresses relative to its own
            // folder among the site's files.
            const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
            const std::string rest = path.substr(number + 1);
            const std::size_t lastSlash = rest.rfind('/');
            const std::string rawFolder =
                lastSlash == std::string::npos ? std::string() : rest.substr(0, lastSlash + 1);
            const std::string subfolder = lastSlash == std::string::npos ? std::string() : rest.substr(0, lastSlash);
            const std::string base =
                PatchelFilesAddress(configuration.GetHostURLAsReached(context.parameters.GetHost()), siteName,
                                    patchelNumber) +
                rawFolder;
            writer.WriteHTMLResponseHead();
            WriteSandboxedFramePage(
                writer, leaf,
                MakeSandboxedDocument(writer, *page,
                                      ForeignFrame{base, configuration.GetStylesURL() + "patchel.css",
                                                   ServerOrigins(context.parameters.GetHost()), context.user.GetName(),
                                                   "", SitePictureReader(folder, subfolder)}));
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
