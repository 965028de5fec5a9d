/*
 * Decides whether the signer of a masthead is acceptable, and as which kind. Anchors are held per
 * kind behind a lock, filled from one subfolder per kind, and the process-wide set looks at its
 * folder again as it is asked for. Authorize takes a verified signature and tries the allowed
 * kinds in a fixed order, building for each a policy from that kind's anchors. The first kind that
 * accepts the signer is the result; if there is none, an exception leaves.
 */
#include "Sharewell/Trust/MastheadSignaturePolicy.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/Paths/InstallationRoot.h"

namespace {

// The order has two uses: a kind's position is its index in the anchor array, and Authorize tries
// kinds in this order, so changing it can change the kind reported for a signer that several would
// accept.
constexpr std::array<unsigned, 4> kKindOrder{MastheadKindConsumer, MastheadKindEnterprise, MastheadKindActionSite,
                                             MastheadKindActionSiteEvaluation};

bool IsCertificateFileName(const std::string& name) {
    const auto endsWith = [&name](std::string_view suffix) {
        // The strict size test keeps the subtraction from wrapping around on short names and also
        // refuses a bare ".pem". "root.PEM" is accepted.
        return name.size() > suffix.size() &&
               EqualsIgnoringCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
    };
    return endsWith(".pem") || endsWith(".crt") || endsWith(".cer");
}

constexpr std::chrono::seconds kAnchorFolderLookInterval{1};

// What the anchor folder holds: the name, size and change time of every
// file of each kind's subfolder; equal texts mean nothing to read again.
std::string AnchorFolderState(const std::string& folder) {
    std::string state;
    for (const unsigned kind : kKindOrder) {
        std::error_code error;
        const std::filesystem::path kindFolder = std::filesystem::path(folder) / GetMastheadKindFolderName(kind);
        std::vector<std::string> entries;
        // The error code form does not throw for a missing subfolder; such a kind simply
        // contributes no entries.
        for (std::filesystem::directory_iterator entry(kindFolder, error), end; !error && entry != end;
             entry.increment(error)) {
            struct stat status {};
            // A file may vanish between the listing and this call; it is then left out.
            if (::stat(entry->path().c_str(), &status) != 0) continue;
            entries.push_back(entry->path().filename().string() + ":" + std::to_string(status.st_size) + ":" +
                              std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec));
        }
        // Directory order is not specified, so without sorting an unchanged folder could look
        // changed.
        std::sort(entries.begin(), entries.end());
        // The kind name is written even without files, so moving a file from one kind's folder to
        // another changes the text.
        state += std::string(GetMastheadKindFolderName(kind)) + "/";
        for (const std::string& entry : entries) state += entry + "\n";
    }
    return state;
}

}  // namespace

const char* GetMastheadKindFolderName(unsigned kind) {
    switch (kind) {
        case MastheadKindEnterprise: return "enterprise";
        case MastheadKindActionSite: return "actionsite";
        case MastheadKindActionSiteEvaluation: return "actionsite-evaluation";
        case MastheadKindConsumer: return "consumer";
        default: return "";
    }
}

// ---- MastheadTrustAnchors ----

MastheadTrustAnchors& MastheadTrustAnchors::GetInstance() {
    // OpenSSL is set up first, so the anchors go before OpenSSL's tables at
    // exit.
    OpenSSLInitializer::Instance();
    static MastheadTrustAnchors instance;
    // An administrator adds an anchor to the folder while the services run:
    // the folder is looked at again at most once a second, and read again
    // when what it holds changed.
    static std::mutex looking;
    static std::optional<std::string> loadedState;
    static std::chrono::steady_clock::time_point lastLook;
    // Held while looking and loading, so callers arriving during the first load wait for it
    // instead of getting an empty set.
    const std::lock_guard<std::mutex> hold(looking);
    const auto now = std::chrono::steady_clock::now();
    if (!loadedState || now - lastLook >= kAnchorFolderLookInterval) {
        lastLook = now;
        const std::string folder = GetDefaultFolder();
        std::string state = AnchorFolderState(folder);
        // An unset optional differs from any text, so the first look loads in any case. The state
        // was taken before the files are read, so a change during reading shows at the next look.
        if (state != loadedState) {
            instance.LoadFolder(FileLocation(folder));
            // Recorded after the load: if that throws, the old state stays and a later look tries
            // again.
            loadedState = std::move(state);
        }
    }
    return instance;
}

std::string MastheadTrustAnchors::GetDefaultFolder() { return ConfigurationDirectory() + "/trust-anchors"; }

MastheadTrustAnchors::MastheadTrustAnchors(const MastheadTrustAnchors& other) {
    // The source may be in use by other threads. The new object is not yet shared, so it needs no
    // lock of its own.
    std::lock_guard<CriticalSection> hold(other.section_);
    anchors_ = other.anchors_;
}

