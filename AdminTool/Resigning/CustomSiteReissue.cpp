#include "AdminTool/Resigning/CustomSiteReissue.h"

#include "AdminTool/Resigning/CustomSiteReissueInternal.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/OpenSSL/ChainVerification.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"

namespace {

// The masthead signers' last three certificates, trusted end first.
void AddMastheadTrust(TrustedCertificateStore& store, const MastheadItem& masthead) {
    for (const AutoX509Stack& chain : masthead.GetSignatureResult().GetSignerChains()) {
        const std::size_t size = chain.Size();
        for (std::size_t back = 1; back <= 3 && back <= size; ++back) store.AddCertificate(chain.At(size - back));
    }
}

void CheckOneSigning(const CustomSiteReissue& request, const TrustedCertificateStore& trust,
                     const OperatorSigningRecord& record, const std::string& user) {
    const AutoX509Stack stack = GetHolderCertificateStack(record);
    const AutoX509 certificate = GetHolderCertificate(record);
    const AutoX509 identity = FindIdentityCertificate(stack, request.issuer, certificate.Get());
    const AutoX509Stack chain = VerifyCertificateChain(trust.GetStore(), identity.Get(), stack.Get());
    AutoX509Stack combined = stack;
    if (request.additional != nullptr) {
        for (std::size_t i = 0; i < request.additional->Size(); ++i) combined.Push(request.additional->At(i));
    }
    const ConstData site(request.siteName);
    bool owner = true;
    if (!CheckRoleAuthorization(MakeCustomSiteOwnerRole(site), *request.policy, chain, combined)) {
        if (!CheckRoleAuthorization(MakeCustomSiteUserRole(site), *request.policy, chain, combined)) return;
        owner = false;
    }
    if (request.reissue) request.reissue(owner, certificate.Get(), user, request.siteName);
}

}  // namespace

void ReissueCustomSiteCertificates(const CustomSiteReissue& request) {
    TrustedCertificateStore trust;
    AddMastheadTrust(trust, *request.masthead);
    for (const auto& [user, signings] : request.users) {
        for (const OperatorSigningRecord& record : signings.records) {
            if (!IsRecordedOperatorCertificate(signings.user, *request.operators, *request.holder)) continue;
            try {
                CheckOneSigning(request, trust, record, user);
            } catch (const std::exception& failure) {
                LogStream("debug") << "Caught exception while trying to reissue certificate for user " << user
                                   << " in site " << request.siteName << " on server " << record.server << ": "
                                   << failure.what();
            }
        }
    }
    if (request.done) request.done();
}
