#include "WebReports/Web/Html/SandboxedFrame.h"

#include <sodium.h>

#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Web/Html/ForeignHtml.h"
#include "WebReports/Web/Html/SandboxedFrameInternal.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

constexpr char kFrameID[] = "wr_customReportFrame";

// In the frame: its height to the page, at load and whenever it changes,
// and where a place of the content it went to lies (the frame is as tall as
// its content and never scrolls: the page scrolls to it). The frame's policy
// names this script's text by its hash. The document's root, its height,
// the place's element and its position are read through the prototypes'
// own functions: an element of the content named "documentElement" or
// "getElementById" (a picture, a form) would shadow the document's property.
constexpr char kHeightReporterScript[] =
    "(function(){var own=Object.getOwnPropertyDescriptor,root=own(Document.prototype,'documentElement').get.call("
    "document),height=own(Element.prototype,'scrollHeight').get,byID=Document.prototype.getElementById,byName="
    "Document.prototype.getElementsByName,box=Element.prototype.getBoundingClientRect;function tell(){parent."
    "postMessage({wrFrameHeight:height.call(root)},'*');}function place(){var name;try{name=decodeURIComponent("
    "location.hash.slice(1));}catch(e){return;}if(!name)return;var at=byID.call(document,name)||byName.call("
    "document,name)[0];if(at)parent.postMessage({wrFrameScroll:box.call(at).top},'*');}EventTarget.prototype."
    "addEventListener.call(window,'load',tell);EventTarget.prototype.addEventListener.call(window,'hashchange',"
    "place);if(window.ResizeObserver){new ResizeObserver(tell).observe(root);}})();";

// In the page: a height from its own frame, bounded, and a place in it to
// scroll to; nothing else is taken.
constexpr char kHeightListener[] =
    "<script>window.addEventListener('message',function(e){var f=document.getElementById('wr_customReportFrame');"
    "if(!f||e.source!==f.contentWindow||!e.data)return;var h=e.data.wrFrameHeight,s=e.data.wrFrameScroll;"
    "if(typeof h==='number'&&isFinite(h))f.style.height=Math.max(40,Math.min(h+24,200000))+'px';"
    "if(typeof s==='number'&&isFinite(s))window.scrollTo(window.scrollX,window.scrollY+f.getBoundingClientRect()."
    "top+Math.max(0,Math.min(s,200000)));});</script>\n";

std::string QuotedAttribute(const WebReportsHTML& writer, std::string_view value) {
    return "\"" + writer.EscapeAttribute(value) + "\"";
}

// The CSP source of a script's text: 'sha256-' and its digest in base64.
std::string ScriptHashSource(std::string_view script) {
    [[maybe_unused]] const int ready = sodium_init();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
    char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(encoded) + "'";
}

std::string DocumentHead(const WebReportsHTML& writer, std::string_view policy) {
    return "<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Security-Policy\" content=" +
           QuotedAttribute(writer, policy) + ">\n";
}

std::string DocumentEnd() { return std::string("\n<script>") + kHeightReporterScript + "</script>\n</body></html>\n"; }

}  // namespace

const std::string& SandboxedDocumentPolicy() {
    static const std::string policy =
        "default-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline' data:; script-src " +
        ScriptHashSource(kHeightReporterScript) +
        "; font-src 'self' data:; connect-src 'none'; form-action 'none'; base-uri 'self'";
    return policy;
}

SandboxedDocument MakeSandboxedDocument(const WebReportsHTML& writer, std::string content, const ForeignFrame& frame) {
    std::shared_ptr<const FramedForeignHtml> sanitized = SanitizeForeignHtmlForFrame(
        std::move(content), ForeignHtmlPlace{frame.ownOrigins, frame.baseAddress, frame.files, frame.filesVersion},
        frame.viewer);
    // The policy comes first, before anything of the content is read; the
    // browser prefetches no names of the content's links either.
    std::string head = DocumentHead(writer, SandboxedDocumentPolicy()) +
                       "<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">\n";
    if (!frame.baseAddress.empty()) head += "<base href=" + QuotedAttribute(writer, frame.baseAddress) + ">\n";
    if (!frame.stylesheetURL.empty())
        head +=
            "<link rel=\"stylesheet\" href=" + QuotedAttribute(writer, frame.stylesheetURL) + " type=\"text/css\">\n";
    head += "</head><body>\n";
    if (sanitized->scriptsLeftOut && !frame.scriptsNotice.empty())
        head +=
            "<p style=\"margin:0 0 8px 0;padding:4px 8px;border:1px solid #c9b458;background:#fff8d6;"
            "font:12px sans-serif\">" +
            writer.EscapeAttribute(frame.scriptsNotice) + "</p>\n";
    return {std::move(head), std::move(sanitized), DocumentEnd()};
}

std::vector<std::string> ServerOrigins() { return {WebReportsConfiguration::Instance().GetHostURL()}; }

SandboxedDocument MakeOwnPageDocument(const WebReportsHTML& writer, std::string_view content) {
    // Every link takes the whole window when clicked: the pages it names
    // may not be framed. The page's own base address (its first base
    // element with one) stays the one its addresses resolve against.
    std::string head = DocumentHead(writer, kOwnPageDocumentPolicy) + "<base target=\"_top\">\n</head><body>\n";
    auto own = std::make_shared<FramedForeignHtml>();
    own->escapedMarkup = writer.EscapeAttribute(content);
    return {std::move(head), std::move(own), DocumentEnd()};
}

void WriteSandboxedFrame(WebReportsHTML& writer, std::string_view title, const SandboxedDocument& document,
                         std::string_view sandbox) {
    writer.WriteText(Html::Literal("<iframe id=\"") + Html::Literal(kFrameID) + Html::Literal("\" title=\"") +
                     writer.EscapedAttribute(title) + Html::Literal("\" sandbox=\"") +
                     writer.EscapedAttribute(sandbox) +
                     Html::Literal("\" style=\"width:100%;height:600px;border:0;\" srcdoc=\"") +
                     writer.EscapedAttribute(document.head));
    // The content's markup is escaped for the attribute already, and shared:
    // it is written as it is held, without a copy.
    if (document.content) writer.WriteDocument(document.content->escapedMarkup);
    writer.WriteText(writer.EscapedAttribute(document.end) + Html::Literal("\"></iframe>\n"));
    writer.WriteText(Html::Literal(kHeightListener));
}
