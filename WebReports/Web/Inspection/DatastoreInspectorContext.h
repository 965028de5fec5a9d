#pragma once
// The contract between the web-reports server and the session-inspector
// library: the one object through which the session inspectors read the
// web-reports data while a relevance expression runs. The server's
// WebReportsInspectorContext implements it over the database sessions'
// stores; the inspector library reaches it by a dynamic_cast of the engine's
// context. Both are built from this header with
// the same compiler settings, so records cross by their layout.
//
// - Objects cross as identities (DatastoreInspectorObjectID: a database ID
//   and a key), by value.
// - Texts and lists cross in holders that the server allocates and frees:
//   an operation returns an ObjectHandle, whose destructor hands the holder
//   back through ReleaseObjectHolder.
// - Store records are lent as pointers for the duration of one evaluation.
// - Failures cross as exceptions caught by class; NoSuchObject (the engine's,
//   Platform/Engine/EngineErrors.h) is the normal answer for an object or a
//   value that the data does not have.
//
// The order of the virtual operations is part of the contract.

#include <boost/variant.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Database/Objects/CustomSiteName.h"
#include "Database/Objects/StoreIdentities.h"
#include "Database/Propagation/PropagationSite.h"
#include "Database/Queries/Computers/Comments.h"
#include "Platform/Engine/EngineErrors.h"
#include "Platform/Engine/EngineInterface.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Time/Instant.h"
#include "Store/Wizard/Wizard.h"

class Action;
class ActionResult;
class AnalysisActivation;
class RetrievedProperty;
class RetrievedPropertyResult;
struct UnmanagedAsset;
class UserInfo;
class VNTPatchel;
class BaselineComponent;
struct ComputerGroup;
struct CustomSite;
struct TimedStatisticalBin;
struct UnmanagedAssetFieldType;
struct VNTSite;

// A site: an external site or a database's action site by SiteID, an
// operator site or a custom site by PropagationSite.
using InspectorSiteKey = boost::variant<SiteID, PropagationSite>;

// An object the inspectors hold: the database's ID and the object's key in
// it.
template <typename K>
struct DatastoreInspectorObjectID {
    std::uint32_t databaseID = 0;
    K key{};

    DatastoreInspectorObjectID() = default;
    DatastoreInspectorObjectID(std::uint32_t database, K objectKey) : databaseID(database), key(std::move(objectKey)) {}
};

using ComputerObject = DatastoreInspectorObjectID<ComputerID>;
using ActionObject = DatastoreInspectorObjectID<ActionID>;
using PatchelObject = DatastoreInspectorObjectID<VNTPatchelID>;
using PropertyObject = DatastoreInspectorObjectID<RetrievedPropertyID>;
using UserObject = DatastoreInspectorObjectID<std::string>;
using WizardObject = DatastoreInspectorObjectID<WizardID>;
using NumberedObject = DatastoreInspectorObjectID<std::uint32_t>;  // filters, activations, assets, asset fields
using SiteObject = DatastoreInspectorObjectID<InspectorSiteKey>;

// Records returned inside holders.
struct WRHistoricalComputerCount {
    std::uint32_t databaseID = 0;
    Instant time;
    std::int32_t count = 0;
};
struct WRHistoricalPatchelCount {
    std::uint32_t databaseID = 0;
    Instant time;
    std::map<std::string, std::int32_t> counts;
};
struct WRDeploymentOption {
    std::uint32_t databaseID = 0;
    std::string name;
    std::string value;
};

// A saved filter as a host that serves filters lends it: its name, whether
// it is private, the kind of objects it selects (1 actions, 2 computers, 3
// Patchels, 4 tasks, 5 analyses, 6 baselines, 7 computer groups, 8 users, 9
// unmanaged assets) and how its conditions join (1: by intersection).
struct InspectorFilterRecord {
    std::string name;
    bool isPrivate = false;
    std::int32_t kind = 0;
    std::int32_t joinMode = 0;
};

