#include "AdminTool/Masthead/MastheadParameters.h"

#include <cctype>

#include "AdminTool/Masthead/MastheadWriter.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/MastheadPeriod.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

bool EqualsIgnoringCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return i == text.size();
}

}  // namespace

TimeInterval ParseIntervalName(ConstData name) { return ParseMastheadPeriod(name); }

MastheadParameters MastheadParametersFromMasthead(const MastheadItem& masthead) {
    MastheadParameters parameters;
    try {
        const URLInfo gather(ConstData(masthead.GetGatherURL()));
        if (gather.HasPort()) parameters.serverPort = static_cast<std::uint32_t>(gather.GetPort());
    } catch (const std::exception&) {
        // A gather URL without a readable port keeps the default.
    }
    const TimeInterval frequency = masthead.GetUpdateFrequency();
    for (std::uint32_t index = 0; index < kGatheringIntervalNames.size(); ++index) {
        if (ParseIntervalName(ConstData(kGatheringIntervalNames[index])) == frequency) {
            parameters.gatheringInterval = index;
            break;
        }
    }
    const std::string controller = masthead.GetActionLockController();
    parameters.actionLockController = controller == "client" ? 1 : controller == "nobody" ? 2 : 0;
    const std::string initial = masthead.GetActionLockInitial();
    if (EqualsIgnoringCase(initial, "on")) {
        parameters.initialActionLock = 0;
    } else if (EqualsIgnoringCase(initial, "off")) {
        parameters.initialActionLock = 2;
    } else {
        parameters.initialActionLock = 1;
        parameters.lockDuration = static_cast<std::int32_t>(ParseUInt32Numeral(ConstData(initial)) / 60);
    }
    // The administrator's exemption: the first one that is not the support
    // site older mastheads always named.
    for (const std::string& site : masthead.GetActionLockOmitSites()) {
        if (site == kSupportSiteGatherURL) continue;
        parameters.exemptionURL = site;
        break;
    }
    return parameters;
}
