/*
 * Builds headings that fold an element open and shut, and writes style rules that show, hide and
 * place parts of the page frame. A toggle ties the click script, the image and the element
 * together by their ids, so the caller has to give the element the same elementID. The style
 * functions paste height and id into the rules as they come.
 */
#include "WebReports/Web/Html/ToggleHeadings.h"

#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

constexpr char kHover[] = "onmouseover=\"this.style.cursor='hand'\"";

}  // namespace

Html MakeToggleHeader(const WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                      const Html& heading, std::string_view elementID, std::string_view imageID, bool expanded,
                      HtmlAttributes& elementAttributes) {
    if (writer.IsCSV()) return heading;
    // The display style here and the image below both follow expanded, so they agree at first:
    // true gives inline with the minus image, false gives none with the plus image.
    elementAttributes =
        HtmlAttributes::Value("id", elementID) + " " +
        (expanded ? HtmlAttributes("style=\"display: inline\"") : HtmlAttributes("style=\"display: none\""));
    const Html image = writer.MakeImage(expanded ? "minus.bmp" : "plus.bmp", user.GetImagesURL(), 9, 9, "",
                                        HtmlAttributes::Value("id", imageID) + " " + kHover);
    // The parentheses let " " join the HtmlAttributes first; adding kHover to " " directly would
    // add two character pointers, which does not compile.
    return HTMLWriter::MakeAnchor(
        kHover + (" " + HtmlAttributes::Event("onclick", scripts.ToggleDisplayCall(user, elementID, imageID))),
        image + Html::Literal(" ") + heading);
}

void WriteToggleHeader(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                       const Html& heading, std::string_view elementID, std::string_view imageID, bool expanded,
                       HtmlAttributes& elementAttributes) {
    // elementAttributes is filled by this call, so write the heading before opening the element it
    // toggles.
    writer.WriteText(MakeToggleHeader(writer, scripts, user, heading, elementID, imageID, expanded, elementAttributes));
}

void WriteToggleHeading3(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                         const Html& heading, std::string_view elementID, std::string_view imageID) {
    // The minus image is fixed and no attributes are handed back, so the caller must set the id
    // itself and leave the element visible.
    const Html image = writer.MakeImage("minus.bmp", user.GetImagesURL(), -1, -1, "",
                                        HtmlAttributes::Value("id", imageID) + " " + kHover);
    writer.WriteHeading3(
        image + Html::Literal(" ") + heading,
        kHover + (" " + HtmlAttributes::Event("onclick", scripts.ToggleDisplayCall(user, elementID, imageID))));
}

void WriteLayoutStyles(WebReportsHTML& writer, bool leftBarShown, std::string_view height) {
    const std::string h(height);
    // The content margin and the toggle bar's left edge share one number, 195px or 5px, and the
    // title starts a little to the right of it, at 214px or 23px. Change them together or the
    // parts overlap.
    if (leftBarShown) {
        writer.WriteStyleRules(
            "div#wr_leftbar { display: block; }\ndiv#wr_content { margin-left: 195px; }\n"
            "div#wr_togglebar { left: 195px; height: " +
            h + "; }\ndiv#wr_titlediv { left: 214px; margin-right: 225px; }\n");
    } else {
        writer.WriteStyleRules(
            "div#wr_leftbar { display: none; }\ndiv#wr_content { margin-left: 5px; }\n"
            "div#wr_togglebar { left: 5px; height: " +
            h + "; }\ndiv#wr_titlediv { left: 23px; margin-right: 35px; }\n");
    }
}

void WriteBoxDisplayStyle(WebReportsHTML& writer, bool shown, std::string_view id) {
    writer.WriteStyleRules("div#" + std::string(id) + (shown ? " { display: block; }\n" : " { display: none; }\n"));
}

void WriteDataPageHeight(WebReportsHTML& writer, std::string_view height) {
    writer.WriteStyleRules("div#wr_datapage { height: " + std::string(height) + "; }\n");
}