// A counted reference to one stored property result (or none). Making it
// adds a reference to the record, destroying it drops one; the store frees a
// record whose count reaches zero.
class NullOrPropertyResultRef {
public:
    NullOrPropertyResultRef() = default;
    explicit NullOrPropertyResultRef(const RetrievedPropertyResult* result);
    NullOrPropertyResultRef(const NullOrPropertyResultRef& other);
    NullOrPropertyResultRef& operator=(const NullOrPropertyResultRef& other);
    ~NullOrPropertyResultRef();

    const RetrievedPropertyResult* Get() const { return result_; }
    bool IsNull() const { return result_ == nullptr; }

private:
    const RetrievedPropertyResult* result_ = nullptr;
};

using CommentList = CommentsByRow;
using StatisticalBinList = std::vector<TimedStatisticalBin>;
using DeploymentOptionMap = std::map<std::string, std::string>;

class DatastoreInspectorContext {
public:
    class ObjectHolderBase {
    public:
        virtual ~ObjectHolderBase() = default;
    };
    template <typename T>
    class ObjectHolder : public ObjectHolderBase {
    public:
        virtual const T* GetObject() const = 0;
    };
    template <typename T>
    class ObjectHolderImpl : public ObjectHolder<T> {
    public:
        explicit ObjectHolderImpl(T value) : value_(std::move(value)) {}
        const T* GetObject() const override { return &value_; }

    private:
        T value_;
    };

    // What an operation returns: a holder (may be null) and the context that
    // made it. Moved, never copied; the destructor releases the holder.
    template <typename T>
    class ObjectHandle {
    public:
        ObjectHandle() = default;
        ObjectHandle(ObjectHolder<T>* holder, DatastoreInspectorContext* context)
            : holder_(holder), context_(context) {}
        ObjectHandle(ObjectHandle&& other) noexcept : holder_(other.holder_), context_(other.context_) {
            other.holder_ = nullptr;
        }
        ObjectHandle& operator=(ObjectHandle&& other) noexcept {
            if (this != &other) {
                Release();
                holder_ = other.holder_;
                context_ = other.context_;
                other.holder_ = nullptr;
            }
            return *this;
        }
        ObjectHandle(const ObjectHandle&) = delete;
        ObjectHandle& operator=(const ObjectHandle&) = delete;
        ~ObjectHandle() { Release(); }

        const T* Get() const { return holder_ == nullptr ? nullptr : holder_->GetObject(); }
        const T& operator*() const { return *Get(); }
        const T* operator->() const { return Get(); }
        bool IsNull() const { return holder_ == nullptr; }

    private:
        void Release() {
            if (holder_ == nullptr || context_ == nullptr) return;
            try {
                context_->ReleaseObjectHolder(holder_);
            } catch (...) {
                static LogRateLimit limit;
                LogIgnoredFailure(limit, "Could not release an inspector object");
            }
            holder_ = nullptr;
        }

        ObjectHolder<T>* holder_ = nullptr;
        DatastoreInspectorContext* context_ = nullptr;
    };

    template <typename K>
    using ObjectList = std::list<DatastoreInspectorObjectID<K>>;

    DatastoreInspectorContext() = default;
    DatastoreInspectorContext(const DatastoreInspectorContext&) = delete;
    DatastoreInspectorContext& operator=(const DatastoreInspectorContext&) = delete;
    virtual ~DatastoreInspectorContext() = default;

