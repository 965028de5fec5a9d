/*
 * Checks the port, the lock duration and the exemption URL in that order and returns the first
 * refusal, or nothing when all three pass. ParseMastheadNumberField turns a field's text into a
 * number.
 */
#include "AdminTool/Application/MastheadParameterCheck.h"

#include "Sharewell/Base/Numerals.h"

namespace {
constexpr std::uint32_t kMinutesInAYear = 525600;
}

std::optional<MastheadParameterRefusal> CheckMastheadParameters(const MastheadParameters& parameters,
                                                                std::uint32_t minimumPort, bool exemptionChecked) {
    if (parameters.serverPort <= minimumPort || parameters.serverPort > 65535) {
        return MastheadParameterRefusal{
            "Please select a port number in the range " + std::to_string(minimumPort) + " to 65536.",
            "Invalid port number"};
    }
    // The sign is tested first, because the cast would turn -1 into 4294967295.
    if (parameters.lockDuration < 0 || static_cast<std::uint32_t>(parameters.lockDuration) > kMinutesInAYear) {
        return MastheadParameterRefusal{"Please select an action lock duration of less than a year.",
                                        "Invalid Action Lock Duration"};
    }
    if (exemptionChecked && parameters.exemptionURL.compare(0, 7, "http://") != 0) {
        return MastheadParameterRefusal{
            "Please supply a valid HTTP URL for the action lock exemption site URL, or else uncheck the action "
            "lock exemption checkbox.",
            "Invalid action lock exemption URL"};
    }
    return std::nullopt;
}

std::uint32_t ParseMastheadNumberField(const std::string& text) {
    return ParseUInt32NumeralWithDefault(ConstData(text), 0);
}
