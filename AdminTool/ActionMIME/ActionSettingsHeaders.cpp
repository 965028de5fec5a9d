#include "AdminTool/ActionMIME/ActionSettingsHeaders.h"

#include "AdminTool/ActionContent/ActionContentWriters.h"
#include "AdminTool/ActionMIME/ActionRelevance.h"
#include "AdminTool/ActionMIME/ActionScriptParser.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Time/TimeText.h"

namespace {

const CharacterSet& HeaderTextCharacters() {
    static const CharacterSet set = CharacterSet().AddRange('0', '9').AddRange('A', 'Z').AddRange('a', 'z').Add(" -");
    return set;
}

std::string Flag(bool value) { return value ? "1" : "0"; }

std::string Seconds(TimeInterval interval) {
    const std::int64_t seconds = interval.GetSeconds();
    return std::to_string(static_cast<std::uint64_t>(seconds < 0 ? 0 : seconds));
}

std::string Minutes(TimeInterval interval) {
    const std::int64_t minutes = interval.GetMicroseconds() / 60000000;
    return std::to_string(static_cast<std::uint64_t>(minutes < 0 ? 0 : minutes));
}

}  // namespace

std::string EncodeSettingsHeaderText(const std::string& text) {
    return URLEncodeToString(ConstData(text), HeaderTextCharacters());
}

void WriteActionSettingsHeaders(MessageReceiver& writer, const Action& action, bool legacyFree,
                                const ModuleVersion& requiredVersion) {
    const ActionSettings& s = SettingsOf(action);
    ModuleVersion seven = ZeroClientVersion();
    seven.parts[0] = 7;
    if (legacyFree && requiredVersion.IsLessThan(seven)) {
        FeedHeaderField(writer, "X-Vantrel-Minimum-Required-Client-Version", "7.0.0.0");
    } else if (!IsZeroVersion(requiredVersion)) {
        ModuleVersion four = requiredVersion;
        for (unsigned i = four.count; i < 4; ++i) four.parts[i] = 0;
        four.count = 4;
        FeedHeaderField(writer, "X-Vantrel-Minimum-Required-Client-Version", VersionToText(four));
    }
    if (s.GetHasWhose()) FeedHeaderField(writer, "action-activation-constraint", action.GetWhoseRelevance());
    if (s.GetHasTimeRange()) {
        FeedHeaderField(writer, "action-time-range",
                        FormatTimeOfDay(s.GetStartTime()) + ", " + FormatTimeOfDay(s.GetEndTime()));
    }
    if (s.GetHasDayOfWeekConstraint() && !s.GetDayOfWeekConstraint().empty()) {
        std::string days;
        for (std::uint32_t day : s.GetDayOfWeekConstraint()) {
            if (day > 6) continue;
            if (!days.empty()) days += ",";
            days += DayOfWeekName(static_cast<int>(day));
        }
        FeedHeaderField(writer, "action-day-of-week-constraint", days);
    }
    switch (s.GetActiveUserRequirement()) {
        case ActiveUserRequirement::NoRequirement:
            FeedHeaderField(writer, "action-active-user-requirement", "None");
            break;
        case ActiveUserRequirement::RequireUser:
            FeedHeaderField(writer, "action-active-user-requirement", "RequireUser");
            break;
        case ActiveUserRequirement::RequireNoUser:
            FeedHeaderField(writer, "action-active-user-requirement", "RequireNoUser");
            break;
        default: FeedHeaderField(writer, "action-active-user-requirement", ""); break;
    }
    FeedHeaderField(writer, "action-retry-limit", std::to_string(s.GetRetryCount()));
    if (s.GetRetryWaitBehavior() == RetryWaitBehavior::WaitForReboot) {
        FeedHeaderField(writer, "action-retry-delay", "after reboot");
    } else if (s.GetRetryWaitBehavior() == RetryWaitBehavior::WaitForInterval) {
        FeedHeaderField(writer, "action-retry-delay", IntervalChoiceText(s.GetRetryWaitInterval()));
    } else {
        FeedHeaderField(writer, "action-retry-delay", "");
    }
    if (!s.GetReapply()) {
        FeedHeaderField(writer, "action-try-limit", "1");
    } else if (s.GetHasReapplyLimit()) {
        FeedHeaderField(writer, "action-try-limit",
                        std::to_string(static_cast<std::uint64_t>(s.GetReapplyLimit()) + 1));
    }
    if (s.GetHasReapplyInterval())
        FeedHeaderField(writer, "action-try-delay", IntervalChoiceText(s.GetReapplyInterval()));
    if (s.GetIsOffer()) {
        FeedHeaderField(writer, "x-offer", "1");
        FeedHeaderField(writer, "offer-ui-html",
                        EncodeSettingsHeaderText(MakeOfferDescriptionHTML(
                            ConstData(s.GetActionUITitle()), ConstData(s.GetOfferCategory()),
                            ConstData(s.GetOfferDescriptionHTML()), std::nullopt, OfferPagePreview)));
        FeedHeaderField(writer, "offer-ui-category", EncodeSettingsHeaderText(s.GetOfferCategory()));
    }
    if (action.IsLock()) FeedHeaderField(writer, "trivial-action", "1");
    if (!legacyFree) {
        if (action.IsLockingExempt()) FeedHeaderField(writer, "locking-exempt", "1");
    } else if (action.IsLockingExempt() || action.IsLock() || IsSubscriptionKind(action)) {
        FeedHeaderField(writer, "locking-exempt", "1");
    } else if (action.GetSourceSiteName() == "ActionSite" || !action.HasSourcePatchelID()) {
        FeedHeaderField(writer, "locking-exempt", "0");
    }
}