    // ---- Identities, computers, groups and properties ----
    virtual bool IsConsoleContext() const = 0;
    virtual bool IsWebReportsContext() const = 0;
    virtual PatchelObject MakePatchelObject(std::uint32_t database, const VNTPatchelID& id) = 0;
    virtual ActionObject MakeActionObject(std::uint32_t database, const ActionID& id) = 0;
    virtual ComputerObject MakeComputerObject(std::uint32_t database, const ComputerID& id) = 0;
    virtual PatchelObject MakeComputerGroupObject(std::uint32_t database, const VNTPatchelID& id) = 0;
    virtual PropertyObject MakePropertyObject(std::uint32_t database, const RetrievedPropertyID& id) = 0;
    virtual NumberedObject MakeActivationObject(std::uint32_t database, std::uint32_t activationID) = 0;
    virtual SiteObject MakeSiteObject(std::uint32_t database, const InspectorSiteKey& site) = 0;
    virtual UserObject MakeUserObject(std::uint32_t database, const std::string& userName) = 0;
    virtual WizardObject MakeWizardObject(std::uint32_t database, const WizardID& wizard) = 0;
    virtual NumberedObject MakeUnmanagedAssetObject(std::uint32_t database, std::uint32_t assetID) = 0;
    virtual NumberedObject MakeUnmanagedAssetFieldObject(std::uint32_t database, std::uint32_t fieldID) = 0;
    virtual NumberedObject MakeFilterObject(std::uint32_t filterNumber) = 0;
    virtual ObjectHandle<std::string> GetDatabaseName(std::uint32_t database) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetAllComputers() = 0;
    virtual ComputerObject GetCurrentComputer() = 0;
    virtual Instant GetLastReportTime(const ComputerObject& computer) = 0;
    virtual ObjectHandle<ObjectList<VNTPatchelID>> GetAllComputerGroups() = 0;
    virtual const ComputerGroup* GetComputerGroup(const PatchelObject& group) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetComputerGroupMembers(const PatchelObject& group) = 0;
    virtual const RetrievedProperty* GetProperty(const PropertyObject& property) = 0;
    virtual ObjectHandle<ObjectList<RetrievedPropertyID>> GetAllProperties() = 0;
    virtual PropertyObject FindPropertyByName(const char* begin, const char* end) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetPropertyReportingComputers(const PropertyObject& property) = 0;
    virtual PropertyObject GetReservedPropertyObject(std::uint32_t database, std::int32_t reservedIndex) = 0;
    virtual ObjectHandle<NullOrPropertyResultRef> GetPropertyResult(const PropertyObject& property,
                                                                    const ComputerObject& computer,
                                                                    std::int32_t fetchMode) = 0;
    virtual const StatisticalBinList* GetStatisticalBins(const PropertyObject& property) = 0;

    // ---- Sites and Patchels ----
    virtual ObjectHandle<ObjectList<InspectorSiteKey>> GetAllSites() = 0;
    virtual const VNTSite* GetSite(SiteID site) = 0;
    virtual const VNTSite* GetActionSite(std::uint32_t database) = 0;
    virtual const UserInfo* GetUserByName(std::uint32_t database, const std::string& userName) = 0;
    virtual const CustomSite* GetCustomSite(std::uint32_t database, const CustomSiteName& name) = 0;
    virtual bool IsSiteGloballyReadable(const SiteObject& site) = 0;
    virtual ObjectHandle<ObjectList<std::string>> GetSiteReaders(const SiteObject& site) = 0;
    virtual ObjectHandle<ObjectList<std::string>> GetSiteWriters(const SiteObject& site) = 0;
    virtual ObjectHandle<ObjectList<std::string>> GetSiteOwners(const SiteObject& site) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetSiteSubscribedComputers(const SiteObject& site) = 0;
    virtual PatchelObject MakeSitePatchelObject(std::uint32_t objectID, const SiteObject& site) = 0;
    virtual bool IsPatchelResultKnown(const PatchelObject& patchel, const ComputerObject& computer) = 0;
    virtual ObjectHandle<ObjectList<VNTPatchelID>> GetAllPatchels() = 0;
    virtual PatchelObject GetCurrentPatchel() = 0;
    virtual ObjectHandle<std::string> GetPatchelBody(const PatchelObject& patchel) = 0;
    virtual const VNTPatchel* GetPatchel(const PatchelObject& patchel) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetApplicableComputers(const PatchelObject& patchel) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetResultComputers(const PatchelObject& patchel) = 0;
    virtual std::uint32_t GetApplicableComputerCount(const PatchelObject& patchel) = 0;
    virtual std::uint32_t GetUnlockedComputerCount(const PatchelObject& patchel) = 0;
    virtual std::uint32_t GetOpenActionCount(const PatchelObject& patchel) = 0;
    virtual bool IsGloballyVisible(const PatchelObject& patchel) = 0;
    virtual bool IsLocallyVisible(const PatchelObject& patchel) = 0;
    virtual bool IsRelevant(const PatchelObject& patchel, const ComputerObject& computer) = 0;
    virtual Instant GetFirstBecameRelevant(const PatchelObject& patchel, const ComputerObject& computer) = 0;
    virtual Instant GetLastBecameRelevant(const PatchelObject& patchel, const ComputerObject& computer) = 0;
    virtual Instant GetLastBecameNonrelevant(const PatchelObject& patchel, const ComputerObject& computer) = 0;

