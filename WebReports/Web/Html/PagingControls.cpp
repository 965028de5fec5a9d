/*
 * Writes the navigation for a result list split into pages: a row of links to nearby pages, then a
 * small form for typing a page number. Both work from one local copy of the request parameters, so
 * the caller's set stays unchanged. Each link puts its own page number into that copy before its
 * hidden form is made, and the copy is cleared of it again before the typed-page form uses it.
 */
#include "WebReports/Web/Html/PagingControls.h"

#include <algorithm>
#include <string>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// The link to one page: its parameters go in the invisible form of the key
// prefix + "page" + number, which the Prev or Next link to the same page
// shares.
Html PageLink(WebReportsHTML& writer, URLParameters& parameters, std::string_view prefix,
              const std::string& pageParameter, std::int32_t page, std::string_view text) {
    // The caller passes the same set for link after link, so the number left by the previous link
    // has to go before this one is added.
    parameters.Remove(pageParameter);
    parameters.AddValue(pageParameter, std::to_string(page));
    return writer.MakeHiddenFormLink(std::string(prefix) + "page" + std::to_string(page), text, parameters, "",
                                     kStyleBold | kStyleUnderline);
}

}  // namespace

void WritePagingControls(WebReportsHTML& writer, const URLParameters& parameters, const ResultPager& pager,
                         std::string_view prefix) {
    if (!writer.IsNormal() || pager.IsShowAll()) return;
    const std::int32_t current = pager.GetPage();
    const std::int32_t count = pager.GetPageCount();
    // The window reaches ten pages to either side, cut to the existing range: page 15 of 40 gives
    // 5 to 25, page 3 of 8 gives 1 to 8.
    const std::int32_t first = std::max(current - 10, 1);
    const std::int32_t last = std::min(current + 10, count);
    // With a single page or none there is nothing to choose, so the form is left out too.
    if (first <= 1 && last <= 1) return;

    const std::string pageParameter = std::string(prefix) + "ResultPage";
    URLParameters links = parameters;
    links.Remove(pageParameter);
    writer.StartTable("");
    writer.StartRow("");
    if (current > 1) {
        writer.StartCell("");
        writer.WriteText(PageLink(writer, links, prefix, pageParameter, current - 1, LocalizeText("Prev")));
        writer.EndCell();
        writer.WriteCell(writer.Spaces(1), "");
    }
    for (std::int32_t page = first; page <= last; ++page) {
        writer.StartCell("");
        if (page == current)
            writer.WriteText(Html::Literal("<font size=\"5\">") + Html::Number(page) + Html::Literal("</font>"));
        else
            writer.WriteText(PageLink(writer, links, prefix, pageParameter, page, std::to_string(page)));
        writer.EndCell();
    }
    // The two are equal only when the current page is the final one, which has no next page.
    if (current != last) {
        writer.WriteCell(writer.Spaces(1), "");
        writer.StartCell("");
        writer.WriteText(PageLink(writer, links, prefix, pageParameter, current + 1, LocalizeText("Next")));
        writer.EndCell();
    }
    writer.EndTable();

    // The last link left its page number here. The text input below submits under the same name,
    // so keeping it would send two page values.
    links.Remove(pageParameter);
    writer.StartReportsForm("", "GotoPageForm", "", "");
    writer.StartTable("border=\"0\"");
    writer.StartRow("");
    writer.WriteCell(writer.Escaped(LocalizeText("Page")), "");
    writer.StartCell("");
    writer.WriteHiddenRequestParameters(links);
    writer.WriteTextInput(pageParameter, 2, current, pageParameter);
    writer.EndCell();
    writer.WriteCell(writer.Escaped(LocalizeText("of")), "");
    writer.WriteCell(Html::Number(count), "");
    writer.StartCell("");
    writer.WriteSubmitButton(LocalizeText("Go!"));
    writer.EndCell();
    writer.EndTable();
    writer.EndForm();
}
