#include "AdminTool/ActionMIME/ActionRelevance.h"

#include <vector>

#include "AdminTool/ActionContent/ActionContentWriters.h"
#include "AdminTool/ActionMIME/ActionRelevanceInternal.h"
#include "AdminTool/ActionMIME/ActionScriptParser.h"
#include "AdminTool/ActionMIME/RelevanceCombinators.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Time/TimeIntervalText.h"
#include "Sharewell/Time/TimeText.h"

namespace {

std::string TimeRangeClause(const char* format, const TimeOfDay& time) {
    return FormatToString(format, static_cast<int>(time.hour), static_cast<int>(time.minute));
}

bool IsBefore(const TimeOfDay& a, const TimeOfDay& b) { return a.GetSeconds() < b.GetSeconds(); }

}  // namespace

const ActionSettings& SettingsOf(const Action& action) {
    if (action.GetSettings() != nullptr) return *action.GetSettings();
    static const ActionSettings defaults{ZonedTime()};
    return defaults;
}

std::optional<std::string> ReadSiteNameFromURL(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string name = path.substr(slash + 1);
    if (name.empty()) return std::nullopt;
    return name;
}

std::string SettingsDateTimeText(const ActionSettings& settings, TimeInterval offset) {
    const ZonedTime time = settings.GetBaseTime().PlusSeconds(offset.GetSeconds());
    return FormatDate(time) + " " + FormatTimeOfDay(time.GetTimeOfDay());
}

bool IsShellScript(const Action& action) {
    return EqualsIgnoringCase(action.GetActionScript().mimeType, ShellMIMEType().ToString());
}

bool IsSubscriptionKind(const Action& action) { return action.GetKind() == ActionKind::Subscription; }

std::string SiteExistsRelevance(const Action& action) {
    if (action.GetSourceSiteURL().empty()) return "true";
    const std::optional<std::string> name = ReadSiteNameFromURL(action.GetSourceSiteURL());
    if (!name) return "true";
    return "exists site " + RelevanceStringLiteral(*name);
}

std::string ActivationConstraintRelevance(const Action& action) {
    return action.GetWhoseRelevance().empty() ? std::string("true") : action.GetWhoseRelevance();
}

std::string ActiveUserRelevance(const Action& action) {
    switch (SettingsOf(action).GetActiveUserRequirement()) {
        case ActiveUserRequirement::RequireUser: return "exists current user";
        case ActiveUserRequirement::RequireNoUser: return "not exists current user";
        default: return "true";
    }
}

std::string LockStateRelevance(const Action& action) {
    if (action.IsLockingExempt() || action.IsLock() || IsSubscriptionKind(action)) return "true";
    if (action.GetSourceSiteName() == "ActionSite" || !action.HasSourcePatchelID()) {
        return "not locked of action lock state";
    }
    return "true";
}

std::string FailedWhenRelevance(const Action& action, std::optional<std::uint32_t> actionID) {
    switch (action.GetSuccessCriteria().GetOption()) {
        case SuccessCriteriaOption::OriginalRelevance: return action.GetRelevance();
        case SuccessCriteriaOption::RunToCompletion: {
            if (!IsShellScript(action)) return "false";
            const std::string id = actionID ? std::to_string(*actionID) : std::string();
            std::uint16_t lines = 0;
            try {
                lines = CountActionScriptLines(action.GetActionScript().text);
            } catch (const ActionSyntaxError& error) {
                // The lines read before the error are the ones an agent runs.
                lines = error.GetLine();
            }
            return "not exists active line number of action " + id + " or active line number of action " + id +
                   " <= " + std::to_string(lines);
        }
        case SuccessCriteriaOption::CustomRelevance: return action.GetSuccessCriteria().GetCustomRelevance();
    }
    return action.GetRelevance();
}

std::string TryLimitRelevance(const Action& action) {
    const ActionSettings& settings = SettingsOf(action);
    if (!settings.GetReapply()) return "first active count of action < 1";
    if (settings.GetHasReapplyLimit()) {
        return "first active count of action < " +
               std::to_string(static_cast<std::uint64_t>(settings.GetReapplyLimit()) + 1);
    }
    return "true";
}

std::string RetryCountRelevance(const Action& action) {
    const ActionSettings& settings = SettingsOf(action);
    return "active count of action <= " + std::to_string(settings.GetHasRetry() ? settings.GetRetryCount() : 0u);
}

std::string TryAndRetryRelevance(const Action& action) {
    return RelevanceOr(TryLimitRelevance(action),
                       RelevanceAnd("active count of action > 0", RetryCountRelevance(action)));
}

std::string ActiveOrTryLimitRelevance(const Action& action) {
    return RelevanceOr("active count of action > 0", TryLimitRelevance(action));
}

