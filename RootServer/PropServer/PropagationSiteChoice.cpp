/*
 * Turns a signed propagation message into a site folder, a site URL and an authorization decision.
 * The first verified signer and the masthead found by site name feed a choice between the gather
 * URL as it stands, a custom tag and an operator-site number. The result goes back into the
 * message, because the signature policy and the configuration loader both depend on the final
 * folder name. Failures leave by exception, and by then the message may already carry a new folder
 * name or URL.
 */
#include "RootServer/PropServer/PropagationSiteChoice.h"

#include <memory>

#include "RootServer/FileSets/DirectoryFileSet.h"
#include "RootServer/PropServer/PropagationErrors.h"
#include "RootServer/PropServer/PropagationMessage.h"
#include "RootServer/PropServer/PropagationSiteChoiceInternal.h"
#include "RootServer/PropServer/SiteConfiguration.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/CustomSitePolicies.h"
#include "Sharewell/OpenSSL/FileListSignaturePolicy.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/Trust/MastheadCollection.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLInfo.h"
#include "Sharewell/URL/URLPath.h"

namespace {

constexpr char kActionSiteName[] = "actionsite";

// The leaf certificate of the first signer whose signature verified.
X509* FirstVerifiedSigner(const SignedContentVerifier& verifier) {
    for (const SignerRecord& signer : verifier.GetSigners()) {
        // A record marked verified but holding no certificate is passed over, so the caller gets a
        // non-null pointer. The caller does not own it and must not free it.
        if (signer.verified && signer.certificate) return signer.certificate.Get();
    }
    throw NoVerifiedSignature();
}

// A name that can only name one folder inside another: no separators, not
// "." or "..", no control characters.
bool IsSafeFolderName(const std::string& name) {
    if (!IsPlainFileName(ConstData(name))) return false;
    for (const char c : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and names
        // with non-ASCII letters would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

std::string LastURLSegment(ConstData url) {
    const URLInfo info(url);
    if (!info.HasPath()) return std::string();
    const std::string_view path = info.GetPath().view();
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ReplaceLastURLSegment(ConstData url, ConstData name) {
    const URLInfo info(url);
    URLBuilder builder;
    if (info.HasScheme()) builder.SetScheme(info.GetScheme());
    if (info.HasUserInfo()) builder.SetUserInfo(info.GetUserInfo());
    if (info.HasAuthority()) builder.SetAuthority(info.GetAuthority());
    if (info.HasPath()) {
        // Copies the segments before the last one, so a path /a/b/actionsite with the name
        // "opsite7" becomes /a/b/opsite7. A URL without a path gets the name as its only segment.
        for (URLPathIterator segment(info); !segment.AtEnd() && !segment.IsLast(); segment.Next()) {
            builder.AppendPathSegment(segment.GetSegment());
        }
    }
    builder.AppendPathSegment(name);
    return builder.TakeText();
}

void ChoosePropagationSite(PropagationMessage& message, const MastheadCollection& mastheads,
                           const FileLocation& configDirectory, const FileLocation& baseSiteArchivePath) {
    X509* signer = FirstVerifiedSigner(*message.verifier);
    const MastheadItem masthead = mastheads.FindBySiteName(ConstData(message.siteName));
    const std::string& gatherURL = masthead.GetGatherURL();
    const std::string urlSegment = LastURLSegment(ConstData(gatherURL));

    // The tag comes from the message and becomes both a directory name and a URL segment, so it is
    // checked before either is built from it.
    if (message.customSite && !IsSafeFolderName(message.siteFolderName)) {
        throw AbortTransactionException("Invalid custom site tag in propagation message.");
    }
    const std::string candidate = message.customSite ? message.siteFolderName : urlSegment;
    const bool actionSite = candidate == kActionSiteName;
    const bool numberPresent = actionSite && message.operatorSiteNumber != 0;
    // An operator number counts for the action site only, and 0 means that none was given.
    // Otherwise the signer's own serial is used, and numberPresent tells the policy below which of
    // the two it has.
    const std::uint32_t number = numberPresent ? message.operatorSiteNumber : GetCertificateSerialNumber(signer);

    // With number 7 the folder becomes "opsite7" and the last segment of the gather URL is
    // replaced to match.
    if (numberPresent) {
        message.siteFolderName = "opsite" + FormatUnsignedDecimal(number);
        message.siteURL = ReplaceLastURLSegment(ConstData(gatherURL), ConstData(message.siteFolderName));
    } else if (message.customSite) {
        message.siteURL = ReplaceLastURLSegment(ConstData(gatherURL), ConstData(message.siteFolderName));
    } else if (!actionSite || IsAdministratorCertificate(signer)) {
        message.siteFolderName = urlSegment;
        message.siteURL = gatherURL;
    } else {
        // Without an operator-site number only an administrator publishes
        // the master action site; anyone else would get the folder of no
        // site at all.
        throw MasterActionSiteNeedsAdministrator();
    }
    // Checked after the branches so that it covers all of them: a folder name taken from the
    // gather URL has not been tested before this point.
    if (message.siteURL.size() > PropagationMessage::kSiteURLLimit || !IsSafeFolderName(message.siteFolderName)) {
        throw AbortTransactionException("The masthead's gather URL gives no usable site folder.");
    }

    std::unique_ptr<PKCS7SignaturePolicy> policy;
    if (message.customSite) {
        policy = std::make_unique<CustomSiteSignaturePolicy>(masthead.GetSignatureResult(), message.siteFolderName,
                                                             CustomSiteAccess::OwnerOrUser);
    } else {
        auto fileListPolicy = std::make_unique<FileListSignaturePolicy>(actionSite, number, numberPresent);
        fileListPolicy->TrustSignerChains(masthead.GetSignatureResult());
        policy = std::move(fileListPolicy);
    }
    // The policy must be applied before an authorized signer is required, and both come before the
    // configuration is read, so a refused signer never gets that far.
    message.verifier->ApplyPolicy(*policy);
    message.verifier->RequireAuthorizedSigner();

    // Named after the masthead's URL segment and not the chosen folder, so a custom site shares
    // the file of the site whose masthead it uses. Loading comes last because the default site
    // directory is built from message.siteFolderName.
    const FileLocation configuration =
        FileLocation::FileLocationJoin(configDirectory, (urlSegment + ".config").c_str());
    LoadSiteConfiguration(configuration, configDirectory, baseSiteArchivePath, message);
}
