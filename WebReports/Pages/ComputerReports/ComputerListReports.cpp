#include "WebReports/Pages/ComputerReports/ComputerListReports.h"

#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Property/RetrievedPropertyResult.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/ComputerReports/ReportComputerList.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// The master-operator test of a result's database for "client
// administrators": the wanted name is a master operator there.
bool IsMasterOperatorOf(WebReportsDataContext& context, std::int32_t databaseID, const std::string& name) {
    const WebReportsDataContext::UserHandle user = context.FindUser(databaseID, name);
    return !user.AtEnd() && user->second.IsMaster();
}

}  // namespace

bool PropertyValuesMatch(const RetrievedPropertyResult& result, std::string_view wanted) {
    if ((result.GetFlags() & RetrievedPropertyResult::UndefinedOperatorFlag) != 0 && wanted == "<undefined>")
        return true;
    if (result.IsFailure()) return wanted == "<error>";
    if (result.GetValueCount() == 0) return wanted == "<none>";
    for (std::size_t i = 0; i < result.GetValueCount(); ++i)
        if (EqualsIgnoringCase(ConstData(result.GetValue(i)), ConstData(wanted))) return true;
    return false;
}

void ReportPropertyComputerList::CollectComputers(const RetrievedPropertySelector& selector, const std::string& wanted,
                                                  std::string_view namePrefix, ComputerRowList& rows) {
    LogDebugLine("Getting computers equal to retrieved property...");
    const property_result_lookup_key key{selector, 0, kPagePropertyFetch};
    ComputerLookups lookups(dataContext);
    if (wanted == "<not reported>") {
        for (WebReportsDataContext::ComputerHandle computer = dataContext.BeginComputers(); !computer.AtEnd();
             ++computer) {
            const bool reported =
                !dataContext.FindPropertyResult(key, computer.GetDatabaseID(), *computer, kPagePropertyFetch).AtEnd();
            if (!reported) AddComputerRow(lookups, computer.GetDatabaseID(), *computer, namePrefix, rows);
        }
        return;
    }
    const bool administrators = EqualsIgnoringCase(ConstData(selector.name), ConstData("client administrators"));
    for (WebReportsDataContext::PropertyResultHandle result = dataContext.BeginPropertyResults(key); !result.AtEnd();
         ++result) {
        if (!result->second) continue;
        const std::int32_t databaseID = result.GetDatabaseID();
        if ((administrators && IsMasterOperatorOf(dataContext, databaseID, wanted)) ||
            PropertyValuesMatch(*result->second, wanted))
            AddComputerRow(lookups, databaseID, result->first, namePrefix, rows);
    }
}

void ReportPropertyComputerList::PrintReport() {
    ColumnSortOrder order(parameters, "");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::string property = parameters.TakeValue("RetrievedProperty");
    const std::string wanted = parameters.TakeValue("RetrievedValue");
    const std::string namePrefix = WithoutLeadingWhiteSpace(parameters.TakeValueOrEmpty("ComputerNameBegins"));
    const RetrievedPropertySelector selector = ParsePropertySelectorKey(dataContext, property);
    const ComputerTableRequest table{writer, requestParameters, parameters, user, dataContext, page, order, progress};
    // The rows are the visible computers whose result of the property holds
    // the value and whose name begins with the prefix.
    ComputerTableRows rows = CollectComputerTableRows(
        table, std::string("ComputerListReport") + '\0' + property + '\0' + wanted + '\0' + namePrefix,
        [&](ComputerRowList& collected) { CollectComputers(selector, wanted, namePrefix, collected); });
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    // The frame escapes the title.
    const std::string valueText = FormatPropertyValueText(selector.name, wanted);
    const std::string title =
        LocalizeTextWithTwoArguments("Computers with \"{propertyName}\" value of \"{value}\"", selector.name,
                                     valueText.empty() ? LocalizeText("<no value>") : valueText);
    PrintHeader(title, "", 0, kActionFilter | kActionCSV | kActionPrintable | kActionEmail, true);
    WriteSearchBox(writer, requestParameters, "ComputerNameBegins", LocalizeHtml("Find computers that start with: "),
                   namePrefix);
    progress.SetRange(100, 950);
    PrintComputerTable(table, rows);
    writer.EndReportPage();
}

void ReportComputerGroup::PrintReport() {
    PrintHeader(LocalizeText("Computers By Group"), "", 0,
                kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    writer.StartTable("");
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(LocalizeText("Group Name")), "");
    writer.EndRow();
    for (WebReportsDataContext::ComputerGroupHandle group = dataContext.BeginComputerGroups(); !group.AtEnd();
         ++group) {
        // Only the members the user may see: a restricted user learns no ID
        // of a computer hidden from it.
        const VisibleComputerSet* visible = dataContext.FindVisibleComputers(group.GetDatabaseID());
        std::vector<ComputerID> members;
        for (const ComputerID computer : group.GetSession().GetComputerGroupStore().GetMembers(group->first))
            if (visible != nullptr && visible->count(computer) != 0) members.push_back(computer);
        writer.StartRow("");
        // The group's name comes from the content: escaped.
        writer.WriteCell(writer.Escaped(group->second.Name), "");
        writer.EndRow();
        writer.StartRow("");
        writer.StartCell("colspan=\"1\"");
        writer.StartTable("");
        for (const ComputerID computer : members) {
            writer.StartRow("");
            writer.WriteCell(Html::Number(computer), "");
            writer.EndRow();
        }
        writer.EndTable();
        writer.EndCell();
        writer.EndRow();
    }
    writer.EndTable();
    writer.EndReportPage();
}
