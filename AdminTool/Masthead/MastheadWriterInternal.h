#pragma once
// The parts of MastheadWriter that only its own file and its tests use; not for
// other production code.

#include "AdminTool/Masthead/MastheadWriter.h"

// The unsigned masthead document, with CR LF line ends.
std::string MakeMastheadDocument(const MastheadParameters& parameters, const std::vector<OperatorListEntry>& operators,
                                 X509* siteCertificate);
