#pragma once
// Roles held through certificates: whether a signer's chain holds a role,
// directly or through a role certificate that comes with the signature.

#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"

class CRLStore;

// The role test a policy offers. Chains run from the signer (first) to the
// trusted end (last).
class RoleAuthorizationPolicy {
public:
    virtual ~RoleAuthorizationPolicy();
    // Whether the chain is acceptable at all.
    virtual bool IsAuthorizedChain(const AutoX509Stack& chain) const = 0;
    // Whether the chain grants the role by itself.
    virtual bool ChainGrantsRole(const CertificateRole& role, const AutoX509Stack& chain) const = 0;
    // Whether the chain holds the role, given the signature's other
    // certificates; the default asks ChainGrantsRole.
    virtual bool HoldsRole(const CertificateRole& role, const AutoX509Stack& chain, const AutoX509Stack& others) const;
    // The revocation lists role certificates are checked against; the
    // process-wide store unless a policy names another.
    virtual const CRLStore& GetRevocationStore() const;
};

// False when the policy does not authorize the chain; true when the policy's
// role test holds for it; otherwise true when one of the other certificates
// is a role certificate of the signer (the profile in
// Sharewell/Trust/DesignNote.md): it carries the role's extension with the
// role's value, states the signer's subject and public key (so it serves
// only the key it was issued for), is issued and signed by the chain's
// second certificate, is no CA, lies within its validity and is not named by
// the newest revocation list of its issuer (GetRevocationStore), and the
// chain with it in the signer's place is authorized by the policy. Every
// exception inside counts as false.
bool CheckRoleAuthorization(const CertificateRole& role, const RoleAuthorizationPolicy& policy,
                            const AutoX509Stack& chain, const AutoX509Stack& others);