    // ---- Actions, users, activations, history, wizards, assets, comments ----
    virtual ObjectHandle<ObjectList<ActionID>> GetAllActions() = 0;
    virtual const Action* GetAction(const ActionObject& action) = 0;
    virtual PatchelObject GetActionSourcePatchel(const ActionObject& action) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetTargetedComputers(const ActionObject& action) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetActionReportingComputers(const ActionObject& action) = 0;
    virtual ObjectHandle<ObjectList<ActionID>> GetMemberActions(const ActionObject& action) = 0;
    virtual ObjectHandle<ObjectList<ActionID>> GetDependencyActions(const ActionObject& action) = 0;
    virtual ObjectHandle<ObjectList<ActionID>> GetMiddleActions(const ActionObject& action) = 0;
    virtual bool HasActionResult(const ActionObject& action, const ComputerObject& computer) = 0;
    virtual const ActionResult* GetActionResult(const ActionObject& action, const ComputerObject& computer) = 0;
    virtual PatchelObject GetComponentSourcePatchel(std::uint32_t database, const BaselineComponent& component) = 0;
    virtual ObjectHandle<ObjectList<std::string>> GetAllUsers() = 0;
    virtual const UserInfo* GetUser(const UserObject& user) = 0;
    virtual UserObject GetCurrentConsoleUser() = 0;
    virtual bool HasCustomContentRight(const UserObject& user) = 0;
    virtual bool IsAdministrator(const UserObject& user, const ComputerObject& computer) = 0;
    virtual ObjectHandle<ObjectList<std::uint32_t>> GetActivations(const PatchelObject& analysis) = 0;
    virtual NumberedObject GetBestActivation(const PatchelObject& analysis) = 0;
    virtual const AnalysisActivation* GetActivation(const NumberedObject& activation) = 0;
    virtual PatchelObject GetActivationAnalysis(const NumberedObject& activation) = 0;
    virtual ObjectHandle<std::list<WRHistoricalComputerCount>> GetComputerCountHistory() = 0;
    virtual ObjectHandle<std::list<WRHistoricalPatchelCount>> GetPatchelCountHistory() = 0;
    virtual ObjectHandle<ObjectList<WizardID>> GetAllWizards() = 0;
    virtual const Wizard* GetWizard(const WizardObject& wizard) = 0;
    virtual WizardObject GetCurrentWizard() = 0;
    virtual ObjectHandle<ObjectList<std::uint32_t>> GetAllUnmanagedAssets() = 0;
    virtual const UnmanagedAsset* GetUnmanagedAsset(const NumberedObject& asset) = 0;
    virtual const UnmanagedAssetFieldType* GetUnmanagedAssetField(const NumberedObject& field) = 0;
    virtual const std::string* GetUnmanagedAssetSource(const NumberedObject& asset) = 0;
    virtual NumberedObject GetCurrentUnmanagedAsset() = 0;
    virtual const CommentList* GetComputerComments(const ComputerObject& computer) = 0;
    virtual const CommentList* GetActionComments(const ActionObject& action) = 0;
    virtual const CommentList* GetPatchelComments(const PatchelObject& patchel) = 0;

