#include "Store/ActionPreset/ActionSettings.h"

#include "Sharewell/Time/Clock.h"

namespace ActionSettingsDefaults {
const char* const kActionUITitle = "<enter a descriptive action title here>";
const char* const kPreActionText = "<enter a short description of the action here>";
const char* const kConfirmation = "<enter a message that the user must accept before running the action here>";
const char* const kRunningMessageText = "<enter a message to be shown while running the action here>";
const char* const kPostActionTitle = "Restart Now";
const char* const kPostActionText =
    "Your system administrator is requesting that you restart your computer.  Please save any unsaved work and press "
    "'Restart Now' to restart your computer.";
const char* const kOfferCategory = "<enter an offer category here>";
const char* const kOfferDescriptionHTML = "&lt;enter a description of the offer here&gt;";
}  // namespace ActionSettingsDefaults

namespace {

constexpr std::uint32_t kPerListElementCost = 24;

ZonedTime LocalNow() { return ZonedTime::FromInstant(GetCurrentInstant(), GetLocalUTCOffset()); }

// Whole seconds from one time to another, as instants.
TimeInterval OffsetBetween(const ZonedTime& from, const ZonedTime& to) {
    return TimeInterval::Seconds((Instant::FromZonedTime(to) - Instant::FromZonedTime(from)).GetSeconds());
}

}  // namespace

ActionSettings::ActionSettings() : ActionSettings(LocalNow()) {}

ActionSettings::ActionSettings(const ZonedTime& baseTime) {
    values_.BaseTime = baseTime;
    SetDefaults();
}

ActionSettings::ActionSettings(const ActionSettings& other) : values_(other.values_), locks_(other.locks_) {}

ActionSettings& ActionSettings::operator=(const ActionSettings& other) {
    values_ = other.values_;
    locks_ = other.locks_;
    return *this;
}

void ActionSettings::SetDefaults() {
    using namespace ActionSettingsDefaults;
    ActionSettingsValues& v = values_;
    v.PreActionShowUI = false;
    v.ActionUITitle = kActionUITitle;
    v.PreActionText = kPreActionText;
    v.AskToSaveWork = false;
    v.ShowActionButton = false;
    v.ShowCancelButton = false;
    v.DeadlineBehavior = ActionDeadlineBehavior::RunAutomatically;
    v.DeadlineType = PreActionDeadlineType::Interval;
    v.DeadlineInterval = 14;
    v.DeadlineOffset = TimeInterval::Days(1);
    v.ShowConfirmation = false;
    v.Confirmation = kConfirmation;
    v.ActiveUserRequirement = ::ActiveUserRequirement::NoRequirement;
    v.ActiveUserType = ::ActiveUserType::AllUsers;
    v.UIGroupConstraints = {UIGroupConstraint{UIGroupConstraint::Win9xGroup, "", ""},
                            UIGroupConstraint{UIGroupConstraint::WinNTGroup, "", ""},
                            UIGroupConstraint{UIGroupConstraint::LocalGroup, "Administrators", ""}};
    v.HasTimeRange = false;
    v.StartTime = TimeOfDay{1, 0, 0};
    v.EndTime = TimeOfDay{2, 59, 0};
    v.HasStartTime = false;
    v.StartDateTimeOffset = TimeInterval();
    v.HasEndTime = true;
    v.EndDateTimeOffset = TimeInterval::Days(2);
    v.HasDayOfWeekConstraint = false;
    v.DayOfWeekConstraint = {0, 6};
    v.HasWhose = false;
    v.WhoseRelation = "matches";
    v.WhoseValue.clear();
    v.Reapply = false;
    v.HasReapplyLimit = true;
    v.ReapplyLimit = 3;
    v.HasReapplyInterval = false;
    v.ReapplyInterval = 14;
    v.HasRetry = false;
    v.RetryCount = 3;
    v.RetryWaitBehavior = ::RetryWaitBehavior::WaitForInterval;
    v.RetryWaitInterval = 8;
    v.HasTemporalDistribution = false;
    v.TemporalDistribution = TimeInterval::Minutes(5);
    v.HasRunningMessage = false;
    v.RunningMessageText = kRunningMessageText;
    v.ContinueOnErrors = true;
    v.PostActionBehavior = ::PostActionBehavior::Nothing;
    v.AllowCancel = false;
    v.PostActionDeadlineBehavior = ActionDeadlineBehavior::RunAutomatically;
    v.PostActionDeadlineInterval = 14;
    v.PostActionTitle = kPostActionTitle;
    v.PostActionText = kPostActionText;
    v.IsOffer = false;
    v.OfferCategory = kOfferCategory;
    v.OfferDescriptionHTML = kOfferDescriptionHTML;
    changed_();
}

