#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/Html/ButtonForms.h"

#include <cstdio>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Frame/FilterSummary.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {}  // namespace

ReportBase::ReportBase(PageContext& context)
    : ReportBase(context.writer, context.dataContext, context.parameters, context.user, context.cookies) {}

ReportBase::ReportBase(WebReportsHTML& writerIn, WebReportsDataContext& dataContextIn,
                       URLParameters& requestParametersIn, WebReportsUser& userIn, CookieJar& cookiesIn)
    : writer(writerIn),
      dataContext(dataContextIn),
      requestParameters(requestParametersIn),
      user(userIn),
      cookies(cookiesIn),
      parameters(requestParametersIn) {
    parameters.Remove("page");
}

ReportBase::~ReportBase() = default;

void ReportBase::PrintHeader(std::string_view defaultName, const AttributeScript& onLoad, std::int32_t helpTopic,
                             std::int32_t actionMask, bool showFilterControls) {
    std::string name = parameters.TakeValueOrEmpty("ReportName");
    if (name.empty()) name = std::string(defaultName.substr(0, defaultName.find('\0')));
    writer.WriteHTMLResponseHead();
    scripts.IncludeProgressScripts();
    const std::int32_t navigationIndex = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    PrintPageStart(onLoad, name, helpTopic, navigationIndex, actionMask, true);
    if (writer.IsNormal()) {
        progress = WriteProgressBar(writer, scripts);
        progress.SetPosition(10);
    }
    PrintFilterBox(showFilterControls);
}

void ReportBase::PrintPageStart(const AttributeScript& onLoad, std::string_view title, std::int32_t helpTopic,
                                std::int32_t navigationHistoryIndex, std::int32_t actionMask, bool recordInHistory) {
    WritePageBodyStart(PageStart{writer, &dataContext, pageFlag, &user, &cookies, &requestParameters, scripts, onLoad,
                                 std::string(title), helpTopic, navigationHistoryIndex, actionMask, recordInHistory});
}

void ReportBase::PrintFilterBox(bool showFilterControls) {
    const WebReportsFilter& filter = dataContext.GetReportFilter();
    if (!filter.IsActive()) return;
    HtmlAttributes divAttributes;
    if (!writer.IsCSV()) {
        const bool collapsed = user.IsSettingOn("MinimizeFilter");
        const Html title = writer.ApplyFontStyle(LocalizeHtml("Active Filter"), kStyleBold);
        scripts.Include(JavaScriptIncludeList::kToggleDisplay);
        const AttributeScript toggle = scripts.ToggleDisplayCall(user.GetImagesURL(), "filterDivID", "filterImgID");
        writer.OpenTag("h3", HtmlAttributes::Event("onclick", toggle));
        writer.WriteText(writer.MakeImage(collapsed ? "plus.bmp" : "minus.bmp", user.GetImagesURL(), -1, -1, "",
                                          "id=\"filterImgID\"") +
                         Html::Literal(" ") + title);
        writer.CloseTag("h3");
        divAttributes = collapsed ? HtmlAttributes("id=\"filterDivID\" style=\"display: none\"")
                                  : HtmlAttributes("id=\"filterDivID\" style=\"display: inline\"");
    }
    writer.StartDiv(divAttributes);
    writer.StartTable("width=\"75%\"");
    writer.StartRow("");
    writer.StartCell("");
    WriteFilterDescription(writer, scripts, dataContext, user, filter);
    writer.EndCell();
    if (writer.IsNormal() && showFilterControls) {
        writer.StartCell("align=\"right\" valign=\"top\"");
        URLParameters edit = requestParameters;
        const std::string page = edit.TakeValueOrEmpty("page");
        edit.AddParameter(URLParameter::WithValue("oldPage", page));
        edit.AddValue("page", "CreateFilter");
        WriteButtonForm(writer, "POST", {}, edit, LocalizeText("Edit Filter"));
        writer.EndCell();
        writer.StartCell("align=\"left\" valign=\"top\"");
        URLParameters clear = requestParameters;
        clear.Remove("FilterName");
        clear.Remove("FilterType");
        RemoveFilterParameters(clear);
        WriteButtonForm(writer, "POST", {}, clear, LocalizeText("Clear Filter"));
        writer.EndCell();
    }
    writer.EndRow();
    writer.EndTable();
    writer.EndDiv();
}

ReportProgress WriteProgressBar(WebReportsHTML& writer, const JavaScriptIncludeList& scripts) {
    writer.WriteText(Html::Literal("<div id=\"wr_progressbg\" style=\"display: none;\"></div>"));
    writer.WriteText(Html::Literal("<div id=\"wr_progressfg\"></div>"));
    writer.WriteText(Html::Literal("<div id=\"wr_progress\"></div>"));
    const std::int32_t index = ProgressRegistry::Instance().AddIndex();
    writer.StartScript("");
    if (!writer.IsCSV()) {
        if (!scripts.IsIncluded(JavaScriptIncludeList::kUpdateProgress))
            LogDebugLine("UpdateProgress has not been defined.");
        // A function, not a text: the pages' script policy forbids evaluating texts.
        writer.WriteScriptCode("setTimeout( function() { UpdateProgress(" + std::to_string(index) + "); }, 3000 );\n");
    }
    writer.EndScript();
    return ReportProgress::Enabled(index);
}

void ServeLoadingStatus(PageContext& context) {
    const std::int32_t index = context.parameters.GetInt("progressID");
    const double fraction = ProgressRegistry::Instance().GetFraction(index);
    context.writer.WriteHTMLResponseHead();
    char text[32];
    std::snprintf(text, sizeof text, "%.16g", fraction);
    context.writer.WriteDocument(text);
}