    // ---- Link texts, filters, wizard variables, deployment options, release ----
    virtual ObjectHandle<std::string> GetUnmanagedAssetLinkHref(const NumberedObject& asset) = 0;
    virtual ObjectHandle<std::string> GetWizardLinkHref(const WizardObject& wizard) = 0;
    virtual ObjectHandle<std::string> GetComputerLinkHref(const ComputerObject& computer) = 0;
    virtual ObjectHandle<std::string> GetUserLinkHref(const UserObject& user) = 0;
    virtual ObjectHandle<std::string> GetActionLinkHref(const ActionObject& action) = 0;
    virtual ObjectHandle<std::string> GetPatchelLinkHref(const PatchelObject& patchel) = 0;
    virtual ObjectHandle<ObjectList<std::uint32_t>> GetAllFilters() = 0;
    virtual const InspectorFilterRecord* GetFilter(const NumberedObject& filter) = 0;
    virtual ObjectHandle<ObjectList<ComputerID>> GetFilterComputerSet(const NumberedObject& filter) = 0;
    virtual ObjectHandle<ObjectList<VNTPatchelID>> GetFilterPatchelSet(const NumberedObject& filter) = 0;
    virtual ObjectHandle<ObjectList<VNTPatchelID>> GetFilterTaskSet(const NumberedObject& filter) = 0;
    virtual ObjectHandle<ObjectList<VNTPatchelID>> GetFilterBaselineSet(const NumberedObject& filter) = 0;
    virtual ObjectHandle<ObjectList<VNTPatchelID>> GetFilterAnalysisSet(const NumberedObject& filter) = 0;
    virtual ObjectHandle<ObjectList<ActionID>> GetFilterActionSet(const NumberedObject& filter) = 0;
    virtual ObjectHandle<ObjectList<VNTPatchelID>> GetFilterComputerGroupSet(const NumberedObject& filter) = 0;
    virtual ObjectHandle<ObjectList<std::string>> GetFilterUserSet(const NumberedObject& filter) = 0;
    virtual void ReservedOperation() = 0;
    virtual ObjectHandle<std::string> GetWizardVariable(const WizardObject& wizard, bool privateVariable,
                                                        const char* begin, const char* end) = 0;
    virtual ObjectHandle<std::list<std::string>> GetWizardVariableNames(const WizardObject& wizard,
                                                                        bool privateVariable) = 0;
    virtual ObjectHandle<std::list<WRDeploymentOption>> GetAllDeploymentOptions() = 0;
    virtual const DeploymentOptionMap* GetDeploymentOptions(std::uint32_t database) = 0;
    virtual ObjectHandle<std::list<WRDeploymentOption>> FindDeploymentOptions(const char* begin, const char* end) = 0;
    // The XML descriptions of sets of objects (identities ascending, each
    // once).
    virtual ObjectHandle<std::string> GetPropertiesXML(const std::vector<PropertyObject>& properties) = 0;
    virtual ObjectHandle<std::string> GetPatchelsXML(const std::vector<PatchelObject>& patchels) = 0;
    virtual ObjectHandle<std::string> GetActionsXML(const std::vector<ActionObject>& actions) = 0;
    // Frees a holder this context made; nothing for null.
    virtual void ReleaseObjectHolder(ObjectHolderBase* holder) = 0;

    // ---- Look-ups by key, after the operations above (whose places they keep) ----
    // What a walk over every object would keep of one key, found without the
    // walk: the elements of GetAllComputers with that ID (one a database that
    // shows it), of GetAllPatchels with that object ID (any site), of
    // GetAllActions with that ID, each in the order of its list.
    virtual ObjectHandle<ObjectList<ComputerID>> FindComputers(const ComputerID& id) = 0;
    virtual ObjectHandle<ObjectList<VNTPatchelID>> FindPatchels(std::int32_t objectID) = 0;
    virtual ObjectHandle<ObjectList<ActionID>> FindActions(const ActionID& id) = 0;
    // The elements of GetAllPatchels that IsRelevant says are relevant on the
    // computer, in that list's order, read from the computer's own results.
    virtual ObjectHandle<ObjectList<VNTPatchelID>> GetRelevantPatchels(const ComputerObject& computer) = 0;
    // The list of GetAllComputers in one block, for a walk over every
    // computer (a list node for each of them cost more than the rest of a
    // short question about each).
    virtual ObjectHandle<std::vector<ComputerObject>> GetAllComputersInOneBlock() = 0;
};
