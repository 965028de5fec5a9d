#pragma once
// The parts of CustomSiteReissue that only its own file and its tests use; not for
// other production code.

#include "AdminTool/Resigning/CustomSiteReissue.h"

// Runs the search. A signing whose check fails is logged to "debug" ("Caught
// exception while trying to reissue certificate for user ...") and skipped.
void ReissueCustomSiteCertificates(const CustomSiteReissue& request);
