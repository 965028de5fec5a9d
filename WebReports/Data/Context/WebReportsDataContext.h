#pragma once
// The data context of one request (or one scheduled run): the global state,
// the reporting database, the user the pages act for, the two filters (the
// user's restriction and the report's own) and the computers and Patchels
// the user may see in each database. Pages never reach the sessions but
// through it.
//
// The store walks (the iterator factories and end handles) and the page
// computations over them are declared here and defined by the data library
// (WebReports/Data/StoreWalks: StoreCursors.h gives the cursor classes); code that calls
// them links webreports_data. They work over whatever sessions the global
// state holds, none included. The site look-ups are virtual: the data
// library's context answers them from the sessions, this base as a server
// with no database loaded.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Database/Objects/CustomSiteName.h"
#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/StoreIterators.h"
#include "WebReports/Data/Context/VisibleComputerSet.h"
#include "WebReports/Data/Context/WebReportsGlobalState.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"

// The cursor classes (WebReports/Data/StoreWalks/StoreCursors.h).
class patchel_iterator_interface;
class computer_iterator_interface;
class computer_report_time_iterator_interface;
class action_iterator_interface;
class all_action_iterator_interface;
class action_result_iterator_interface;
class patchel_result_iterator_interface;
class patchel_all_result_iterator_interface;
class analysis_iterator_interface;
class patchel_analysis_iterator_interface;
class analysis_property_iterator_interface;
class analysis_visible_property_iterator_interface;
class property_iterator_interface;
class property_id_result_iterator_interface;
class property_result_iterator_interface;
struct property_result_lookup_key;
class user_iterator_interface;
class wizard_iterator_interface;
class web_report_iterator_interface;
class computer_group_iterator_interface;
class groups_of_computer_iterator_interface;
class computer_comment_iterator_interface;
class action_comment_iterator_interface;
class patchel_comment_iterator_interface;
class custom_site_iterator_interface;
class unmanagedasset_iterator_interface;
class unmanagedasset_source_iterator_interface;
class unmanagedasset_field_iterator_interface;
class computer_history_iterator_interface;
class patchel_history_iterator_interface;

class ReportProgress;
class VNTPatchel;
struct VNTSite;
class RetrievedProperty;
struct TimedStatisticalBin;
class Action;
struct WebReport;
struct Comment;
struct WebReportsActionWithStatus;
struct WebReportsComputerWithTime;
struct PatchelComputerPair;
struct WebReportsAnalysis;
class AnalysisActivation;
enum class PatchelKind : std::int32_t;
struct VNTPatchelIDLess;
using VNTPatchelIDSet = std::set<VNTPatchelID, VNTPatchelIDLess>;
using ActionSummaryReceiver = std::function<void(const WebReportsActionWithStatus&)>;
using ComputerRowReceiver = std::function<void(const WebReportsComputerWithTime&)>;
using PatchelComputerPairs = std::unordered_map<VNTPatchelID, std::vector<PatchelComputerPair>>;

using VisiblePatchelSet = std::unordered_set<VNTPatchelID>;
// A database's visible computers, shared between the login's store and the
// requests that read it: never changed once made (a change of data or
// filter makes a new set), so a request holds it without copying it.
using SharedVisibleComputerSet = std::shared_ptr<const VisibleComputerSet>;
using VisibleComputerSets = std::map<std::int32_t, SharedVisibleComputerSet>;
// A database's visible Patchels, shared the same way.
using SharedVisiblePatchelSet = std::shared_ptr<const VisiblePatchelSet>;
using VisiblePatchelSets = std::map<std::int32_t, SharedVisiblePatchelSet>;

class WebReportsDataContext : public LongURLStore {
public:
    // The reporting database may be null where no page reaches it (tests of pages).
    WebReportsDataContext(WebReportsGlobalState& globalState, WebReportsODBCDatabase* reportingDatabase)
        : globalState_(globalState), reportingDatabase_(reportingDatabase) {}
    ~WebReportsDataContext() override;

    WebReportsGlobalState& GetGlobalState() { return globalState_; }
    WebReportsODBCDatabase& GetReportingDatabase();
    bool HasReportingDatabase() const { return reportingDatabase_ != nullptr; }

