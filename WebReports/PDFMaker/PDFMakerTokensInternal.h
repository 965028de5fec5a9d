#pragma once
// The parts of PDFMakerTokens that only its own file and its tests use; not for
// other production code.

#include "WebReports/PDFMaker/PDFMakerTokens.h"

// True once for a token issued for exactly this file within its lifetime;
// the token is used up by that (and by any try with another file).
bool ConsumePDFMakerToken(std::string_view token, std::string_view subFolder, std::string_view fileName);
