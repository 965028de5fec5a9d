#pragma once
// The checks of the masthead parameters that the parameters dialog makes at
// OK, shared by the windows and the console: the port must lie above the
// profile's minimum ("Settings\MinimumPortNumber", 1024 unless set) and at
// most at 65535, the lock duration below a year of minutes (525600 is
// accepted), and a checked exemption must be a URL beginning "http://".

#include <cstdint>
#include <optional>
#include <string>

#include "AdminTool/Masthead/MastheadParameters.h"

struct MastheadParameterRefusal {
    std::string text;
    std::string caption;
};

std::optional<MastheadParameterRefusal> CheckMastheadParameters(const MastheadParameters& parameters,
                                                                std::uint32_t minimumPort, bool exemptionChecked);
// A field's text as the dialog reads it: an unsigned decimal numeral; text
// that is none, or over 32 bits, counts as 0.
std::uint32_t ParseMastheadNumberField(const std::string& text);
