#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"

#include <cstdint>
#include <optional>
#include <string>

#include "Sharewell/Base/Numerals.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"

WebReportID ParseWebReportID(WebReportsDataContext& dataContext, std::string_view text) {
    std::string siteName;
    std::uint32_t number = 0;
    if (text.find('/') == std::string_view::npos)
        number = ParseUInt32Numeral(ConstData(text));
    else
        ParseObjectIdentifier(text, siteName, number);
    if (siteName.empty()) return StoredReportID(static_cast<std::int32_t>(number));

    const std::optional<std::int32_t> site = dataContext.FindSiteByDisplayName(siteName);
    if (!site) throw NoSuchSiteID();
    const WebReportsDataContext::WebReportHandle found =
        dataContext.FindWebReport(WebReportID(*site, number, std::nullopt, false));
    if (found.AtEnd()) throw NoSuchReportID();
    WebReportID id = found->first;
    id.DatabaseID = found.GetDatabaseID();
    return id;
}

WebReportID FindVisibleReportByName(WebReportsDataContext& dataContext, const std::string& name,
                                    const WebReportsUser& user, bool publicReport) {
    const std::optional<WebReportID> found =
        dataContext.GetReportingDatabase().GetStoredReportStore().FindReportIDByName(name, user, publicReport);
    if (!found) throw NoSuchReportID();
    return *found;
}

WebReportID ResolveReportIdentifier(WebReportsDataContext& dataContext, const WebReportsUser& user,
                                    std::string_view text) {
    const std::size_t last = text.rfind('/');
    if (text.find('/') == last) return ParseWebReportID(dataContext, text);

    const bool publicReport = ParseUInt32Numeral(ConstData(text.substr(last + 1))) != 0;
    std::string owner;
    std::string name;
    SplitObjectIdentifier(text.substr(0, last), owner, name, false);
    try {
        return FindVisibleReportByName(dataContext, name, user, publicReport);
    } catch (const NoSuchReportID&) {
        if (!user.IsAdmin()) throw;
    }
    return FindVisibleReportByName(dataContext, name, WebReportsUser::ForName(owner), publicReport);
}

std::string MakeStoredReportKey(WebReportsDataContext& dataContext, const WebReportID& id) {
    if (!id.Site) return std::to_string(id.ObjectID);
    return MakeObjectIdentifier(dataContext.GetSiteDisplayName(*id.Site), id.ObjectID);
}

bool FindWebReport(WebReportsDataContext& dataContext, const WebReportID& id, WebReport& report) {
    if (IsSessionReport(id)) {
        const WebReportsDataContext::WebReportHandle found = dataContext.FindWebReport(id);
        if (found.AtEnd()) return false;
        report = found->second;
        return true;
    }
    std::optional<WebReport> stored =
        dataContext.GetReportingDatabase().GetStoredReportStore().FindReport(StoredReportNumber(id));
    if (!stored) return false;
    report = std::move(*stored);
    return true;
}

bool IsReportOpenToUser(const WebReport& report, const WebReportsUser& user) {
    return IsSessionReport(report.id) || user.IsAdmin() || IsStoredReportOpenTo(report, user);
}
