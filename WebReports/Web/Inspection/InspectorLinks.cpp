// The inspector context: link addresses of single-object reports, wizard
// variables, deployment options, and the operations this context does not
// serve (filters, XML forms, the current objects).

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Store/Patchel/VNTPatchel.h"
#include "Store/Site/DashboardDataStore.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Inspection/InspectionDatabaseID.h"
#include "WebReports/Web/Inspection/WebReportsInspectorContext.h"

namespace {

using inspection_ids::AsDatabaseID;

}  // namespace

// ---- Links ----

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetUnmanagedAssetLinkHref(
    const NumberedObject& asset) {
    const std::string database = dataContext_->GetDatabaseName(AsDatabaseID(asset.databaseID));
    return MakeHandle(
        MakeObjectPageAddress("SingleUnmanagedAssetReport", "AssetID", MakeObjectIdentifier(database, asset.key)));
}

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetWizardLinkHref(
    const WizardObject& /*wizard*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetComputerLinkHref(
    const ComputerObject& computer) {
    const std::string database = dataContext_->GetDatabaseName(AsDatabaseID(computer.databaseID));
    return MakeHandle(
        MakeObjectPageAddress("SingleComputerReport", "ComputerName", MakeObjectIdentifier(database, computer.key)));
}

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetUserLinkHref(
    const UserObject& user) {
    const std::string database = dataContext_->GetDatabaseName(AsDatabaseID(user.databaseID));
    return MakeHandle(MakeObjectPageAddress("SingleOperatorReport", "OperatorID", database + "/" + user.key));
}

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetActionLinkHref(
    const ActionObject& action) {
    const std::string database = dataContext_->GetDatabaseName(AsDatabaseID(action.databaseID));
    return MakeHandle(
        MakeObjectPageAddress("SingleActionReport", "ActionID", database + "/" + std::to_string(action.key)));
}

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetPatchelLinkHref(
    const PatchelObject& patchel) {
    const VNTPatchel* record = GetPatchel(patchel);
    const std::string site = dataContext_->GetSiteDisplayName(record->GetSiteID());
    const std::string identifier = MakeObjectIdentifier(site, static_cast<std::uint32_t>(record->GetID()));
    switch (record->GetKind()) {
        case PatchelKind::Task: return MakeHandle(MakeObjectPageAddress("SingleTaskReport", "TaskID", identifier));
        case PatchelKind::Baseline:
            return MakeHandle(MakeObjectPageAddress("SingleBaselineReport", "BaselineID", identifier));
        default: return MakeHandle(MakeObjectPageAddress("SinglePatchelReport", "PatchelID", identifier));
    }
}

// ---- Filters: not served ----

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::uint32_t>>
WebReportsInspectorContext::GetAllFilters() {
    NotServed();
}

const InspectorFilterRecord* WebReportsInspectorContext::GetFilter(const NumberedObject& /*filter*/) { NotServed(); }

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetFilterComputerSet(const NumberedObject& /*filter*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::GetFilterPatchelSet(const NumberedObject& /*filter*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::GetFilterTaskSet(const NumberedObject& /*filter*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::GetFilterBaselineSet(const NumberedObject& /*filter*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::GetFilterAnalysisSet(const NumberedObject& /*filter*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ActionID>>
WebReportsInspectorContext::GetFilterActionSet(const NumberedObject& /*filter*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::GetFilterComputerGroupSet(const NumberedObject& /*filter*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::string>>
WebReportsInspectorContext::GetFilterUserSet(const NumberedObject& /*filter*/) {
    NotServed();
}

void WebReportsInspectorContext::ReservedOperation() { NotServed(); }

// ---- Wizard variables: the shared values of the wizard's dashboard ----

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetWizardVariable(
    const WizardObject& wizard, bool privateVariable, const char* begin, const char* end) {
    if (privateVariable) throw NoSuchObject();
    std::string value;
    {
        const SessionHold session = FindSession(wizard.databaseID);
        const WizardStore& wizards = session->GetPatchelStore().GetWizardStore();
        if (!wizards.Contains(wizard.key)) throw NoSuchObject();
        const std::string& dashboard = wizards.Get(wizard.key).GetDashboardID();
        const std::string name(begin, end);
        const DashboardDataStore& data = session->GetDashboardDataStore();
        if (!data.HasNamedValue(dashboard, name)) throw NoSuchObject();
        value = data.GetNamedValue(dashboard, name);
    }
    return MakeHandle(std::move(value));
}

WebReportsInspectorContext::ObjectHandle<std::list<std::string>> WebReportsInspectorContext::GetWizardVariableNames(
    const WizardObject& wizard, bool privateVariable) {
    if (privateVariable) throw NoSuchObject();
    std::list<std::string> names;
    {
        const SessionHold session = FindSession(wizard.databaseID);
        const WizardStore& wizards = session->GetPatchelStore().GetWizardStore();
        if (!wizards.Contains(wizard.key)) throw NoSuchObject();
        const DashboardMap& dashboards = session->GetDashboardDataStore().GetDashboards();
        const auto found = dashboards.find(wizards.Get(wizard.key).GetDashboardID());
        if (found == dashboards.end()) throw NoSuchObject();
        for (const auto& [name, value] : found->second.Public) names.push_back(name);
    }
    return MakeHandle(std::move(names));
}

// ---- Deployment options: the database's administrative fields ----

WebReportsInspectorContext::ObjectHandle<std::list<WRDeploymentOption>>
WebReportsInspectorContext::GetAllDeploymentOptions() {
    std::list<WRDeploymentOption> options;
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions != nullptr) {
        const std::set<std::int32_t>& visible = VisibleDatabases();
        for (const auto& [number, session] : *snapshot.sessions) {
            if (visible.count(number) == 0) continue;
            for (const auto& [name, value] : session->GetAdminFieldMap())
                options.push_back(WRDeploymentOption{static_cast<std::uint32_t>(number), name, value});
        }
    }
    return MakeHandle(std::move(options));
}

const DeploymentOptionMap* WebReportsInspectorContext::GetDeploymentOptions(std::uint32_t database) {
    const SessionHold session = FindSession(database);
    return &session->GetAdminFieldMap();
}

WebReportsInspectorContext::ObjectHandle<std::list<WRDeploymentOption>>
WebReportsInspectorContext::FindDeploymentOptions(const char* begin, const char* end) {
    const std::string name(begin, end);
    std::list<WRDeploymentOption> options;
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions == nullptr) return MakeHandle(std::move(options));
    const std::set<std::int32_t>& visible = VisibleDatabases();
    for (const auto& [number, session] : *snapshot.sessions) {
        if (visible.count(number) == 0) continue;
        const auto found = session->GetAdminFieldMap().find(name);
        if (found != session->GetAdminFieldMap().end())
            options.push_back(WRDeploymentOption{static_cast<std::uint32_t>(number), name, found->second});
    }
    return MakeHandle(std::move(options));
}

// ---- XML forms: not served ----

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetPropertiesXML(
    const std::vector<PropertyObject>& /*properties*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetPatchelsXML(
    const std::vector<PatchelObject>& /*patchels*/) {
    NotServed();
}

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetActionsXML(
    const std::vector<ActionObject>& /*actions*/) {
    NotServed();
}
