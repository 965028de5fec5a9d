#pragma once
// Whether a masthead's signer is the certificate of the site the masthead
// names: a site certificate may name its own site's gather URL in a
// "GatherURL:" name attribute, and a masthead signed by the certificate of
// another site (under the same authority, say) stands for no site. The gather
// refuses such a masthead, and the trust tool gives the same verdict.

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Trust/MastheadItem.h"

// The masthead's signer certificate names another site's gather URL (its
// "GatherURL:" name attribute differs from the masthead's gather URL).
class MastheadSignerNotForSite : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// A masthead stands for a site only when its signer is that site's own
// certificate: where the signer certificate names a gather URL, it must be
// the masthead's (ASCII case ignored). MastheadSignerNotForSite otherwise,
// with a sentence naming both URLs.
void CheckMastheadSignerNamesSite(const MastheadItem& masthead);
