#pragma once
// Sends one new version of a site (the master action site, an operator site
// or a custom site) to the root server's propagation server in one
// transaction: take a token and the site lock, transfer the site package,
// have the server create the diffs, build and sign the site file list, and
// commit. Every request is a small document signed as S/MIME with the site's
// credentials (compressed when the server allows), posted to the propagation
// URL; every reply begins with a status line. A failure after the lock was
// asked for sends the abort request, unless the server ended the transaction
// itself.

#include <cstdint>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "AdminTool/PropagationClient/FileVersionRecords.h"
#include "AdminTool/PropagationClient/PropagationRequests.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/ManyVersion.h"
#include "Windows/GetPost/GetStopFunctor.h"

// The server ended the transaction; carries its reason.
class SitePropagationAbortedByServer : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The seconds a request waits for the server at a time (each connect, send
// or receive wait): long enough for the diffs of a large site, short enough
// that a server that went silent does not hold the tool for ever.
inline constexpr int kPropagationRequestTimeoutSeconds = 300;

struct SitePropagationCredentials {
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    // Carried in every request's signature; may be null.
    const AutoX509Stack* extraCertificates = nullptr;
    // The signing digest (the configured one when null).
    const EVP_MD* digest = nullptr;
};

class SitePropagator {
public:
    SitePropagator(StatusUpdater& status, std::string propagationURL, const SitePropagationCredentials& credentials,
                   std::string siteName, FileLocation siteDirectory, const FileVersionMap& versions,
                   const ManyVersion& newSiteVersion, const ZonedTime& actionSiteEpoch,
                   std::int32_t minimumSiteVersion = 0, std::int32_t operatorSiteNumber = 0,
                   std::string customSiteTag = std::string());
    SitePropagator(const SitePropagator&) = delete;
    SitePropagator& operator=(const SitePropagator&) = delete;
    virtual ~SitePropagator();

    // Runs the transaction; the version number the server committed.
    virtual std::int32_t Propagate();
    virtual bool IsStopRequested();

    // The seconds each wait of a request may last (0: no limit).
    void SetRequestTimeout(int seconds) { timeoutSeconds_ = seconds; }
    bool IsCompressionEnabled() const { return compressed_; }
    const std::string& GetToken() const { return token_; }

protected:
    virtual void AcquireLock();
    virtual void MakeGetTokenAndLockRequest(const FileLocation& request);
    virtual void SendSitePackage();
    virtual void MakeTransferSitePackageRequest(const FileLocation& request);
    virtual void CreateDiffs();
    virtual void MakeCreateDiffRequest(const FileLocation& request);
    virtual void Commit();
    virtual void MakeCommitRequest(const FileLocation& request);
    virtual void AbortTransaction();
    virtual void MakeAbortTransactionRequest(const FileLocation& request);
    [[noreturn]] virtual void CheckResponse(const PropagationReply& reply);
    virtual void CreateSiteFileList();

    // One POST of the request file; the reply read. The abort request cannot
    // be stopped.
    PropagationReply PostRequest(const FileLocation& request, bool notCancellable);

private:
    PropagationRequestHeader Header(const char* request) const;
    // Signs the document (canonical form) into the request file.
    void WriteSignedRequest(const std::string& document, const FileLocation& request);
    // Signs the package file into the request file, compressed when the
    // server allows.
    void WriteSignedPackage(const FileLocation& package, const FileLocation& request);
    PropagationReply Exchange(void (SitePropagator::*make)(const FileLocation&), bool notCancellable = false);
    void StopCheck();

    StatusUpdater& status_;
    std::string propagationURL_;
    SitePropagationCredentials credentials_;
    std::string siteName_;
    std::string token_;
    std::int32_t minimumSiteVersion_;
    std::int32_t operatorSiteNumber_;
    std::int32_t committedVersion_ = 0;
    bool compressed_ = true;
    std::string customSiteTag_;
    FileLocation siteDirectory_;
    TemporaryFile packageFile_;
    TemporaryFile listingFile_;
    const FileVersionMap& versions_;
    ManyVersion newSiteVersion_;
    ZonedTime epoch_;
    int timeoutSeconds_ = kPropagationRequestTimeoutSeconds;
};

// The stop test of a propagator's requests: its status updater's abort
// request.
class SitePropagatorGetStop : public GetStopFunctor {
public:
    explicit SitePropagatorGetStop(SitePropagator& propagator) : propagator_(propagator) {}
    bool IsStopRequested() override { return propagator_.IsStopRequested(); }

private:
    SitePropagator& propagator_;
};
