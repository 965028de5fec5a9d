#pragma once
// The inspector context the server hands to the engine while an expression
// runs against one request's web-reports data: the engine's InspectorContext,
// the operations the session inspectors read the data through (over the
// request's data context and the database sessions' stores) and the two
// look-ups over the loaded engine and inspector libraries. The context only
// borrows the data context; it lives for one evaluation on the evaluating
// thread. It holds a read hold on the database sessions for its whole life,
// so that no refresh replaces a store record that it lent while the
// evaluation still points at it (and the holds its operations take nest at
// the cost of a count). Between calls it keeps nothing but that hold and the
// statistical-bin lists it lent (the session may drop its copy while the
// evaluation reads them).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Engine/EngineInterface.h"
#include "WebReports/Data/Context/SessionsSnapshot.h"
#include "WebReports/Web/Inspection/DatastoreInspectorContext.h"

class VisibleComputerSet;
class WebReportsDataContext;
class WebReportsSession;

// Two plain function pointers over the loaded engine and inspector libraries
// (for the engine; no deliverable of this system calls them).
struct InspectorLibraryContext {
    void* (*FindLoadedLibrary)(const char* name, std::size_t length) = nullptr;
    void* (*GetLoadedLibrary)(unsigned index) = nullptr;
};

class WebReportsInspectorContext : public InspectorContext,
                                   public DatastoreInspectorContext,
                                   public InspectorLibraryContext {
public:
    explicit WebReportsInspectorContext(WebReportsDataContext* dataContext);
    WebReportsInspectorContext(const WebReportsInspectorContext&) = delete;
    WebReportsInspectorContext& operator=(const WebReportsInspectorContext&) = delete;
    ~WebReportsInspectorContext() override;

    WebReportsDataContext* GetDataContext() const { return dataContext_; }

    // ---- Identities, computers, groups and properties ----
    bool IsConsoleContext() const override { return false; }
    bool IsWebReportsContext() const override { return true; }
    PatchelObject MakePatchelObject(std::uint32_t database, const VNTPatchelID& id) override;
    ActionObject MakeActionObject(std::uint32_t database, const ActionID& id) override;
    ComputerObject MakeComputerObject(std::uint32_t database, const ComputerID& id) override;
    PatchelObject MakeComputerGroupObject(std::uint32_t database, const VNTPatchelID& id) override;
    PropertyObject MakePropertyObject(std::uint32_t database, const RetrievedPropertyID& id) override;
    NumberedObject MakeActivationObject(std::uint32_t database, std::uint32_t activationID) override;
    SiteObject MakeSiteObject(std::uint32_t database, const InspectorSiteKey& site) override;
    UserObject MakeUserObject(std::uint32_t database, const std::string& userName) override;
    WizardObject MakeWizardObject(std::uint32_t database, const WizardID& wizard) override;
    NumberedObject MakeUnmanagedAssetObject(std::uint32_t database, std::uint32_t assetID) override;
    NumberedObject MakeUnmanagedAssetFieldObject(std::uint32_t database, std::uint32_t fieldID) override;
    NumberedObject MakeFilterObject(std::uint32_t filterNumber) override;
    ObjectHandle<std::string> GetDatabaseName(std::uint32_t database) override;
    ObjectHandle<ObjectList<ComputerID>> GetAllComputers() override;
    ComputerObject GetCurrentComputer() override;
    Instant GetLastReportTime(const ComputerObject& computer) override;
    ObjectHandle<ObjectList<VNTPatchelID>> GetAllComputerGroups() override;
    const ComputerGroup* GetComputerGroup(const PatchelObject& group) override;
    ObjectHandle<ObjectList<ComputerID>> GetComputerGroupMembers(const PatchelObject& group) override;
    const RetrievedProperty* GetProperty(const PropertyObject& property) override;
    ObjectHandle<ObjectList<RetrievedPropertyID>> GetAllProperties() override;
    PropertyObject FindPropertyByName(const char* begin, const char* end) override;
    ObjectHandle<ObjectList<ComputerID>> GetPropertyReportingComputers(const PropertyObject& property) override;
    PropertyObject GetReservedPropertyObject(std::uint32_t database, std::int32_t reservedIndex) override;
    ObjectHandle<NullOrPropertyResultRef> GetPropertyResult(const PropertyObject& property,
                                                            const ComputerObject& computer,
                                                            std::int32_t fetchMode) override;
    const StatisticalBinList* GetStatisticalBins(const PropertyObject& property) override;

    // ---- Sites and Patchels ----
    ObjectHandle<ObjectList<InspectorSiteKey>> GetAllSites() override;
    const VNTSite* GetSite(SiteID site) override;
    const VNTSite* GetActionSite(std::uint32_t database) override;
    const UserInfo* GetUserByName(std::uint32_t database, const std::string& userName) override;
    const CustomSite* GetCustomSite(std::uint32_t database, const CustomSiteName& name) override;
    bool IsSiteGloballyReadable(const SiteObject& site) override;
    ObjectHandle<ObjectList<std::string>> GetSiteReaders(const SiteObject& site) override;
    ObjectHandle<ObjectList<std::string>> GetSiteWriters(const SiteObject& site) override;
    ObjectHandle<ObjectList<std::string>> GetSiteOwners(const SiteObject& site) override;
    ObjectHandle<ObjectList<ComputerID>> GetSiteSubscribedComputers(const SiteObject& site) override;
    PatchelObject MakeSitePatchelObject(std::uint32_t objectID, const SiteObject& site) override;
    bool IsPatchelResultKnown(const PatchelObject& patchel, const ComputerObject& computer) override;
    ObjectHandle<ObjectList<VNTPatchelID>> GetAllPatchels() override;
    PatchelObject GetCurrentPatchel() override;
    ObjectHandle<std::string> GetPatchelBody(const PatchelObject& patchel) override;
    const VNTPatchel* GetPatchel(const PatchelObject& patchel) override;
    ObjectHandle<ObjectList<ComputerID>> GetApplicableComputers(const PatchelObject& patchel) override;
    ObjectHandle<ObjectList<ComputerID>> GetResultComputers(const PatchelObject& patchel) override;
    std::uint32_t GetApplicableComputerCount(const PatchelObject& patchel) override;
    std::uint32_t GetUnlockedComputerCount(const PatchelObject& patchel) override;
    std::uint32_t GetOpenActionCount(const PatchelObject& patchel) override;
    bool IsGloballyVisible(const PatchelObject& patchel) override;
    bool IsLocallyVisible(const PatchelObject& patchel) override;
    bool IsRelevant(const PatchelObject& patchel, const ComputerObject& computer) override;
    Instant GetFirstBecameRelevant(const PatchelObject& patchel, const ComputerObject& computer) override;
    Instant GetLastBecameRelevant(const PatchelObject& patchel, const ComputerObject& computer) override;
    Instant GetLastBecameNonrelevant(const PatchelObject& patchel, const ComputerObject& computer) override;

    // ---- Actions, users, activations, history, wizards, assets, comments ----
    ObjectHandle<ObjectList<ActionID>> GetAllActions() override;
    const Action* GetAction(const ActionObject& action) override;
    PatchelObject GetActionSourcePatchel(const ActionObject& action) override;
    ObjectHandle<ObjectList<ComputerID>> GetTargetedComputers(const ActionObject& action) override;
    ObjectHandle<ObjectList<ComputerID>> GetActionReportingComputers(const ActionObject& action) override;
    ObjectHandle<ObjectList<ActionID>> GetMemberActions(const ActionObject& action) override;
    ObjectHandle<ObjectList<ActionID>> GetDependencyActions(const ActionObject& action) override;
    ObjectHandle<ObjectList<ActionID>> GetMiddleActions(const ActionObject& action) override;
    bool HasActionResult(const ActionObject& action, const ComputerObject& computer) override;
    const ActionResult* GetActionResult(const ActionObject& action, const ComputerObject& computer) override;
    PatchelObject GetComponentSourcePatchel(std::uint32_t database, const BaselineComponent& component) override;
    ObjectHandle<ObjectList<std::string>> GetAllUsers() override;
    const UserInfo* GetUser(const UserObject& user) override;
    UserObject GetCurrentConsoleUser() override;
    bool HasCustomContentRight(const UserObject& user) override;
    bool IsAdministrator(const UserObject& user, const ComputerObject& computer) override;
    ObjectHandle<ObjectList<std::uint32_t>> GetActivations(const PatchelObject& analysis) override;
    NumberedObject GetBestActivation(const PatchelObject& analysis) override;
    const AnalysisActivation* GetActivation(const NumberedObject& activation) override;
    PatchelObject GetActivationAnalysis(const NumberedObject& activation) override;
    ObjectHandle<std::list<WRHistoricalComputerCount>> GetComputerCountHistory() override;
    ObjectHandle<std::list<WRHistoricalPatchelCount>> GetPatchelCountHistory() override;
    ObjectHandle<ObjectList<WizardID>> GetAllWizards() override;
    const Wizard* GetWizard(const WizardObject& wizard) override;
    WizardObject GetCurrentWizard() override;
    ObjectHandle<ObjectList<std::uint32_t>> GetAllUnmanagedAssets() override;
    const UnmanagedAsset* GetUnmanagedAsset(const NumberedObject& asset) override;
    const UnmanagedAssetFieldType* GetUnmanagedAssetField(const NumberedObject& field) override;
    const std::string* GetUnmanagedAssetSource(const NumberedObject& asset) override;
    NumberedObject GetCurrentUnmanagedAsset() override;
    const CommentList* GetComputerComments(const ComputerObject& computer) override;
    const CommentList* GetActionComments(const ActionObject& action) override;
    const CommentList* GetPatchelComments(const PatchelObject& patchel) override;

    // ---- Link texts, filters, wizard variables, deployment options, release ----
    ObjectHandle<std::string> GetUnmanagedAssetLinkHref(const NumberedObject& asset) override;
    ObjectHandle<std::string> GetWizardLinkHref(const WizardObject& wizard) override;
    ObjectHandle<std::string> GetComputerLinkHref(const ComputerObject& computer) override;
    ObjectHandle<std::string> GetUserLinkHref(const UserObject& user) override;
    ObjectHandle<std::string> GetActionLinkHref(const ActionObject& action) override;
    ObjectHandle<std::string> GetPatchelLinkHref(const PatchelObject& patchel) override;
    ObjectHandle<ObjectList<std::uint32_t>> GetAllFilters() override;
    const InspectorFilterRecord* GetFilter(const NumberedObject& filter) override;
    ObjectHandle<ObjectList<ComputerID>> GetFilterComputerSet(const NumberedObject& filter) override;
    ObjectHandle<ObjectList<VNTPatchelID>> GetFilterPatchelSet(const NumberedObject& filter) override;
    ObjectHandle<ObjectList<VNTPatchelID>> GetFilterTaskSet(const NumberedObject& filter) override;
    ObjectHandle<ObjectList<VNTPatchelID>> GetFilterBaselineSet(const NumberedObject& filter) override;
    ObjectHandle<ObjectList<VNTPatchelID>> GetFilterAnalysisSet(const NumberedObject& filter) override;
    ObjectHandle<ObjectList<ActionID>> GetFilterActionSet(const NumberedObject& filter) override;
    ObjectHandle<ObjectList<VNTPatchelID>> GetFilterComputerGroupSet(const NumberedObject& filter) override;
    ObjectHandle<ObjectList<std::string>> GetFilterUserSet(const NumberedObject& filter) override;
    void ReservedOperation() override;
    ObjectHandle<std::string> GetWizardVariable(const WizardObject& wizard, bool privateVariable, const char* begin,
                                                const char* end) override;
    ObjectHandle<std::list<std::string>> GetWizardVariableNames(const WizardObject& wizard,
                                                                bool privateVariable) override;
    ObjectHandle<std::list<WRDeploymentOption>> GetAllDeploymentOptions() override;
    const DeploymentOptionMap* GetDeploymentOptions(std::uint32_t database) override;
    ObjectHandle<std::list<WRDeploymentOption>> FindDeploymentOptions(const char* begin, const char* end) override;
    ObjectHandle<std::string> GetPropertiesXML(const std::vector<PropertyObject>& properties) override;
    ObjectHandle<std::string> GetPatchelsXML(const std::vector<PatchelObject>& patchels) override;
    ObjectHandle<std::string> GetActionsXML(const std::vector<ActionObject>& actions) override;
    void ReleaseObjectHolder(ObjectHolderBase* holder) override;

    // ---- Look-ups by key ----
    ObjectHandle<ObjectList<ComputerID>> FindComputers(const ComputerID& id) override;
    ObjectHandle<ObjectList<VNTPatchelID>> FindPatchels(std::int32_t objectID) override;
    ObjectHandle<ObjectList<ActionID>> FindActions(const ActionID& id) override;
    ObjectHandle<ObjectList<VNTPatchelID>> GetRelevantPatchels(const ComputerObject& computer) override;
    ObjectHandle<std::vector<ComputerObject>> GetAllComputersInOneBlock() override;

    // How many holders this context made that are not yet released.
    std::size_t GetLiveHolderCount() const { return liveHolders_; }

private:
    // The session of one database, valid under the context's read hold.
    struct SessionHold {
        WebReportsSession* session = nullptr;
        WebReportsSession& operator*() const { return *session; }
        WebReportsSession* operator->() const { return session; }
    };
    // NoSuchDatabaseID when the database has no session.
    SessionHold FindSession(std::uint32_t database);
    // The sessions in ascending database order (none when there are none),
    // under the context's read hold.
    SessionsSnapshot TakeSessions();
    // The databases the user's filters let the page see, asked once.
    const std::set<std::int32_t>& VisibleDatabases();
    // Whether the user's filters let the page see the database.
    bool IsDatabaseVisible(std::uint32_t database);
    // Whether the data context's walks and look-ups would use one of the
    // database's stores (both filters accept the database and the store is
    // loaded), asked once per database and store.
    bool IsStoreUsable(std::int32_t database, int store);

    template <typename T>
    ObjectHandle<T> MakeHandle(T value) {
        auto* holder = new ObjectHolderImpl<T>(std::move(value));
        ++liveHolders_;
        return ObjectHandle<T>(holder, this);
    }
    // A holder of one property result, taken from the ones this context made
    // and got back (an expression asks for a result once per computer it
    // walks).
    ObjectHandle<NullOrPropertyResultRef> MakeResultHandle(const RetrievedPropertyResult* result);
    // What GetPropertyResult checked of the property it was last asked about.
    struct CheckedResultProperty {
        PropertyObject property;
        bool usable = false;  // the database's property results are loaded and its filters accept it
        const VisibleComputerSet* visible = nullptr;
        WebReportsSession* session = nullptr;
    };
    const CheckedResultProperty& CheckResultProperty(const PropertyObject& property);
    bool IsVisible(const VisibleComputerSet& visible, ComputerID computer);
    struct VisibleCursor {
        const VisibleComputerSet* set = nullptr;
        std::size_t position = 0;
    };
    // Every computer the user may see, in the order of GetAllComputers.
    template <typename Receive>
    void EachVisibleComputer(Receive&& receive);
    // Steps 4 and 5 of the group members: the IDs the user may see in the
    // database, ascending.
    ObjectHandle<ObjectList<ComputerID>> VisibleComputersOf(std::uint32_t database, std::set<ComputerID> computers);
    Instant ResultTime(const PatchelObject& patchel, const ComputerObject& computer, int field);
    ObjectHandle<ObjectList<ComputerID>> CollectPatchelResults(const PatchelObject& patchel, bool relevantOnly);
    ObjectHandle<ObjectList<std::string>> CustomSiteUsers(const SiteObject& site, bool owners);
    [[noreturn]] static void NotServed();

    // Taken first, released last.
    SessionsSnapshot sessions_;
    std::vector<std::shared_ptr<const StatisticalBinList>> lentBins_;

    WebReportsDataContext* dataContext_;
    std::size_t liveHolders_ = 0;
    std::optional<std::set<std::int32_t>> visibleDatabases_;
    std::map<std::pair<std::int32_t, int>, bool> storesUsable_;
    // Each database's reserved properties as they were found, asked once.
    std::map<std::pair<std::uint32_t, std::int32_t>, PropertyObject> reservedProperties_;
    std::optional<CheckedResultProperty> checkedResultProperty_;
    VisibleCursor visibleCursor_;
    class ResultHolder;
    std::vector<std::unique_ptr<ResultHolder>> resultHolders_;  // every one made
    std::vector<ResultHolder*> spareResultHolders_;             // those given back
};