std::string TargetingRelevance(const Action& action) {
    const std::string site = SiteExistsRelevance(action);
    if (IsGroupMemberKind(action.GetKind())) return site;
    if (action.GetTargetingFields().GetTargetingMethod() == 1) return site;
    return RelevanceAnd(site, action.GetTargetingFields().GetTargetRelevance());
}

std::string StartTimeRelevance(const Action& action) {
    const ActionSettings& settings = SettingsOf(action);
    if (!settings.GetHasStartTime()) return "true";
    return "apparent registration server time > local time " +
           RelevanceStringLiteral(SettingsDateTimeText(settings, settings.GetStartDateTimeOffset()));
}

std::string ExpirationRelevance(const Action& action) {
    const ActionSettings& settings = SettingsOf(action);
    if (!settings.GetHasEndTime()) return "true";
    return "apparent registration server time < local time " +
           RelevanceStringLiteral(SettingsDateTimeText(settings, settings.GetEndDateTimeOffset()));
}

std::string ReapplyIntervalRelevance(const Action& action) {
    const ActionSettings& settings = SettingsOf(action);
    if (settings.GetReapply() && settings.GetHasReapplyInterval()) {
        const std::string condition =
            RelevanceOr("active of action", RelevanceAnd("pending of action", "active count of action > 0"));
        const std::string wait =
            "(not exists complete time of action) OR (now - complete time of action > time interval \"" +
            FormatTimeInterval(IntervalChoiceToDuration(settings.GetReapplyInterval())) + "\")";
        return RelevanceIfThenElse(condition, FailedWhenRelevance(action), wait);
    }
    if (action.GetSuccessCriteria().GetOption() != SuccessCriteriaOption::OriginalRelevance) {
        return "(active count of action = 0 ) OR (active of action) OR (" + FailedWhenRelevance(action) + ")";
    }
    return "true";
}

std::string ActionRelevanceAfterFirstRun(const Action& action) {
    if (action.GetSuccessCriteria().GetOption() == SuccessCriteriaOption::OriginalRelevance) {
        return action.GetRelevance();
    }
    return RelevanceIfThenElse("0 < first active count of action " + std::to_string(action.GetID()),
                               FailedWhenRelevance(action, action.GetID()), action.GetRelevance());
}

std::string TimeWindowRelevance(const Action& action) {
    const ActionSettings& settings = SettingsOf(action);
    std::string text = "true";
    const TimeOfDay& start = settings.GetStartTime();
    const TimeOfDay& end = settings.GetEndTime();
    const bool wholeDay = start.hour == 0 && start.minute == 0 && end.hour == 23 && end.minute == 59;
    if (settings.GetHasTimeRange() && !wholeDay) {
        const std::string low =
            TimeRangeClause("((now - local time \"1 jan 1970 00:00:00\") mod day >= (%d * hour + %d * minute))", start);
        const std::string high =
            TimeRangeClause("((now - local time \"1 jan 1970 00:00:00\") mod day <= (%d * hour + %d * minute))", end);
        text = "( " + low + (IsBefore(end, start) ? " ) OR ( " : " ) AND ( ") + high + " )";
    }
    if (settings.GetHasDayOfWeekConstraint() && !settings.GetDayOfWeekConstraint().empty()) {
        std::string days;
        for (std::uint32_t day : settings.GetDayOfWeekConstraint()) days += DayOfWeekName(static_cast<int>(day));
        text += " AND (\"" + days + "\" contains first 3 of (now as string))";
    }
    return text;
}

std::string GroupOrderRelevance(std::uint32_t first, std::uint32_t second) {
    return FormatToString(
        "( first active count of action %u > 0 AND ( first active count of action %u = 0 OR last active time of "
        "action %u < last active time of action %u ) )",
        first, second, second, first);
}

ScriptDownloadFacts ReadScriptDownloadFacts(const Action& action) {
    MirrorDownloadActionParser parser;
    std::vector<ScriptDownloadItem> items;
    ScriptDownloadFacts facts;
    facts.requiredVersion = ZeroClientVersion();
    ModuleVersion version = ZeroClientVersion();
    try {
        facts.hasDownloads = ExtractDownloads(parser, action.GetActionScript().text, items, version);
    } catch (const ActionSyntaxError&) {
        return facts;
    }
    facts.requiredVersion = version;
    return facts;
}

ModuleVersion RequiredClientVersion(const Action& action) { return ReadScriptDownloadFacts(action).requiredVersion; }

std::string MinimumClientVersionRelevance(const Action& action) {
    const ModuleVersion version = RequiredClientVersion(action);
    if (IsZeroVersion(version)) return "true";
    return "version of client >= " + RelevanceStringLiteral(VersionToText(version));
}