void ActionSettings::SetTimeRange(const TimeOfDay& start, const TimeOfDay& end) {
    if (values_.StartTime == start && values_.EndTime == end) return;
    values_.StartTime = start;
    values_.EndTime = end;
    changed_();
}

void ActionSettings::SetDeadlineTime(const ZonedTime& time) {
    const TimeInterval offset = OffsetBetween(values_.BaseTime, time);
    if (values_.DeadlineOffset == offset) return;
    values_.DeadlineOffset = offset;
    changed_();
}

void ActionSettings::SetStartDateTime(const ZonedTime& time) {
    const TimeInterval offset = OffsetBetween(values_.BaseTime, time);
    if (values_.StartDateTimeOffset == offset) return;
    values_.StartDateTimeOffset = offset;
    changed_();
}

void ActionSettings::SetEndDateTime(const ZonedTime& time) {
    const TimeInterval offset = OffsetBetween(values_.BaseTime, time);
    if (values_.EndDateTimeOffset == offset) return;
    values_.EndDateTimeOffset = offset;
    changed_();
}

void ActionSettings::SetBaseTime(const ZonedTime& time) {
    if (values_.BaseTime.Equals(time)) return;
    values_.BaseTime = time;
    changed_();
}

Instant ActionSettings::GetInstantFromOffset(TimeInterval offset) const {
    return Instant::FromZonedTime(values_.BaseTime) + TimeInterval::Seconds(offset.GetSeconds());
}

ZonedTime ActionSettings::GetTimeFromOffset(TimeInterval offset) const {
    return ZonedTime::FromInstant(GetInstantFromOffset(offset), GetLocalUTCOffset());
}

void ActionSettings::NormalizeLegacyDeadlines() {
    const ActionSettingsValues& v = values_;
    SetDeadlineBehavior(v.PreActionTimeoutInterval ? ActionDeadlineBehavior::RunAutomatically
                                                   : ActionDeadlineBehavior::ForceToRun);
    SetDeadlineType(PreActionDeadlineType::Interval);
    SetDeadlineInterval(v.PreActionPostponementInterval ? *v.PreActionPostponementInterval
                        : v.PreActionTimeoutInterval    ? *v.PreActionTimeoutInterval
                                                        : 0);
    SetPostActionDeadlineBehavior(v.PostActionTimeoutInterval ? ActionDeadlineBehavior::RunAutomatically
                                                              : ActionDeadlineBehavior::ForceToRun);
    SetPostActionDeadlineInterval(v.PostActionPostponementInterval ? *v.PostActionPostponementInterval
                                  : v.PostActionTimeoutInterval    ? *v.PostActionTimeoutInterval
                                                                   : 0);
}

std::uint32_t ActionSettings::EstimateHeapUsage() const {
    const ActionSettingsValues& v = values_;
    std::size_t bytes = v.ActionUITitle.size() + v.PreActionText.size() + v.Confirmation.size() +
                        v.WhoseProperty.size() + v.WhoseRelation.size() + v.WhoseValue.size() +
                        v.RunningMessageText.size() + v.PostActionTitle.size() + v.PostActionText.size() +
                        v.OfferCategory.size() + v.OfferDescriptionHTML.size();
    for (const UIGroupConstraint& constraint : v.UIGroupConstraints)
        bytes += constraint.Name.size() + constraint.Sid.size();
    bytes += v.UIGroupConstraints.capacity() * kPerListElementCost;
    return static_cast<std::uint32_t>(bytes);
}
