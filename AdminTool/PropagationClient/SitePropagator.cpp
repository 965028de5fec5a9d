#include "AdminTool/PropagationClient/SitePropagator.h"

#include <utility>

#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Trust/FileListWriter.h"
#include "Sharewell/Trust/STDFileList.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLResolution.h"
#include "Windows/GetPost/GetPost.h"

namespace {

constexpr char kListName[] = "__sdirlist";
constexpr char kCompressedListName[] = "__sdirlistc";

// Copies a file through a compressed-file writer into the target.
void CompressFile(const FileLocation& source, const FileLocation& target) {
    {
        CompressedFileWriter writer(target);
        FileReadingPath input(source);
        char buffer[4096];
        for (std::uint64_t position = 0;;) {
            const std::size_t count = input.ReadAt(position, MutableData(buffer, sizeof buffer));
            if (count == 0) break;
            writer.Receive(ConstData(buffer, count));
            position += count;
        }
        writer.End();
        writer.Close();
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            plain += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// The full-site URL as the base of the files' URLs: scheme, authority and
// every path segment written again (escaped the same way each time), a "/"
// at the end, no query and no fragment.
std::string NormalizeBaseURL(const std::string& url) {
    const URLInfo info{ConstData(url)};
    URLBuilder builder;
    builder.SetScheme(info.GetScheme());
    builder.SetAuthority(info.GetAuthority());
    if (info.HasPath()) {
        std::string_view path = info.GetPath().view();
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view segment = path.substr(0, slash);
            if (!segment.empty()) builder.AppendPathSegment(ConstData(PercentDecode(segment)));
            if (slash == std::string_view::npos) break;
            path.remove_prefix(slash + 1);
        }
    }
    std::string base = builder.TakeText();
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

}  // namespace

SitePropagator::SitePropagator(StatusUpdater& status, std::string propagationURL,
                               const SitePropagationCredentials& credentials, std::string siteName,
                               FileLocation siteDirectory, const FileVersionMap& versions,
                               const ManyVersion& newSiteVersion, const ZonedTime& actionSiteEpoch,
                               std::int32_t minimumSiteVersion, std::int32_t operatorSiteNumber,
                               std::string customSiteTag)
    : status_(status),
      propagationURL_(std::move(propagationURL)),
      credentials_(credentials),
      siteName_(std::move(siteName)),
      minimumSiteVersion_(minimumSiteVersion),
      operatorSiteNumber_(operatorSiteNumber),
      customSiteTag_(std::move(customSiteTag)),
      siteDirectory_(std::move(siteDirectory)),
      versions_(versions),
      newSiteVersion_(newSiteVersion),
      epoch_(actionSiteEpoch) {
    OpenSSLInitializer::Instance();
}

SitePropagator::~SitePropagator() = default;

bool SitePropagator::IsStopRequested() { return status_.IsAbortRequested(); }

PropagationRequestHeader SitePropagator::Header(const char* request) const {
    PropagationRequestHeader header;
    header.request = request;
    header.token = token_;
    header.compressed = compressed_;
    header.siteName = siteName_;
    header.minimumSiteVersion = minimumSiteVersion_;
    header.operatorSiteNumber = operatorSiteNumber_;
    header.customSiteTag = customSiteTag_;
    return header;
}

void SitePropagator::WriteSignedRequest(const std::string& document, const FileLocation& request) {
    SMIMESigner signer;
    signer.certificate = credentials_.certificate;
    signer.key = credentials_.key;
    signer.extraCertificates = credentials_.extraCertificates;
    signer.digest = credentials_.digest != nullptr ? credentials_.digest : GetSigningDigest();
    SignLinesToFile(ConstData(document), request, signer, nullptr);
}

void SitePropagator::WriteSignedPackage(const FileLocation& package, const FileLocation& request) {
    SMIMESigner signer;
    signer.certificate = credentials_.certificate;
    signer.key = credentials_.key;
    signer.extraCertificates = credentials_.extraCertificates;
    signer.digest = credentials_.digest != nullptr ? credentials_.digest : GetSigningDigest();
    if (!compressed_) {
        SignFileSMIME(package, request, signer, nullptr);
        return;
    }
    const TemporaryFile signedPackage;
    SignFileSMIME(package, signedPackage.GetLocation(), signer, nullptr);
    CompressFile(signedPackage.GetLocation(), request);
}

void SitePropagator::MakeGetTokenAndLockRequest(const FileLocation& request) {
    WriteSignedRequest(MakeRequestDocument(Header("GetTokenAndLock")), request);
}

void SitePropagator::MakeTransferSitePackageRequest(const FileLocation& request) {
    WriteSitePackage(packageFile_.GetLocation(), Header("TransferSitePackage"), ListSiteFiles(siteDirectory_),
                     versions_, epoch_);
    WriteSignedPackage(packageFile_.GetLocation(), request);
}

void SitePropagator::MakeCreateDiffRequest(const FileLocation& request) {
    WriteSignedRequest(MakeRequestDocument(Header("CreateDiff")), request);
}

void SitePropagator::MakeCommitRequest(const FileLocation& request) {
    const TemporaryFile package;
    const std::vector<FileLocation> lists = {FileLocation::FileLocationJoin(siteDirectory_, kListName),
                                             FileLocation::FileLocationJoin(siteDirectory_, kCompressedListName)};
    WriteSitePackage(package.GetLocation(), Header("CommitToPatchelServer"), lists, versions_, epoch_);
    WriteSignedPackage(package.GetLocation(), request);
}

void SitePropagator::MakeAbortTransactionRequest(const FileLocation& request) {
    WriteSignedRequest(MakeRequestDocument(Header("AbortTransaction")), request);
}

PropagationReply SitePropagator::PostRequest(const FileLocation& request, bool notCancellable) {
    const TemporaryFile reply;
    GetPostConnectionSettings settings;
    GetStopFunctor never;
    SitePropagatorGetStop stoppable(*this);
    GetStopFunctor& stop = notCancellable ? never : static_cast<GetStopFunctor&>(stoppable);
    int status = 0;
    const int result =
        HTTPPost(propagationURL_.c_str(), settings, request.GetSystemPath().c_str(),
                 reply.GetLocation().GetSystemPath().c_str(), nullptr, &status, timeoutSeconds_, {}, {}, stop);
    ThrowPostError(result);
    if (status != 200) {
        throw ExceptionPL("Post operation unexpectedly returned HTTP status code #" + std::to_string(status));
    }
    return ReadPropagationReply(reply.GetLocation());
}

PropagationReply SitePropagator::Exchange(void (SitePropagator::*make)(const FileLocation&), bool notCancellable) {
    const TemporaryFile request;
    (this->*make)(request.GetLocation());
    return PostRequest(request.GetLocation(), notCancellable);
}

void SitePropagator::CheckResponse(const PropagationReply& reply) {
    if (reply.status == "AbortTransaction") {
        throw SitePropagationAbortedByServer("Site propagation aborted by VNT Server for the following reason:\n\n" +
                                             reply.rest);
    }
    throw ExceptionPL("Propagation Server unexpectedly responded with: " + reply.status);
}

void SitePropagator::AcquireLock() {
    const PropagationReply first = Exchange(&SitePropagator::MakeGetTokenAndLockRequest);
    if (first.status == "Lock granted, compression enabled") {
        token_ = first.rest;
        return;
    }
    compressed_ = false;
    if (first.status == "Lock granted") {
        token_ = first.rest;
        return;
    }
    // A server of the older protocol: ask again in its version.
    const PropagationReply second = Exchange(&SitePropagator::MakeGetTokenAndLockRequest);
    if (second.status == "Lock granted") {
        token_ = second.rest;
        return;
    }
    CheckResponse(first);
}

void SitePropagator::SendSitePackage() {
    const PropagationReply reply = Exchange(&SitePropagator::MakeTransferSitePackageRequest);
    if (reply.status != "Site Package Received") CheckResponse(reply);
}

void SitePropagator::CreateDiffs() {
    const PropagationReply reply = Exchange(&SitePropagator::MakeCreateDiffRequest);
    if (reply.status != "Directory Listing Created") CheckResponse(reply);
    WriteBytesToFile(ConstData(reply.rest), listingFile_.GetLocation());
}

void SitePropagator::CreateSiteFileList() {
    STDFileList listing;
    LoadFileList(listingFile_.GetLocation(), 0, listing);
    FileListHeader header = listing.GetHeader();
    header.sourceVersions = newSiteVersion_;
    header.hasActionSiteEpoch = true;
    header.actionSiteEpoch = FormatZonedTime(epoch_);
    header.hasDate = false;
    const std::string base = NormalizeBaseURL(header.fullSiteURL);

    std::string document;
    StringReceiver collector(document);
    FileListWriter writer(collector);
    writer.Begin(header);
    for (const FileLocation& file : ListSiteFiles(siteDirectory_)) {
        const std::string name = file.GetLeafName();
        FileListEntry entry;
        entry.name = name;
        entry.type = "FILE";
        entry.url = ResolveEscapedPath(ConstData(base), ConstData(name));
        const auto found = versions_.find(name);
        entry.hasModified = true;
        if (found != versions_.end()) {
            entry.modified = found->second.time;
            entry.creationVersions = found->second.firstVersion;
            entry.modificationVersions = found->second.currentVersion;
        } else {
            entry.modified = Instant::FromZonedTime(epoch_);
            entry.creationVersions = newSiteVersion_;
            entry.modificationVersions = newSiteVersion_;
        }
        const std::string bytes = ReadFileToString(file);
        entry.size = static_cast<std::uint32_t>(bytes.size());
        entry.sha1 = ComputeHash(ConstData(bytes), GetSHA1Digest());
        entry.alternativeURLName = entry.sha1.ToHex() + ".sha1";
        writer.AddEntry(entry);
    }
    writer.End();
    const FileLocation list = FileLocation::FileLocationJoin(siteDirectory_, kListName);
    WriteSignedRequest(document, list);
    CompressFile(list, FileLocation::FileLocationJoin(siteDirectory_, kCompressedListName));
}

void SitePropagator::Commit() {
    const PropagationReply reply = Exchange(&SitePropagator::MakeCommitRequest);
    if (reply.status != "New version committed") CheckResponse(reply);
    std::size_t digits = 0;
    std::uint64_t number = 0;
    while (digits < reply.rest.size() && reply.rest[digits] >= '0' && reply.rest[digits] <= '9') {
        number = number * 10 + static_cast<std::uint64_t>(reply.rest[digits] - '0');
        if (number > 0x7FFFFFFF) throw ExceptionPL("Propagation Server answered an invalid version number.");
        ++digits;
    }
    if (digits == 0) throw ExceptionPL("Propagation Server answered an invalid version number.");
    committedVersion_ = static_cast<std::int32_t>(number);
}

void SitePropagator::AbortTransaction() { Exchange(&SitePropagator::MakeAbortTransactionRequest, true); }

void SitePropagator::StopCheck() {
    if (status_.IsAbortRequested()) throw UserCancelled();
}

std::int32_t SitePropagator::Propagate() {
    try {
        status_.SetStatus("Contacting server to acquire lock...");
        AcquireLock();
        StopCheck();
        status_.SetStatus("Sending directory package to server...");
        SendSitePackage();
        StopCheck();
        status_.SetStatus("Waiting for server to create diffs...");
        CreateDiffs();
        StopCheck();
        status_.SetStatus("Creating site file list...");
        CreateSiteFileList();
        StopCheck();
        status_.SetStatus("Committing site on server...");
        Commit();
    } catch (const SitePropagationAbortedByServer&) {
        throw;
    } catch (...) {
        status_.SetStatus("Contacting server to abort transaction...");
        try {
            AbortTransaction();
        } catch (...) {
            // The failure that ended the transaction is the one to report.
        }
        throw;
    }
    status_.SetStatus("Propagation complete.");
    return committedVersion_;
}
