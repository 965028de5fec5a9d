#include "Tools/SitePublisher/SitePublisher.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/SiteFileNames.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Trust/FileListWriter.h"
#include "Tools/SitePublisher/SiteMasthead.h"

namespace {

std::string Sign(const std::string& text, const SiteSigner& signer) {
    AutoX509Stack extra;
    for (std::size_t i = 1; i < signer.certificates.Size(); ++i) extra.Push(signer.certificates.At(i));
    SMIMESigner signing;
    signing.certificate = signer.certificates.At(0);
    signing.key = signer.key.Get();
    signing.extraCertificates = &extra;
    signing.digest = GetSigningDigest();
    return SignTextSMIME(ConstData(text), signing, ConstData(std::string()));
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
    ReplaceFileContents(FileLocation(path.string()), ConstData(bytes));
}

// The version's files by name; a folder, a name beginning with "." or a
// "__" name (the site's own bookkeeping files) is refused, since the
// gathering side takes none of them.
std::map<std::string, std::string> ReadVersionFiles(const FileLocation& input) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(input.GetSystemPath())) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.empty() || name.front() == '.' || IsBookkeepingName(ConstData(name))) {
            throw ExceptionPL(
                "The site's input folder may hold only files whose names begin with neither \".\" nor \"__\": " +
                entry.path().string() + ".");
        }
        files[name] = ReadFileToString(FileLocation(entry.path().string()));
    }
    if (files.empty()) throw ExceptionPL("The site's input folder " + input.GetSystemPath() + " holds no file.");
    return files;
}

// A text of one masthead header line: a line break (or any control byte)
// would end the line and begin a header of the signed masthead that the
// publisher never meant.
bool IsOneHeaderValue(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
}

// Refuses, before anything is written, a site name that is no single file
// name (it names the version folders and the masthead file, and agents keep
// the masthead under it) and header values that would add lines.
void CheckPublication(const SitePublication& site) {
    if (!IsAcceptableSiteFileName(ConstData(site.name))) {
        const std::string shown = IsOneHeaderValue(site.name) ? " \"" + site.name + "\"" : std::string();
        throw ExceptionPL("The site name" + shown +
                          " cannot be a file name: give one that does not begin with \".\" and holds no \"/\", "
                          "\"\\\", \":\", \"<\", \">\", \"|\", quote or control character. Nothing was published.");
    }
    if (!IsOneHeaderValue(site.organization)) {
        throw ExceptionPL(
            "The organization may not hold a line break or another control character. Nothing was "
            "published.");
    }
    if (!IsOneHeaderValue(site.baseURL) || site.baseURL.find(' ') != std::string::npos) {
        throw ExceptionPL(
            "The URL may not hold a blank, a line break or another control character. Nothing was "
            "published.");
    }
}

}  // namespace

std::string PublishedGatherURL(const SitePublication& site) { return site.baseURL + "/sites/" + site.name; }

std::size_t PublishSiteVersion(const SitePublication& site, const SiteSigner& signer) {
    CheckPublication(site);
    const std::map<std::string, std::string> files = ReadVersionFiles(site.input);
    const std::filesystem::path output(site.output.GetSystemPath());
    const std::filesystem::path sites = output / "sites";
    const std::string folderName = site.name + "_" + std::to_string(site.version);
    const std::filesystem::path folder = sites / folderName;
    std::filesystem::create_directories(folder);
    const std::string versionURL = site.baseURL + "/sites/" + folderName + "/";

    // The files, then the full-site bundle of them that the gathering root
    // servers fetch. No difference sites: a server that holds an older
    // version fetches the whole site again.
    const Instant now = GetCurrentInstant();
    TimeTable times;
    for (const auto& [name, content] : files) {
        Write(folder / name, content);
        times.Add(name, FormatInstant(now, 0));
    }
    const std::filesystem::path fullSite = folder / "__fullsite";
    WriteDirectoryFileSet(FileLocation(folder.string()), FileLocation(fullSite.string()), times, FileSetForm::FullSite);

    FileListHeader header;
    header.version = site.version;
    header.fullSiteURL = versionURL + "__fullsite";
    header.fullSiteURLSize = static_cast<std::uint32_t>(std::filesystem::file_size(fullSite));
    header.siteDiffBaseURL = versionURL + "__diffsite";
    header.siteDiffList = std::string(site.version - 1, '0');
    std::string listing;
    StringReceiver sink(listing);
    FileListWriter writer(sink);
    writer.Begin(header);
    for (const auto& [name, content] : files) {
        FileListEntry entry;
        entry.name = name;
        entry.type = "FILE";
        entry.size = static_cast<std::uint32_t>(content.size());
        entry.sha1 = ComputeHash(ConstData(content), GetSHA1Digest());
        entry.url = versionURL + name;
        entry.hasModified = true;
        entry.modified = now;
        writer.AddEntry(entry);
    }
    writer.End();
    const std::string signedListing = Sign(listing, signer);
    Write(folder / "__sdirlist", signedListing);
    {
        // Packed into a scratch file, then written whole like the others.
        const std::filesystem::path scratch = folder / ".__sdirlistc.packing";
        CompressedFileWriter packed{FileLocation(scratch.string())};
        packed.Receive(ConstData(signedListing));
        packed.End();
        packed.Close();
        Write(folder / "__sdirlistc", ReadFileToString(FileLocation(scratch.string())));
        std::filesystem::remove(scratch);
    }
    // The newest version's list last: a gather sees the version only once
    // its files are all in place.
    Write(sites / site.name, signedListing);
    Write(output / (site.name + ".epxm"),
          Sign(SiteMastheadDocument(site.organization, site.name, PublishedGatherURL(site)), signer));
    return files.size();
}