    // The user the request acts for (its login name and session key).
    void SetUser(std::string userName, std::string sessionKey) {
        userName_ = std::move(userName);
        sessionKey_ = std::move(sessionKey);
    }
    const std::string& GetUserName() const { return userName_; }
    const std::string& GetSessionKey() const { return sessionKey_; }
    // The anti-forgery token a posted request carried ("" for any other
    // request); the router keeps it here (WebReports/Web/FormTokens/FormTokens.h).
    void SetPostedFormToken(std::string token) { postedFormToken_ = std::move(token); }
    const std::string& GetPostedFormToken() const { return postedFormToken_; }

    // The first filter decides what the user may see; the second is the
    // report filter that the filter box shows.
    WebReportsFilter& GetRestrictionFilter() { return restrictionFilter_; }
    WebReportsFilter& GetReportFilter() { return reportFilter_; }
    const WebReportsFilter& GetRestrictionFilter() const { return restrictionFilter_; }
    const WebReportsFilter& GetReportFilter() const { return reportFilter_; }
    // Both filters accept the database.
    bool AcceptsDatabase(std::int32_t databaseID) const;
    // Either filter has an active part (the charts then show a notice).
    bool IsEitherFilterActive() const { return restrictionFilter_.IsActive() || reportFilter_.IsActive(); }
    // Both filters' group parts accept the computer group of the database
    // (the group reports): its value "<database>/<site display name>/<ID>".
    bool AcceptsComputerGroup(std::int32_t databaseID, std::int32_t siteID, std::int32_t groupID);

    // ---- Forwarders to the global state ----
    virtual std::int32_t GetDatabaseID(std::string_view name) { return globalState_.GetDatabaseID(name); }
    virtual std::string GetDatabaseName(std::int32_t id) { return globalState_.GetDatabaseName(id); }
    // The sessions' databases both filters accept.
    virtual std::set<std::int32_t> CollectVisibleDatabaseIDs();
    std::set<std::string> CollectVisibleDatabaseNames();
    std::int32_t CountVisibleDatabases() { return static_cast<std::int32_t>(CollectVisibleDatabaseIDs().size()); }
    bool GetSessions(SessionsSnapshot& snapshot) { return globalState_.GetSessions(snapshot); }
    void RequestRefresh() { globalState_.RequestRefresh(); }
    bool TestConnection(const RemoteDatabaseEntry& entry, std::string& message) {
        return globalState_.TestConnection(entry, message);
    }
    bool GetLoadingStatus(std::int32_t databaseID, StoreLoadFlags& flags) {
        return globalState_.GetLoadingStatus(databaseID, flags);
    }
    bool AreStoresLoaded(std::int32_t databaseID, const StoreLoadFlags& required) {
        return globalState_.AreStoresLoaded(databaseID, required);
    }
    // Computes what the user may see under the filters (the per-user stores).
    virtual void PrepareVisibleSets() { globalState_.PrepareVisibleSets(*this); }
    const VisibleComputerSets& GetVisibleComputerSets() const { return visibleComputers_; }
    const VisiblePatchelSets& GetVisiblePatchelSets() const { return visiblePatchels_; }
    VisibleComputerSets& GetVisibleComputerSetsForUpdate() { return visibleComputers_; }
    VisiblePatchelSets& GetVisiblePatchelSetsForUpdate() { return visiblePatchels_; }
    // The set of one database, or null when the database has none.
    const VisibleComputerSet* FindVisibleComputers(std::int32_t databaseID) const;
    const VisiblePatchelSet* FindVisiblePatchels(std::int32_t databaseID) const;
    std::int32_t CountVisibleComputers() const;
    std::int32_t CountVisiblePatchels() const;
    void ResetUserStores() { globalState_.ResetUserStores(sessionKey_); }

    // Recent reports, parameters and long URLs of this context's user.
    int GetHistoryCount() const { return globalState_.GetHistoryCount(userName_); }
    RecentReportEntry GetHistoryEntry(int index) const { return globalState_.GetHistoryEntry(userName_, index); }
    void AddHistoryEntry(const std::string& title, const std::string& query) {
        globalState_.AddHistoryEntry(userName_, title, query);
    }
    // Forgets the user's recent-report history.
    virtual void ClearHistory() { globalState_.ClearHistory(userName_); }
    // The report filter's parameters in the filter parameter cache, under
    // this request's login ("" when too large to keep), and back.
    std::string StoreFilterParameters(const URLParameters& parameters) {
        return globalState_.StoreFilterParameters(GetFilterCacheOwner(), parameters);
    }
    void RestoreFilterParameters(const std::string& key, URLParameters& target) {
        globalState_.RestoreFilterParameters(GetFilterCacheOwner(), key, target);
    }
    // Whose sets the cache keeps for this request: the login's session
    // token; a request without one (a saved-report code, a scheduled run)
    // shares the sets of its user's other such requests.
    std::string GetFilterCacheOwner() const { return sessionKey_.empty() ? "user:" + userName_ : sessionKey_; }
    std::int32_t StoreLongURL(const std::string& queryText) override {
        return globalState_.StoreLongURL(queryText, userName_);
    }
    std::string GetLongURL(std::int32_t urlID) const { return globalState_.GetLongURL(urlID, userName_); }

