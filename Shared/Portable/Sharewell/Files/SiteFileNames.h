#pragma once
// The names a site's files, and a site itself, may have on disk: site names
// become folder and file names (a publisher's version folders, a site
// loader's site folder, the masthead file agents are told to keep), and the
// names in signed lists become file names inside those folders. A name that
// passes names one entry of one folder on every system the files travel to.

#include "Sharewell/Base/ConstData.h"

// True for a name a site file or a site may have: not empty, not beginning
// with ".", no byte below 32 or of 127 and above, and none of " / : < > \ |.
bool IsAcceptableSiteFileName(ConstData name);