MastheadTrustAnchors& MastheadTrustAnchors::operator=(const MastheadTrustAnchors& other) {
    if (this == &other) return *this;
    // The copy in between lets the two locks be taken one after the other. Holding both could
    // deadlock when two threads assign a pair of objects to each other.
    std::array<AutoX509Stack, 4> copy;
    {
        std::lock_guard<CriticalSection> hold(other.section_);
        copy = other.anchors_;
    }
    std::lock_guard<CriticalSection> hold(section_);
    anchors_ = std::move(copy);
    return *this;
}

std::size_t MastheadTrustAnchors::IndexOf(unsigned kind) {
    for (std::size_t i = 0; i < kKindOrder.size(); ++i) {
        if (kKindOrder[i] == kind) return i;
    }
    // An unknown kind, or several bits at once, gives the array size, which the callers treat as
    // "no such kind".
    return kKindOrder.size();
}

void MastheadTrustAnchors::AddAnchor(unsigned kind, X509* certificate) {
    const std::size_t index = IndexOf(kind);
    if (index >= anchors_.size() || certificate == nullptr) return;
    std::lock_guard<CriticalSection> hold(section_);
    // Reading a folder again meets certificates that are already held; they must not be added
    // twice.
    anchors_[index].PushUnique(certificate);
}

void MastheadTrustAnchors::AddAnchors(unsigned kind, const AutoX509Stack& certificates) {
    for (std::size_t i = 0; i < certificates.Size(); ++i) AddAnchor(kind, certificates.At(i));
}

std::size_t MastheadTrustAnchors::LoadFolder(const FileLocation& folder) {
    std::size_t added = 0;
    for (const unsigned kind : kKindOrder) {
        const FileLocation kindFolder = FileLocation::FileLocationJoin(folder, GetMastheadKindFolderName(kind));
        for (DirectoryIterator entry(kindFolder, "*"); entry.IsValid(); entry.Next()) {
            const std::string name = entry->GetName();
            if (!IsCertificateFileName(name)) continue;
            try {
                const AutoX509Stack certificates =
                    ReadX509FileCertificates(FileLocation::FileLocationJoin(kindFolder, name.c_str()));
                const std::size_t before = GetAnchors(kind).Size();
                AddAnchors(kind, certificates);
                // Counts growth rather than certificates read: a file with two certificates, one
                // of them already held, adds 1.
                added += GetAnchors(kind).Size() - before;
            } catch (const ReadX509FileFailed&) {
                // Not a certificate: nothing to trust.
            }
        }
    }
    return added;
}

AutoX509Stack MastheadTrustAnchors::GetAnchors(unsigned kind) const {
    const std::size_t index = IndexOf(kind);
    if (index >= anchors_.size()) return AutoX509Stack();
    std::lock_guard<CriticalSection> hold(section_);
    // Returned by value while the lock is held, so the caller never works on the guarded stack
    // itself.
    return anchors_[index];
}

void MastheadTrustAnchors::Clear() {
    std::lock_guard<CriticalSection> hold(section_);
    for (AutoX509Stack& stack : anchors_) stack.Clear();
}

// ---- MastheadKindPolicy ----

MastheadKindPolicy::MastheadKindPolicy(unsigned kind, const AutoX509Stack& anchors) : kind_(kind) {
    AddTrustedCertificates(anchors);
}

bool MastheadKindPolicy::IsAuthorizedChain(const AutoX509Stack& chain) const {
    // The chain must hold exactly three certificates, signer first; chains of two or four are
    // refused for all kinds. The action-site kinds also look at the signer's own certificate.
    if (chain.Size() != 3) return false;
    return !IsActionSiteMastheadKind(kind_) || IsUntypedOrAdministratorCertificate(chain.At(0));
}

// ---- MastheadSignaturePolicy ----

MastheadSignaturePolicy::MastheadSignaturePolicy(unsigned options, const MastheadTrustAnchors& anchors)
    : options_(options & MastheadKindAll), anchors_(anchors) {}

unsigned MastheadSignaturePolicy::Authorize(SignedContentVerifier& verifier) const {
    // Comes before the kinds are tried, so a failed verification is reported as such and not as a
    // missing authorization.
    if (!verifier.IsVerified()) throw NoVerifiedSignature();
    for (const unsigned kind : kKindOrder) {
        // With the action-site options the consumer and enterprise kinds are skipped, and the
        // action-site kind is tried before its evaluation form.
        if ((options_ & kind) == 0) continue;
        // A fresh policy per kind keeps the anchors of one kind from vouching for another.
        MastheadKindPolicy policy(kind, anchors_.GetAnchors(kind));
        if (revocation_ != nullptr) policy.SetRevocationStore(*revocation_);
        if (verifier.ApplyPolicy(policy)) return kind;
    }
    // Gives the verifier the chance to throw its own, more exact reason. The throw after it makes
    // sure that no path ends without a kind, even if this call returns.
    verifier.RequireAuthorizedSigner();
    throw NoAuthorizedSignature();
}
