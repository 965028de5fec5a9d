#include "WebReports/Web/Html/SandboxedFrame.h"

#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

constexpr char kFrameID[] = "wr_customReportFrame";

// In the frame: its height to the page, at load and whenever it changes.
constexpr char kHeightReporter[] =
    "<script>(function(){function tell(){parent.postMessage({wrFrameHeight:document.documentElement.scrollHeight},"
    "'*');}window.addEventListener('load',tell);if(window.ResizeObserver){new ResizeObserver(tell).observe("
    "document.documentElement);}})();</script>\n";

// In the page: a height from its own frame, bounded; nothing else is taken.
constexpr char kHeightListener[] =
    "<script>window.addEventListener('message',function(e){var f=document.getElementById('wr_customReportFrame');"
    "if(!f||e.source!==f.contentWindow||!e.data||typeof e.data.wrFrameHeight!=='number'||"
    "!isFinite(e.data.wrFrameHeight))return;f.style.height=Math.max(40,Math.min(e.data.wrFrameHeight+24,200000))+"
    "'px';});</script>\n";

std::string QuotedAttribute(const WebReportsHTML& writer, std::string_view value) {
    return "\"" + writer.EscapeAttribute(value) + "\"";
}

}  // namespace

std::string MakeSandboxedDocument(const WebReportsHTML& writer, std::string_view baseAddress,
                                  const std::vector<std::string>& scriptPaths, std::string_view stylesheetURL,
                                  std::string_view content) {
    // The policy comes first, before anything of the content is read.
    std::string document = "<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Security-Policy\" content=" +
                           QuotedAttribute(writer, kSandboxedDocumentPolicy) + ">\n";
    if (!baseAddress.empty()) document += "<base href=" + QuotedAttribute(writer, baseAddress) + ">\n";
    if (!stylesheetURL.empty())
        document += "<link rel=\"stylesheet\" href=" + QuotedAttribute(writer, stylesheetURL) + " type=\"text/css\">\n";
    for (const std::string& path : scriptPaths)
        document += "<script src=" + QuotedAttribute(writer, path) + " type=\"text/javascript\"></script>\n";
    document += "</head><body>\n";
    document += content;
    document += "\n";
    document += kHeightReporter;
    document += "</body></html>\n";
    return document;
}

void WriteSandboxedFrame(WebReportsHTML& writer, std::string_view title, const std::string& document) {
    writer.WriteText(Html::Literal("<iframe id=\"") + Html::Literal(kFrameID) + Html::Literal("\" title=\"") +
                     writer.EscapedAttribute(title) + Html::Literal("\" sandbox=\"") +
                     Html::Literal(kSandboxedFrameSandbox) +
                     Html::Literal("\" style=\"width:100%;height:600px;border:0;\" srcdoc=\"") +
                     writer.EscapedAttribute(document) + Html::Literal("\"></iframe>\n"));
    writer.WriteText(Html::Literal(kHeightListener));
}
