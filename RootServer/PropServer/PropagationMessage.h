#pragma once
// The propagation message: the signed (and, in protocol 1.2, compressed)
// MIME message of every propagation request, and its reading.
//
//   [compressed file]( signed message( header fields, empty line, body ) )
//
// The fields (names compared without regard to case):
//   X-PatchelSitePropagationRequest      GetTokenAndLock, CreateDiff,
//                                        CommitToPatchelServer,
//                                        AbortTransaction, TransferSitePackage
//   X-PatchelSitePropagationToken        decimal
//   X-PatchelSitePropagationSiteName     text
//   X-PatchelSitePropagationProtocolVersion  "1.2"
//   X-PatchelSitePropagationMinSiteVersion   decimal
//   X-ActionSitePropagationOpSiteNumber  decimal
//   X-ActionSitePropagationCustomSiteTag text (its presence marks a custom site)
//   Content-Type                         text/plain (body ignored) or
//                                        multipart/related (file parts)
// A file part: Content-Disposition: attachment; filename="<name>",
// Content-Transfer-Encoding: base64 (exactly; other parts are skipped),
// Modification-Time: a zoned time text; the body is the file in base64.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/Time/Instant.h"

enum class PropagationMessageType : int {
    GetTokenAndLock = 0,
    CreateDiff = 1,
    CommitToPatchelServer = 2,
    AbortTransaction = 3,
    TransferSitePackage = 4,
    None = 5,
};

struct PropagationFilePart {
    std::string fileName;
    Instant modificationTime;
    // The part's base64 body in the decompressed message.
    std::uint64_t bodyStart = 0;
    std::uint64_t bodyEnd = 0;
};

struct PropagationMessage {
    static constexpr std::size_t kTextLimit = 256;
    static constexpr std::size_t kSiteURLLimit = 4096;

    std::vector<PropagationFilePart> fileParts;
    PropagationMessageType type = PropagationMessageType::None;
    std::uint32_t token = 0;
    std::string siteName;
    // The custom site tag as sent; then the folder name the site choice
    // gives.
    std::string siteFolderName;
    std::string siteURL;
    std::uint32_t minimumSiteVersion = 0;
    std::uint32_t operatorSiteNumber = 0;
    std::string protocolVersion;
    bool customSite = false;

    // From the site configuration file.
    std::string gatherLocation;
    std::uint32_t daysToDiff = 20;
    std::uint32_t versionsToDiff = 0;
    std::uint32_t archiveLimit = 0;
    FileLocation commitScriptPath;
    FileLocation siteDirectory;

    // The signatures of the message and the signers whose signatures
    // verified over its content.
    std::unique_ptr<SignedContentVerifier> verifier = std::make_unique<SignedContentVerifier>();
};

// The bounds of reading one message. The post itself is bounded by the
// server (PropagationServer::kLongestMessage); these bound what it inflates
// to and what it holds, so that a small compressed post cannot cost
// gigabytes of memory or minutes of work before its signature is judged.
struct PropagationMessageLimits {
    static constexpr std::uint64_t kDefaultInflatedBytes = std::uint64_t{1} << 30;
    static constexpr std::size_t kDefaultParts = 100000;

    // Bytes of the message once inflated (the signed message, signature
    // included).
    std::uint64_t inflatedBytes = kDefaultInflatedBytes;
    // Parts of the content's multipart body, file parts or not.
    std::size_t parts = kDefaultParts;
};

// The file name of a Content-Disposition value: the quoted value of its
// "filename" parameter (an unquoted value gives ""), found by the state
// machine the client's writer is read with.
std::string ParseDispositionFileName(ConstData disposition);

// Reads the stored message file into the message: as a compressed file, and
// when that fails (not compressed, or damaged) plainly. NotAPropagationMessage
// and IncompatiblePropagationProtocolVersion pass out; any other failure
// becomes CouldNotReadMessage with its text ("Unknown exception." when it
// has none). PropagationMessageOverLimit passes out too, when the message
// passes one of the limits: reading stops there. Signatures are checked
// over the content and kept in the message's verifier; who may sign is the
// site choice's business.
void ReadPropagationMessageFile(const FileLocation& messageFile, PropagationMessage& message,
                                const PropagationMessageLimits& limits = {});
