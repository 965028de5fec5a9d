#pragma once
// The parts of SubscriptionVerification that only its own file and its tests use; not for
// other production code.

#include "Database/Propagation/SubscriptionVerification.h"

// The policy the actions are judged by: the file-list policy for the site
// "actionsite" with the leaf test of four-certificate chains on, no operator
// number expected, trusting the signer chains of the deployment's masthead.
// A certificate that names an intended site must name "actionsite"; one
// without the extension passes (neither the site certificate nor an
// administrator's carries it).
FileListSignaturePolicy MakeSubscriptionPolicy(const MastheadItem& deploymentMasthead);
