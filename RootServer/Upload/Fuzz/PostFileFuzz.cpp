// Fuzz target of the uploads agents and child relays post before any login
// (PostFile.exe): the request's query, range and names read and checked,
// then the body's range stored, a complete upload checked against its SHA-1
// and unpacked or published. The first byte chooses the method (POST or
// another), whether the connection is lost after a number of body bytes
// (the second byte, in fours) and whether the rest's first text (up to a
// NUL) is the whole URL or the query after the plug-in's path; the body
// follows. Each run starts from an empty installation root of the target's
// own and must answer with status 200, either the success header and body
// naming one size or an error text without that header; nothing may appear
// below the root but inside the upload buffer's hash folder, the published
// uploads' folder and the settings store, and no link anywhere.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "RootServer/Upload/PostFile.h"
#include "RootServer/Upload/UploadTestSupport.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPostFilePath = "/cgi-bin/vivazododuvo/PostFile.exe?";

bool IsWithin(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size() + 1, folder + "/") == 0);
}

// The reply is a 200 that tells one size in its header and body, or an
// error without the header.
void CheckReply(const upload_test::StringClient& client) {
    const std::string& output = client.Output();
    if (output.rfind("HTTP/", 0) != 0 || output.find(" 200 ") == std::string::npos) __builtin_trap();
    const std::string header = client.ResultHeader();
    const std::string body = client.ReplyBody();
    if (header.empty()) {
        if (body.find("Error") == std::string::npos) __builtin_trap();
        return;
    }
    if (header.rfind("Success=", 0) != 0 || body != "Success: " + header.substr(8) + "\r\n") __builtin_trap();
}

// Nothing below the root but the two upload folders and the settings store
// (and the folders above them), no link; then the upload folders are
// removed for the next run.
void CheckAndClearRoot(const std::string& root) {
    const std::string buffer = root + "/VNT Server/UploadManagerData/BufferDir";
    const std::string published = root + "/wwwroot/Uploads";
    const std::string settings = root + "/var/registry";  // the settings store the reads open
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (it->is_symlink()) __builtin_trap();
        if (IsWithin(path, buffer + "/sha1") || IsWithin(path, published) || IsWithin(path, settings)) continue;
        if (IsWithin(buffer, path) || IsWithin(published, path) || IsWithin(settings, path))
            continue;  // a folder above them
        __builtin_trap();
    }
    fs::remove_all(root + "/VNT Server");
    fs::remove_all(root + "/wwwroot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test_support::TemporaryFolder folder("post-file-fuzz");
    static const std::string root = [] {
        const std::string path = folder.Path("root");
        fs::create_directories(path);
        ::setenv("VNT_INSTALL_ROOT", path.c_str(), 1);
        return path;
    }();
    FuzzInput input(data, size);
    const std::uint8_t flags = input.TakeByte();
    const std::size_t breakAfter = (flags & 2) != 0 ? std::size_t{input.TakeByte()} * 4 : std::string::npos;
    const std::string_view given = input.TakeField();
    const std::string url = (flags & 4) != 0 ? std::string(given) : std::string(kPostFilePath) + std::string(given);
    upload_test::StringClient client(std::string(input.TakeRest()), breakAfter);
    const upload_test::RecordingLog log;
    if (!HandlePostFile(client, (flags & 1) != 0 ? "GET" : "POST", Stringy(url), log)) __builtin_trap();
    CheckReply(client);
    CheckAndClearRoot(root);
    return 0;
}
