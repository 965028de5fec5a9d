#pragma once
// The fixed runs that touch the action site itself: storing a masthead with
// the database's subscription to the action site, and issuing a new masthead
// with new parameters or a new operator list (stored, not propagated: the
// next propagation of the action site carries it).

#include <functional>
#include <string>
#include <vector>

#include "AdminTool/Masthead/MastheadParameters.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/MastheadItem.h"

// Makes the signed subscription action of the action site for the masthead
// (its file and digest known to the maker); an empty text stores none.
using SubscriptionActionMaker = std::function<std::string(const MastheadItem& masthead, const FileLocation& file)>;

// Stores the masthead file in the admin field "Masthead", loads it as the
// action site's masthead (a masthead that does not verify raises after the
// field was written), checks the site key's password (an ExceptionPL
// "Incorrect password or error reading private key file"), and records the
// subscription of "ActionSite" with the masthead and the action the maker
// gives (none without a maker).
void StoreActionSiteMasthead(DatabaseConnection& connection, const FileLocation& mastheadFile,
                             const FileLocation& siteKeyFile, ConstData siteKeyPassword,
                             const SubscriptionActionMaker& makeSubscription = {});

// Writes a new masthead with the parameters and operators, signed with the
// site key and carrying the newest revocation lists that the process-wide
// store holds of the site certificate (its revoked operators) and of the
// authorities that issued it, then stores it.
// The site certificate (and the certificates after it, its issuers) come from
// the admin field "SiteCertificate".
void ReissueMasthead(DatabaseConnection& connection, const MastheadParameters& parameters,
                     const std::vector<OperatorListEntry>& operators, const FileLocation& siteKeyFile,
                     ConstData siteKeyPassword, const SubscriptionActionMaker& makeSubscription = {});
