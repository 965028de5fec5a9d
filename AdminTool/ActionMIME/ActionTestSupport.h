/*
 * Gives tests a complete SingleAction with plain defaults, which they then adjust by writing the
 * inherited members directly. Most setters return the record itself, so calls can be chained in
 * one expression, while Settings() opens the action's settings for direct change. The order of
 * calls matters for Success, which resets settings made before it.
 */
#pragma once
// Test support: an action record whose members the tests set directly.

#include <string>

#include "Sharewell/Time/ZonedTime.h"
#include "Store/Action/Action.h"

namespace action_test {

class TestAction : public SingleAction {
public:
    // The settings object has to exist before ClearOptionalSettings runs, because that function
    // dereferences it without a check.
    explicit TestAction(ActionID id = 123) {
        id_ = id;
        name_ = "Deploy";
        settings_ =
            std::make_unique<ActionSettings>(ZonedTime::FromDateAndTime(Date{13, 12, 2026}, TimeOfDay{8, 0, 0}, 0));
        ClearOptionalSettings();
        successCriteria_.SetOption(SuccessCriteriaOption::OriginalRelevance);
        actionScript_ = {"application/x-Patchel-Windows-Shell", "run notepad.exe"};
        relevance_ = CompressedCString::CompressedCStringFromText(ConstData("exists file \"x\""));
        smime_.SetTimeIssued(ZonedTime::FromDateAndTime(Date{13, 12, 2026}, TimeOfDay{0, 19, 13}, 0));
    }
    // The setters here change the settings object in place and never replace it, so a reference
    // taken once stays usable across later calls.
    ActionSettings& Settings() { return *settings_; }
    TestAction& Kind(std::int32_t kind) {
        kind_ = kind;
        return *this;
    }
    TestAction& Relevance(const std::string& text) {
        relevance_ = CompressedCString::CompressedCStringFromText(ConstData(text));
        return *this;
    }
    TestAction& Script(const std::string& type, const std::string& text) {
        actionScript_ = {type, text};
        return *this;
    }
    // Clears the optional settings again, so call it before changing Settings(): a
    // SetHasRetry(true) made earlier is false afterwards. Leaving out the custom relevance
    // overwrites an earlier one with the empty text.
    TestAction& Success(SuccessCriteriaOption option, const std::string& custom = "") {
        ClearOptionalSettings();
        successCriteria_.SetOption(option);
        successCriteria_.SetCustomRelevance(custom);
        return *this;
    }
    TestAction& SourceSite(const std::string& name, const std::string& url) {
        sourceSiteName_ = name;
        sourceSiteURL_ = url;
        return *this;
    }
    // The flag is set along with the number, so even 0 counts as a given identity.
    TestAction& SourcePatchel(std::uint32_t id) {
        sourcePatchelID_ = id;
        hasSourcePatchelID_ = true;
        return *this;
    }
    // Calls with different names add up; a repeated name replaces the earlier value.
    TestAction& Parameter(const std::string& name, const std::string& value) {
        parameters_[name] = value;
        return *this;
    }
    TestAction& Whose(const std::string& relevance) {
        whoseRelevance_ = relevance;
        return *this;
    }
    TestAction& Lock(bool lock) {
        isLock_ = lock;
        return *this;
    }
    TestAction& LockingExempt(bool exempt) {
        lockingExempt_ = exempt;
        return *this;
    }
    TestAction& Targeting(const TargetingFields& targeting) {
        targeting_ = targeting;
        return *this;
    }
    TestAction& IncludeInRelevance(bool include) {
        includeInRelevance_ = include;
        return *this;
    }

private:
    // As an action read from fields that set nothing: no optional setting.
    void ClearOptionalSettings() {
        ActionSettings& s = *settings_;
        // The braced list works only while all the setters have the same signature, since one
        // pointer type is deduced for the loop. A new on/off setting belongs in this list; one
        // that takes another type has to be reset separately, as the calls after the loop do.
        for (auto setter :
             {&ActionSettings::SetPreActionShowUI, &ActionSettings::SetShowConfirmation,
              &ActionSettings::SetAskToSaveWork, &ActionSettings::SetShowActionButton,
              &ActionSettings::SetShowCancelButton, &ActionSettings::SetHasRunningMessage,
              &ActionSettings::SetHasStartTime, &ActionSettings::SetHasEndTime, &ActionSettings::SetHasTimeRange,
              &ActionSettings::SetHasDayOfWeekConstraint, &ActionSettings::SetHasWhose, &ActionSettings::SetReapply,
              &ActionSettings::SetHasReapplyLimit, &ActionSettings::SetHasReapplyInterval, &ActionSettings::SetHasRetry,
              &ActionSettings::SetHasTemporalDistribution, &ActionSettings::SetAllowCancel,
              &ActionSettings::SetIsOffer}) {
            (s.*setter)(false);
        }
        s.SetRetryCount(0);
        s.SetPostActionBehavior(PostActionBehavior::Nothing);
        s.SetDeadlineBehavior(ActionDeadlineBehavior::ForceToRun);
        s.SetUIGroupConstraints({});
    }
};

}  // namespace action_test
