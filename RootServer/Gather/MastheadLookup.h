#pragma once
// The masthead a site gathers with. Mastheads are kept in the process-wide
// masthead collection under their gather URLs; operator and custom sites
// share the master action site's masthead.

#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadSignerCheck.h"

// The signer kinds a gathered site's masthead may be signed by: all four.
inline constexpr unsigned kGatherMastheadOptions = 15;

// Loads and verifies a masthead file, checks that its signer is the site's
// own certificate (CheckMastheadSignerNamesSite) and adds
// it to the process-wide collection in place of one with the same gather
// URL. Failures pass through and leave the collection alone.
MastheadItem AddGatherMastheadFile(const FileLocation& location);

// The masthead of a site URL (the master action site's for operator and
// custom sites, the merged site's for distributed-server sites), looked for
// in the collection, then in the masthead files of the agent's action-site
// folder (and the environment variable VNTClientActionMastheadPath), its
// "__Global" neighbour, the site loader's "gather" folder and the propagation
// server's configuration folder, each loaded into the collection.
// NoMastheadMatchesURL when none is found or anything fails on the way.
MastheadItem FindMastheadForURL(const std::string& url);
