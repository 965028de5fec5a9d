#pragma once
// Which site a propagation message is for, under which folder name and URL
// the site is published, whether its signer may publish there, and which
// site configuration applies; all decided from the mastheads of the
// configuration directory.
//
//   master action site, administrator     folder "actionsite" (the URL
//                                          segment), the gather URL
//   master action site, operator-site N   folder "opsite<N>", the gather URL
//                                          with its last segment replaced;
//                                          the signer's serial must be N
//   other site                            folder and URL from the masthead
//   custom site (custom site tag T)       folder T, URL ending in T, the
//                                          custom-site policy for T
//
// The configuration file is the configuration directory joined with the
// gather URL's last segment and ".config", so the master action site and all
// operator sites read "actionsite.config".

#include "Sharewell/Files/FileLocation.h"

class MastheadCollection;
struct PropagationMessage;

// Chooses the site and authorizes the signer, then loads the configuration.
// NoVerifiedSignature when no signature verified; MastheadDoesNotExistException
// when no masthead has the message's site name (compared exactly);
// NoAuthorizedSignature (a subclass telling why) when the signer may not
// publish there, MasterActionSiteNeedsAdministrator (one of them) for a
// master action site message without operator-site number from a signer that
// is not an administrator; AbortTransactionException for a custom site tag
// that is not a plain name; the configuration's failures
// (SiteConfiguration.h).
void ChoosePropagationSite(PropagationMessage& message, const MastheadCollection& mastheads,
                           const FileLocation& configDirectory, const FileLocation& baseSiteArchivePath);
