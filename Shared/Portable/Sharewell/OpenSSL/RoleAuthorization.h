#pragma once
// Roles held through certificates: whether a signer's chain holds a role,
// directly or through a role certificate that comes with the signature.

#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"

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
};

// False when the policy does not authorize the chain; true when the policy's
// role test holds for it; otherwise true when one of the other certificates
// carries the role's extension with the role's value and chains acceptably:
// it is issued by the chain's second certificate, holds the signer's public
// key (so a role certificate serves only the key it was issued for), and the
// chain with it in the signer's place is authorized by the policy. Every
// exception inside counts as false.
bool CheckRoleAuthorization(const CertificateRole& role, const RoleAuthorizationPolicy& policy,
                            const AutoX509Stack& chain, const AutoX509Stack& others);