    // ---- Site look-ups (the data library's context answers them) ----
    // The display name of a site ("" when unknown): an action site shows
    // "ActionSite (<database>)".
    virtual std::string GetSiteDisplayName(std::int32_t /*siteID*/) { return std::string(); }
    // The site of a display name, when some session has it.
    virtual std::optional<std::int32_t> FindSiteByDisplayName(std::string_view /*name*/) { return std::nullopt; }
    virtual bool HasSiteNamed(std::string_view name) { return FindSiteByDisplayName(name).has_value(); }
    // The folder of a site's files in a database's session (empty when none).
    virtual FileLocation GetSiteFolder(std::int32_t /*databaseID*/, std::int32_t /*siteID*/) { return FileLocation(); }
    // The folder and the URL path ("<folder name>/Sites/<site name>") of a
    // site named by its display name in a database's session (a plain name
    // compared ignoring case); empty without a session, NoSuchSite for a
    // plain name the database does not hold.
    virtual FileLocation GetSiteFolderByName(std::int32_t /*databaseID*/, std::string_view /*name*/) {
        return FileLocation();
    }
    virtual std::string GetSiteURLByName(std::int32_t /*databaseID*/, std::string_view /*name*/) {
        return std::string();
    }
    // Where a web report's files are served: a report kept in a site under
    // "<base>/<sites web path>/<site URL path>/", any other under
    // "<base>/<report files folder name>/<number>/". The base is the
    // configured host URL, or the configured scheme with `host` when one is
    // given.
    std::string GetWebReportURL(const WebReportID& id, const std::string& host);
    // The text equals "ActionSite (" + the database's name + ")" byte for byte.
    bool IsActionSiteDisplayName(std::int32_t databaseID, std::string_view text);
    // A copy of a retrieved property of a database's session; false when the
    // database or the property is unknown.
    virtual bool GetRetrievedProperty(std::int32_t /*databaseID*/, const RetrievedPropertyID& /*property*/,
                                      RetrievedProperty& /*out*/) {
        return false;
    }

    // ---- Look-ups across the sessions (defined in WebReports/Data/StoreWalks) ----
    // The action site of the session of a database name (from its masthead);
    // NoSuchSiteID when no session has the name.
    std::int32_t GetActionSiteIDOfDatabase(std::string_view databaseName);
    // The display name of every site of every session: an action site's name
    // (compared ignoring case) followed by " (<database>)".
    void ListSiteDisplayNames(std::set<std::string>& names);
    // A Patchel's own site name when it records one, else the display name of
    // its site.
    std::string GetSiteRecordDisplayName(const VNTPatchel& patchel);
    // The site record of the first session (in database order) whose site
    // store has the site; NoSuchSite when none has it.
    VNTSite GetSiteAcrossSessions(std::int32_t siteID);
    // The Patchel an action was made from, as a database's site store names
    // it ({-1, -1} when the database has no session or the store does not
    // know the action's site); the same for an activation's analysis; and
    // the first translation other than {-1, -1} among the sessions whose
    // site store has the site.
    VNTPatchelID TranslateIDForDatabase(std::int32_t databaseID, const Action& action);
    VNTPatchelID TranslateReferenceForDatabase(std::int32_t databaseID, const AnalysisActivation& activation);
    VNTPatchelID TranslateIDInSessionsWithSite(std::int32_t siteID, const Action& action);

