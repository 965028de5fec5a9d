#pragma once
// One object of the action site in memory: a plain action, a member of a
// multiple-action group (its start, end, pre- or post-action included), or a
// multiple-action group itself. Built from the object row that the action
// store's refresh reads; most of its field rows go into the action's
// ActionSettings and ActionSuccessCriteria. The same record is written to
// and read back from the action store's section of the session cache file.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/StoreIdentities.h"
#include "Database/SignedFields/SMIMEFields.h"
#include "Database/Targeting/TargetingFields.h"
#include "Sharewell/Base/CompressedCString.h"
#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/ManyVersion.h"
#include "Store/ActionPreset/ActionSettings.h"
#include "Store/ActionPreset/ActionSuccessCriteria.h"
#include "Store/ActionPreset/XMLElementValues.h"

// The kinds of action objects. Kinds 2 to 6 are members of multiple-action
// groups.
namespace ActionKind {
inline constexpr std::int32_t Plain = 0;
inline constexpr std::int32_t NotAnAction = 1;
inline constexpr std::int32_t GroupMember = 2;
inline constexpr std::int32_t GroupStart = 3;
inline constexpr std::int32_t GroupEnd = 4;
inline constexpr std::int32_t PreGroup = 5;
inline constexpr std::int32_t PostGroup = 6;
inline constexpr std::int32_t ComputerGroup = 7;
inline constexpr std::int32_t ManagementRights = 8;
inline constexpr std::int32_t Subscription = 9;
}  // namespace ActionKind

inline bool IsGroupMemberKind(std::int32_t kind) { return kind >= 2 && kind <= 6; }

// The states of an action; reports name them "Open", "Stopped", "Expired".
namespace ActionState {
inline constexpr std::int32_t Open = 0;
inline constexpr std::int32_t Stopped = 1;
inline constexpr std::int32_t Expired = 2;
}  // namespace ActionState

// What the action record needs of the site store to name its source Patchel.
struct ActionSiteLookup {
    std::function<bool(ConstData url)> hasSiteWithURL;
    std::function<SiteID(ConstData url)> getSiteIDWithURL;
};

class Action {
public:
    // An empty record: kind 0, no settings, IncludeInRelevance true.
    Action();
    // The parse of an object row. The numeral exceptions for a bad number and
    // the settings' exceptions for an unknown deadline behaviour or user type
    // propagate.
    explicit Action(const DatabaseObject& object);
    Action(const Action& other);
    Action& operator=(const Action& other);
    Action(Action&&) = default;
    Action& operator=(Action&&) = default;
    virtual ~Action() = default;

    const SMIMEFields& GetSMIMEFields() const { return smime_; }
    const TargetingFields& GetTargetingFields() const { return targeting_; }
    ActionID GetID() const { return id_; }
    const std::string& GetName() const { return name_; }
    std::int32_t GetKind() const { return kind_; }
    std::int32_t GetParentID() const { return parentID_; }
    const ManyVersion& GetVersion() const { return version_; }
    const std::optional<Instant>& GetStopTime() const { return stopTime_; }
    const std::optional<std::string>& GetStopUser() const { return stopUser_; }
    // The relevance text, inflated.
    std::string GetRelevance() const { return relevance_.GetText(); }
    const CompressedCString& GetCompressedRelevance() const { return relevance_; }
    const std::string& GetWhoseRelevance() const { return whoseRelevance_; }
    std::uint32_t GetSourcePatchelID() const { return sourcePatchelID_; }
    const std::string& GetSourcePatchelName() const { return sourcePatchelName_; }
    const std::string& GetSourceSiteName() const { return sourceSiteName_; }
    const std::string& GetSourceSiteURL() const { return sourceSiteURL_; }
    const ActionSettings* GetSettings() const { return settings_.get(); }
    const ActionSuccessCriteria& GetSuccessCriteria() const { return successCriteria_; }
    const MIMETypedText& GetActionScript() const { return actionScript_; }
    const std::map<std::string, std::string>& GetParameters() const { return parameters_; }
    bool IsUrgent() const { return urgent_; }
    bool IsLockingExempt() const { return lockingExempt_; }
    bool IsSignatureVerified() const { return signatureVerified_; }
    bool HasSourcePatchelID() const { return hasSourcePatchelID_; }
    bool IsIncludedInRelevance() const { return includeInRelevance_; }
    bool IsLock() const { return isLock_; }
    const std::set<ActionID>& GetStartEndMiddleActions() const { return startEndMiddleActions_; }
    const std::set<ActionID>& GetDependencies() const { return dependencies_; }
    const std::optional<std::pair<Date, Date>>& GetDateRange() const { return dateRange_; }
    const std::optional<ZonedTime>& GetExpirationTime() const { return expirationTime_; }

