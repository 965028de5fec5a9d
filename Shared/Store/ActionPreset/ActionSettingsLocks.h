#pragma once
// Which settings of an action an operator may not change: one flag per
// lockable setting, all clear when made.

struct ActionSettingsLocks {
    bool PreActionShowUI = false;
    bool ActionUITitle = false;
    bool PreActionText = false;
    bool AskToSaveWork = false;
    bool ShowActionButton = false;
    bool ShowCancelButton = false;
    bool DeadlineBehavior = false;
    bool ShowConfirmation = false;
    bool ActiveUserRequirement = false;
    bool ActiveUserType = false;
    bool TimeRange = false;
    bool StartDateTimeOffset = false;
    bool EndDateTimeOffset = false;
    bool DayOfWeekConstraint = false;
    bool Whose = false;
    bool Reapply = false;
    bool ReapplyLimit = false;
    bool ReapplyInterval = false;
    bool RetryCount = false;
    bool RetryWait = false;
    bool TemporalDistribution = false;
    bool HasRunningMessage = false;
    bool RunningMessageText = false;
    bool ContinueOnErrors = false;
    bool PostActionBehavior = false;
    bool AllowCancel = false;
    bool PostActionDeadline = false;
    bool PostActionTitle = false;
    bool PostActionText = false;
    bool IsOffer = false;
    bool OfferDescriptionHTML = false;
    bool OfferCategory = false;

    bool operator==(const ActionSettingsLocks&) const = default;
};