    // ---- Store walks (defined in WebReports/Data/StoreWalks) ----
    using PatchelHandle = WebReportsIterator<patchel_iterator_interface>;
    using ComputerHandle = WebReportsIterator<computer_iterator_interface>;
    using ComputerReportTimeHandle = WebReportsIterator<computer_report_time_iterator_interface>;
    using ActionHandle = WebReportsIterator<action_iterator_interface>;
    using AllActionHandle = WebReportsIterator<all_action_iterator_interface>;
    using ActionResultHandle = WebReportsIterator<action_result_iterator_interface>;
    using PatchelResultHandle = WebReportsIterator<patchel_result_iterator_interface>;
    using PatchelAllResultHandle = WebReportsIterator<patchel_all_result_iterator_interface>;
    using AnalysisHandle = WebReportsIterator<analysis_iterator_interface>;
    using PatchelAnalysisHandle = WebReportsIterator<patchel_analysis_iterator_interface>;
    using AnalysisPropertyHandle = WebReportsIterator<analysis_property_iterator_interface>;
    using AnalysisVisiblePropertyHandle = WebReportsIterator<analysis_visible_property_iterator_interface>;
    using PropertyHandle = WebReportsIterator<property_iterator_interface>;
    using PropertyComputerResultHandle = WebReportsIterator<property_id_result_iterator_interface>;
    using PropertyResultHandle = WebReportsIterator<property_result_iterator_interface>;
    using UserHandle = WebReportsIterator<user_iterator_interface>;
    using WizardHandle = WebReportsIterator<wizard_iterator_interface>;
    using WebReportHandle = WebReportsIterator<web_report_iterator_interface>;
    using ComputerGroupHandle = WebReportsIterator<computer_group_iterator_interface>;
    using GroupsOfComputerHandle = WebReportsIterator<groups_of_computer_iterator_interface>;
    using ComputerCommentHandle = WebReportsIterator<computer_comment_iterator_interface>;
    using ActionCommentHandle = WebReportsIterator<action_comment_iterator_interface>;
    using PatchelCommentHandle = WebReportsIterator<patchel_comment_iterator_interface>;
    using CustomSiteHandle = WebReportsIterator<custom_site_iterator_interface>;
    using UnmanagedAssetHandle = WebReportsIterator<unmanagedasset_iterator_interface>;
    using UnmanagedAssetSourceHandle = WebReportsIterator<unmanagedasset_source_iterator_interface>;
    using UnmanagedAssetFieldHandle = WebReportsIterator<unmanagedasset_field_iterator_interface>;
    using ComputerHistoryHandle = WebReportsIterator<computer_history_iterator_interface>;
    using PatchelHistoryHandle = WebReportsIterator<patchel_history_iterator_interface>;