void WriteActionEndTime(MessageReceiver& writer, const Action& action) {
    const ActionSettings& s = SettingsOf(action);
    if (s.GetHasEndTime())
        FeedHeaderField(writer, "action-end-time", SettingsDateTimeText(s, s.GetEndDateTimeOffset()));
}

void WriteActionUIHeaders(MessageReceiver& writer, const Action& action, bool legacyFree) {
    const ActionSettings& s = SettingsOf(action);
    if (s.GetHasStartTime())
        FeedHeaderField(writer, "action-start-time", SettingsDateTimeText(s, s.GetStartDateTimeOffset()));
    WriteActionEndTime(writer, action);
    if (s.GetPreActionShowUI() || s.GetIsOffer()) {
        FeedHeaderField(writer, "action-ui-name", EncodeSettingsHeaderText(s.GetActionUITitle()));
    }
    if (s.GetPreActionShowUI()) {
        FeedHeaderField(writer, "action-ui-1",
                        Flag(s.GetActiveUserRequirement() == ActiveUserRequirement::RequireUser) + "," +
                            Flag(s.GetShowActionButton()) + "," + Flag(s.GetShowCancelButton()) + ",");
        FeedHeaderField(writer, "action-ui-short-description", EncodeSettingsHeaderText(s.GetPreActionText()));
        if (s.GetShowConfirmation()) {
            FeedHeaderField(writer, "action-ui-confirmation-message", EncodeSettingsHeaderText(s.GetConfirmation()));
        }
        if (!legacyFree) {
            FeedHeaderField(writer, "action-ui-message-title", EncodeSettingsHeaderText(s.GetActionUITitle()));
            FeedHeaderField(
                writer, "action-ui-message-text",
                EncodeSettingsHeaderText(s.GetShowConfirmation() ? s.GetConfirmation() : s.GetPreActionText()));
        }
        FeedHeaderField(writer, "action-ui-request-save", Flag(s.GetAskToSaveWork()));
        if (s.GetDeadlineType() == PreActionDeadlineType::Absolute) {
            FeedHeaderField(writer, "action-ui-deadline-to-run", SettingsDateTimeText(s, s.GetDeadlineOffset()));
        } else {
            FeedHeaderField(writer, "action-ui-allow-postpone-seconds",
                            Seconds(IntervalChoiceToDuration(s.GetDeadlineInterval())));
        }
        if (s.GetDeadlineBehavior() == ActionDeadlineBehavior::RunAutomatically) {
            FeedHeaderField(writer, "action-ui-autorun-seconds", "300");
        }
    }
    FeedHeaderField(writer, "action-ui-remote-consoles",
                    s.GetActiveUserType() == ActiveUserType::LocalUsers ? "0" : "1");
    if (s.GetHasRunningMessage()) {
        FeedHeaderField(writer, "action-ui-progress-title", EncodeSettingsHeaderText(s.GetActionUITitle()));
        FeedHeaderField(writer, "action-ui-progress-text", EncodeSettingsHeaderText(s.GetRunningMessageText()));
    }
    const PostActionBehavior post = s.GetPostActionBehavior();
    if (post == PostActionBehavior::Restart || post == PostActionBehavior::Shutdown) {
        std::string value = post == PostActionBehavior::Restart ? "restart " : "shutdown ";
        if (s.GetPostActionDeadlineBehavior() == ActionDeadlineBehavior::RunAutomatically) value += "300";
        FeedHeaderField(writer, "post-action-shutdown", value);
        FeedHeaderField(writer, "post-action-ui-shutdown-allow-cancel", Flag(s.GetAllowCancel()));
        FeedHeaderField(writer, "post-action-ui-shutdown-postpone-seconds",
                        Seconds(IntervalChoiceToDuration(s.GetPostActionDeadlineInterval())));
        FeedHeaderField(writer, "post-action-ui-message-title", EncodeSettingsHeaderText(s.GetPostActionTitle()));
        FeedHeaderField(writer, "post-action-ui-message-text", EncodeSettingsHeaderText(s.GetPostActionText()));
    }
    if (s.GetActiveUserRequirement() != ActiveUserRequirement::RequireNoUser &&
        s.GetActiveUserType() == ActiveUserType::UsersOfGroups) {
        FeedHeaderField(writer, "action-ui-end-user-group", FormatUIGroupConstraints(s.GetUIGroupConstraints()));
    }
    if (s.GetHasTemporalDistribution()) {
        FeedHeaderField(writer, "action-distribution-period", Minutes(s.GetTemporalDistribution()));
    }
}
