#include "RootServer/Server/PostFilePlugIn.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <memory>

#include "RootServer/CGI/CGIQuery.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/Server/PostFilePlugInInternal.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

bool IsSHA1Text(const std::string& text) {
    if (text.size() != 40) return false;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool IsPlainFileName(const std::string& name) {
    if (name == "." || name == ".." || name.find("..") != std::string::npos) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

// What lies at the path: nothing, a plain folder, a plain file, or anything
// else (a link, a device...).
enum class Entry { kNone, kFolder, kFile, kOther };

Entry Examine(const std::string& path) {
    struct stat information {};
    if (::lstat(path.c_str(), &information) != 0) return Entry::kNone;
    if (S_ISDIR(information.st_mode)) return Entry::kFolder;
    if (S_ISREG(information.st_mode)) return Entry::kFile;
    return Entry::kOther;
}

std::string SystemPath(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string UploadServerRoot() {
    return ConfigurationString(2, "VNTRelay", "HTTPServer", "ServerRootPath", InstallationPath("wwwroot").c_str())
        .GetText();
}

std::string CheckPublishedUpload(const std::string& url, const std::string& serverRoot) {
    const URLInfo info(ConstData(url.data(), url.size()));
    if (!info.HasQuery()) return std::string();
    std::string hashValue;
    std::string webName;
    for (const auto& pair : ParseQueryParameters(info.GetQuery())) {
        if (EqualsIgnoringCase(ConstData(pair.first.str()), ConstData("sha1")))
            hashValue = pair.second.str();
        else if (EqualsIgnoringCase(ConstData(pair.first.str()), ConstData("wwwname")))
            webName = pair.second.str();
    }
    if (webName.empty()) return std::string();  // an upload for the upload manager: nothing is published
    if (!IsPlainFileName(webName)) return "\r\nError: the filename is not a plain file name.\r\n";
    if (!IsSHA1Text(hashValue)) return "\r\nError: a published file needs a SHA-1 hash value.\r\n";

    const std::string root = SystemPath(serverRoot);
    const std::string uploads = root + "/Uploads";
    const std::string folder = uploads + "/" + hashValue;
    const std::string target = folder + "/" + webName;
    const std::string refusal = "\r\nError: the published file would replace a file outside the upload folder.\r\n";

    // Every step that exists must be a plain folder (the last a plain file)
    // that resolves inside the server root's upload folder.
    const Entry rootEntry = Examine(root);
    if (rootEntry == Entry::kNone) return std::string();  // the receiver creates the folders below it
    const std::string realRoot = RealPath(root);
    if (realRoot.empty()) return refusal;
    const std::string expectedUploads = (realRoot == "/" ? std::string() : realRoot) + "/Uploads";
    const struct {
        const std::string& path;
        Entry allowed;
    } steps[] = {{uploads, Entry::kFolder}, {folder, Entry::kFolder}, {target, Entry::kFile}};
    for (const auto& step : steps) {
        const Entry entry = Examine(step.path);
        if (entry == Entry::kNone) break;
        if (entry != step.allowed || !IsInside(RealPath(step.path), expectedUploads)) return refusal;
    }
    return std::string();
}

PostFilePlugIn::PostFilePlugIn(const RootServerSubsystems& subsystems)
    : RootServerPlugIn(kPostFilePlugInPath, "PostFile: ", PlugInFailureStyle::UnhandledException),
      subsystems_(subsystems) {}

void PostFilePlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) {
    const std::string refusal = CheckPublishedUpload(request.GetURL().ToString(), UploadServerRoot());
    if (!refusal.empty()) {
        log->LogRefusal("a published file outside the upload folder", refusal);
        WritePlainTextResponse(writer, ConstData(refusal), 200);
        return;
    }
    FileUploadSubsystem* uploads = subsystems_.fileUploads.get();
    if (!uploads) ThrowHandlerUnavailable("File upload", log);
    uploads->ServeUpload(PostFileRequest{writer, request.GetMethod(), request.GetURL(), *log});
}