    PatchelHandle BeginPatchels();
    PatchelHandle FindPatchel(const VNTPatchelID& id);
    PatchelHandle FindPatchelInDatabase(const VNTPatchelID& id, std::int32_t databaseID);
    PatchelResultHandle BeginPatchelResults(const VNTPatchelID& id);
    PatchelResultHandle FindPatchelResults(const VNTPatchelID& id, std::int32_t databaseID, ComputerID computer);
    PatchelAllResultHandle BeginAllPatchelResults();
    PatchelCommentHandle BeginPatchelComments();
    PatchelCommentHandle FindPatchelComments(const VNTPatchelID& id, std::int32_t databaseID);
    PatchelHistoryHandle BeginPatchelHistory();
    ComputerHandle BeginComputers();
    ComputerHandle FindComputerInDatabase(ComputerID computer, std::int32_t databaseID);
    ComputerReportTimeHandle FindComputerReportTime(std::int32_t databaseID, ComputerID computer);
    ComputerHistoryHandle BeginComputerHistory();
    ComputerHistoryHandle FindComputerHistory(std::int32_t databaseID, Instant time);
    ComputerCommentHandle BeginComputerComments();
    ComputerCommentHandle FindComputerComments(ComputerID computer, std::int32_t databaseID);
    ComputerGroupHandle BeginComputerGroups();
    ComputerGroupHandle FindComputerGroup(const VNTPatchelID& group, std::int32_t databaseID);
    GroupsOfComputerHandle FindGroupsOfComputer(ComputerID computer, std::int32_t databaseID);
    ActionHandle BeginActions();
    ActionHandle FindTopLevelActionInDatabase(std::int32_t databaseID, ActionID action);
    AllActionHandle BeginAllActions();
    AllActionHandle FindActionInDatabase(std::int32_t databaseID, ActionID action);
    ActionResultHandle BeginActionResults(std::int32_t databaseID, ActionID action);
    ActionResultHandle FindActionResult(std::int32_t databaseID, ActionID action, ComputerID computer);
    ActionCommentHandle BeginActionComments();
    ActionCommentHandle FindActionComments(ActionID action, std::int32_t databaseID);
    AnalysisHandle BeginAnalyses();
    AnalysisHandle FindAnalysis(std::uint32_t activationID, std::int32_t databaseID);
    PatchelAnalysisHandle FindPatchelAnalysis(const VNTPatchelID& analysis, std::int32_t databaseID);
    AnalysisPropertyHandle BeginAnalysisProperties();
    AnalysisPropertyHandle FindAnalysisProperty(const RetrievedPropertyID& property, std::int32_t databaseID);
    AnalysisVisiblePropertyHandle BeginVisibleAnalysisProperties();
    PropertyHandle BeginProperties();
    PropertyHandle FindProperty(const RetrievedPropertyID& property, std::int32_t databaseID);
    // The universal properties: those each database's property store lists
    // (BeginProperties and FindProperty under the names the pages use).
    PropertyHandle BeginUniversalProperties();
    PropertyHandle FindUniversalProperty(const RetrievedPropertyID& property, std::int32_t databaseID);
    // The results of the key's property in every database (each session
    // resolves the key's selector), and one computer's result in one
    // database with the fetch flags given.
    PropertyResultHandle BeginPropertyResults(const property_result_lookup_key& key);
    PropertyResultHandle FindPropertyResult(const property_result_lookup_key& key, std::int32_t databaseID,
                                            ComputerID computer, std::uint32_t fetchMode);
    // fetchMode: the result store's load flags (ResultLoadFlags), by default
    // the property's results loaded in the background when not yet loaded.
    PropertyComputerResultHandle BeginPropertyComputerResults(const RetrievedPropertyID& property,
                                                              std::int32_t databaseID, std::uint32_t fetchMode = 2);
    PropertyComputerResultHandle FindPropertyComputerResult(const RetrievedPropertyID& property,
                                                            std::int32_t databaseID, ComputerID computer,
                                                            std::uint32_t fetchMode);
    UnmanagedAssetHandle BeginUnmanagedAssets();
    UnmanagedAssetHandle FindUnmanagedAsset(std::uint32_t asset, std::int32_t databaseID);
    UnmanagedAssetSourceHandle FindUnmanagedAssetSource(std::uint32_t source, std::int32_t databaseID);
    UnmanagedAssetFieldHandle BeginUnmanagedAssetFields();
    UnmanagedAssetFieldHandle FindUnmanagedAssetField(std::uint32_t field, std::int32_t databaseID);
    CustomSiteHandle BeginCustomSites();
    CustomSiteHandle FindCustomSite(const CustomSiteName& name, std::int32_t databaseID);
    UserHandle BeginUsers();
    UserHandle FindUser(std::int32_t databaseID, const std::string& userName);
    WizardHandle BeginWizards();
    WebReportHandle BeginWebReports();
    WebReportHandle FindWebReport(const WebReportID& id);

    // The end handles: any end handle ends any walk.
    static PatchelHandle EndByPatchelID();
    static PatchelResultHandle EndByPatchelComputerKey();
    static ComputerHandle EndByNumericID();
    static ActionResultHandle EndByComputerActionKey();
    static PropertyHandle EndByPropertyKey();
    static PropertyComputerResultHandle EndByPropertyComputerKey();
    static PropertyResultHandle EndByPropertyResultKey();
    static UserHandle EndByStringKey();
    static WizardHandle EndByWizardID();
    static WebReportHandle EndByWebReportID();
    static PatchelHistoryHandle EndByHistoryKey();
    static CustomSiteHandle EndByCustomSiteKey();

    // ---- Look-ups over the sessions (defined in WebReports/Data/StoreWalks) ----
    std::string GetPatchelSiteDisplayName(const VNTPatchelID& id);
    // The name from the lowest database that holds the Patchel ("" when none);
    // the user's visibility is not applied.
    std::string GetPatchelName(const VNTPatchelID& id);
    // "" without a session or a name result; "No name property!" when the
    // database has no computer-name property.
    std::string GetComputerName(std::int32_t databaseID, ComputerID computer);
    std::string GetActionName(std::int32_t databaseID, ActionID action);
    void GetActionNameAndIssuer(std::int32_t databaseID, ActionID action, std::string& name, std::string& issuer);
    // The property's statistical bins, read from the database on first use
    // and kept by the session (the caller may keep the list after the
    // session drops it); NoSuchRetrievedPropertyID when the database has no
    // session or the property has no bins.
    std::shared_ptr<const std::vector<TimedStatisticalBin>> GetStatisticalBins(std::int32_t databaseID,
                                                                               const RetrievedPropertyID& property);
    // Appends the eight default Patchel field codes 3 to 10.
    static void GetDefaultPatchelFieldCodes(std::vector<std::int32_t>& codes);

