#pragma once
// Fetching one page with the headless browser and printing it to PDF, with
// the header text at the top and the footer text at the bottom of every
// sheet (each shown as text, never as markup).

#include <chrono>
#include <string>

struct PrintLimits {
    std::chrono::seconds load{60};   // fetching and laying out the page
    std::chrono::seconds print{60};  // printing it
};

// The PDF's bytes; PDFMakerFailure (DevToolsPipe.h) with a sentence when the
// browser cannot be started, the page cannot be fetched or answers with an
// error status, or the printing fails or takes too long.
std::string PrintPageToPDF(const std::string& address, const std::string& header, const std::string& footer,
                           const PrintLimits& limits = {});

// The header or footer template of a text: the text escaped for HTML, small
// and centred ("" gives an empty template).
std::string MakePrintTemplate(const std::string& text);