    // The name; for a seven-character name that begins with "Action" on an
    // action made from a Patchel, the source Patchel's name.
    std::string GetDisplayName() const;
    // Expired (2) when the expiration time, or the end time plus 12 hours,
    // lies before `now`; else stopped (1) when in the trash; else open (0).
    std::int32_t GetState(const ZonedTime& now) const;
    // The source Patchel's ID when the action has one and a site of its
    // source URL is known; else (-1, -1).
    VNTPatchelID GetPatchelID(const ActionSiteLookup& sites) const;

    void SetSignatureVerified(bool verified) { signatureVerified_ = verified; }

    std::uint32_t EstimateHeapSize() const;

    // The parse of field rows, and the cache-file form member by member.
    friend class ActionRecordFields;
    friend class ActionRecordXML;

protected:
    SMIMEFields smime_;
    TargetingFields targeting_;
    ActionID id_ = 0;
    std::string name_;
    std::int32_t kind_ = ActionKind::Plain;
    std::int32_t parentID_ = 0;
    ManyVersion version_;
    std::optional<Instant> stopTime_;
    std::optional<std::string> stopUser_;
    CompressedCString relevance_;
    std::string whoseRelevance_;
    std::uint32_t sourcePatchelID_ = 0;
    std::string sourcePatchelName_;
    std::string sourceSiteName_;
    std::string sourceSiteURL_;
    std::unique_ptr<ActionSettings> settings_;
    ActionSuccessCriteria successCriteria_;
    MIMETypedText actionScript_;
    std::map<std::string, std::string> parameters_;
    bool urgent_ = false;
    bool lockingExempt_ = false;
    bool signatureVerified_ = false;
    bool hasSourcePatchelID_ = false;
    bool includeInRelevance_ = true;
    bool isLock_ = false;
    std::set<ActionID> startEndMiddleActions_;
    std::set<ActionID> dependencies_;
    std::optional<std::pair<Date, Date>> dateRange_;
    std::optional<ZonedTime> expirationTime_;
};

// Every action of the store (content type 7, group members included), with
// its management rights.
class SingleAction : public Action {
public:
    SingleAction() = default;
    explicit SingleAction(const DatabaseObject& object);

    const std::string& GetManagementRightsUser() const { return managementRightsUser_; }
    const std::map<std::string, std::string>& GetManagementRights() const { return managementRights_; }

    std::uint32_t EstimateHeapSize() const;

    friend class ActionRecordFields;
    friend class ActionRecordXML;

private:
    std::string managementRightsUser_;
    std::map<std::string, std::string> managementRights_;
};

// A multiple-action group (content type 8): nothing beyond Action.
class MultipleActionGroup : public Action {
public:
    MultipleActionGroup() = default;
    explicit MultipleActionGroup(const DatabaseObject& object) : Action(object) {}
    explicit MultipleActionGroup(const Action& action) : Action(action) {}
};

VNT_DECLARE_EXCEPTION(NoSuchActionID, DebuggableException);
