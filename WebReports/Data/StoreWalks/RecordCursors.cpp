#include "WebReports/Data/StoreWalks/RecordCursors.h"

#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"

const ComputerComments& SelectComputerComments(WebReportsSession& session) {
    return session.GetCommentStore().GetAllComputerComments();
}
const ActionComments& SelectActionComments(WebReportsSession& session) {
    return session.GetCommentStore().GetAllActionComments();
}
const PatchelComments& SelectPatchelComments(WebReportsSession& session) {
    return session.GetCommentStore().GetAllPatchelComments();
}
const ComputerGroupMap& SelectComputerGroups(WebReportsSession& session) {
    return session.GetComputerGroupStore().GetGroups();
}
const GroupsOfComputerMap& SelectGroupsOfComputers(WebReportsSession& session) {
    return session.GetComputerGroupStore().GetGroupsOfComputers();
}
const CustomSiteMap& SelectCustomSites(WebReportsSession& session) {
    return session.GetCustomSiteStore().GetCustomSites();
}
const UnmanagedAssetMap& SelectUnmanagedAssets(WebReportsSession& session) {
    return session.GetUnmanagedAssetStore().GetAssets();
}
const UnmanagedAssetSourceMap& SelectUnmanagedAssetSources(WebReportsSession& session) {
    return session.GetUnmanagedAssetStore().GetSources();
}
const UnmanagedAssetFieldTypeMap& SelectUnmanagedAssetFields(WebReportsSession& session) {
    return session.GetUnmanagedAssetStore().GetFieldTypes();
}
const ComputerHistoryMap& SelectComputerHistory(WebReportsSession& session) {
    return session.GetHistoricalComputerStore().GetCounts();
}
const PatchelHistoryMap& SelectPatchelHistory(WebReportsSession& session) {
    return session.GetHistoricalPatchelStore().GetCounts();
}

bool custom_site_iterator_interface::IsVisibleToUser(WebReportsDataContext& context, std::int32_t, WebReportsSession&,
                                                     const CustomSiteName& key) {
    return SitePartAccepts(context.GetReportFilter().GetSites(), key.GetName()) &&
           SitePartAccepts(context.GetRestrictionFilter().GetSites(), key.GetName());
}