    // ---- Computations for pages (defined in WebReports/Data/StoreWalks; the rows are
    // in WebReports/Data/StoreWalks/PageRows.h) ----
    // Some usable database shows the Patchel to the user.
    bool IsPatchelVisible(const VNTPatchelID& id);
    // Per Patchel of the set, its visible results: relevant ones counted in
    // `relevant`, the others in `other` (a computer once per database).
    void GetPatchelComputerCounts(const VNTPatchelIDSet& patchels,
                                  std::unordered_map<VNTPatchelID, std::int32_t>& relevant,
                                  std::unordered_map<VNTPatchelID, std::int32_t>& other, ReportProgress& progress);
    // Per Patchel of the set, the visible top-level actions made from it
    // that have a visible result (group, computer-group and rights actions
    // left out).
    void CountPatchelActions(const VNTPatchelIDSet& patchels, std::unordered_map<VNTPatchelID, std::int32_t>& counts);
    // The visible Patchels of a kind that are shown globally and whose name,
    // lower-cased and without leading blanks, begins with the prefix (given
    // in lower case; "" for all).
    void ListVisiblePatchels(VNTPatchelIDSet& out, PatchelKind kind, const std::string& prefix,
                             ReportProgress& progress);
    // The visible top-level actions with an issuer (of the set, when it is
    // not empty) whose lower-cased name begins with the prefix, each with
    // the counts of its visible results; only actions with a result.
    void ListActions(const std::set<std::string>& issuers, const ActionSummaryReceiver& receiver,
                     const std::string& prefix);
    // The visible top-level actions made from the Patchel that have a
    // visible result, with their counts.
    void ListPatchelActions(const VNTPatchelID& patchel, const ActionSummaryReceiver& receiver);
    // Counts the action's visible results by status text; true when there
    // was one.
    bool SummarizeActionResults(std::int32_t databaseID, ActionID actionID, const Action& action,
                                WebReportsActionWithStatus& summary);
    // For each visible Patchel of the list, in list order, its visible
    // results as pairs; `count` grows by one per pair.
    void ListPatchelComputerPairs(const std::vector<VNTPatchelID>& patchels, PatchelComputerPairs& pairs,
                                  std::int32_t& count);
    // The same pairs, kept between requests while the sessions' state (and
    // the login's visible sets) stays the same: pages over many computers
    // read them instead of walking and naming every result again.
    struct KeptPatchelComputerPairs {
        PatchelComputerPairs pairs;
        std::int32_t count = 0;
    };
    std::shared_ptr<const KeptPatchelComputerPairs> GetPatchelComputerPairs(const std::vector<VNTPatchelID>& patchels);
    // The Patchel's visible results as computer rows: relevant ones (with
    // the time they last became relevant) to one receiver, the others (with
    // the time they last stopped being relevant) to the other.
    void SplitPatchelComputers(const VNTPatchelID& patchel, const ComputerRowReceiver& relevant,
                               const ComputerRowReceiver& other);
    // The comments on the Patchel that are not deleted, per accepted database
    // that shows it; the number of comments.
    std::int32_t GetPatchelComments(const VNTPatchelID& patchel, std::map<std::int32_t, std::vector<Comment>>& out);
    // Per accepted database that shows the Patchel: whether it is shown
    // globally there.
    void GetPatchelVisibilityFlags(const VNTPatchelID& patchel, std::map<std::int32_t, bool>& out);
    // An activation is global when it has no issuer, when its issuer is not
    // an operator of the database, or when the issuer is a master operator.
    bool IsGlobalActivation(std::int32_t databaseID, const AnalysisActivation& activation);
    static void FillActivationRow(const AnalysisActivation& activation, std::uint32_t activationID, bool global,
                                  WebReportsAnalysis& row);
    // Keeps per analysis the rows the analysis pages show: an active global
    // activation alone (the newest), else the newest local one per issuer.
    static void AddActivationRow(std::map<VNTPatchelID, std::vector<WebReportsAnalysis>>& rows,
                                 const VNTPatchelID& analysis, const WebReportsAnalysis& row);

private:
    WebReportsGlobalState& globalState_;
    WebReportsODBCDatabase* reportingDatabase_;
    std::string userName_;
    std::string sessionKey_;
    std::string postedFormToken_;
    WebReportsFilter restrictionFilter_;
    WebReportsFilter reportFilter_;
    VisibleComputerSets visibleComputers_;
    VisiblePatchelSets visiblePatchels_;
};
