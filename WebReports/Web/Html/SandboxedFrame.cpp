#include "WebReports/Web/Html/SandboxedFrame.h"

#include <sodium.h>

#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Web/Html/ForeignHtml.h"
#include "WebReports/Web/Html/SandboxedFrameInternal.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

constexpr char kFrameID[] = "wr_customReportFrame";

// In the frame: its height to the page, at load and whenever it changes. The
// frame's policy names this script's text by its hash.
constexpr char kHeightReporterScript[] =
    "(function(){function tell(){parent.postMessage({wrFrameHeight:document.documentElement.scrollHeight},"
    "'*');}window.addEventListener('load',tell);if(window.ResizeObserver){new ResizeObserver(tell).observe("
    "document.documentElement);}})();";

// In the page: a height from its own frame, bounded; nothing else is taken.
constexpr char kHeightListener[] =
    "<script>window.addEventListener('message',function(e){var f=document.getElementById('wr_customReportFrame');"
    "if(!f||e.source!==f.contentWindow||!e.data||typeof e.data.wrFrameHeight!=='number'||"
    "!isFinite(e.data.wrFrameHeight))return;f.style.height=Math.max(40,Math.min(e.data.wrFrameHeight+24,200000))+"
    "'px';});</script>\n";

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

std::string MakeSandboxedDocument(const WebReportsHTML& writer, std::string_view baseAddress,
                                  std::string_view stylesheetURL, std::string_view content,
                                  const std::vector<std::string>& ownOrigins) {
    // The policy comes first, before anything of the content is read; the
    // browser prefetches no names of the content's links either.
    std::string document = DocumentHead(writer, SandboxedDocumentPolicy()) +
                           "<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">\n";
    if (!baseAddress.empty()) document += "<base href=" + QuotedAttribute(writer, baseAddress) + ">\n";
    if (!stylesheetURL.empty())
        document += "<link rel=\"stylesheet\" href=" + QuotedAttribute(writer, stylesheetURL) + " type=\"text/css\">\n";
    document += "</head><body>\n";
    document += SanitizeForeignHtml(content, {ownOrigins, std::string(baseAddress), {}}).markup;
    document += DocumentEnd();
    return document;
}

std::vector<std::string> ServerOrigins(std::string_view reachedHost) {
    const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    return {configuration.GetHostURL(), configuration.GetHostURLAsReached(reachedHost)};
}

std::string MakeOwnPageDocument(const WebReportsHTML& writer, std::string_view content) {
    std::string document = DocumentHead(writer, kOwnPageDocumentPolicy) + "</head><body>\n";
    document += content;
    document += DocumentEnd();
    return document;
}

void WriteSandboxedFrame(WebReportsHTML& writer, std::string_view title, const std::string& document,
                         std::string_view sandbox) {
    writer.WriteText(Html::Literal("<iframe id=\"") + Html::Literal(kFrameID) + Html::Literal("\" title=\"") +
                     writer.EscapedAttribute(title) + Html::Literal("\" sandbox=\"") +
                     writer.EscapedAttribute(sandbox) +
                     Html::Literal("\" style=\"width:100%;height:600px;border:0;\" srcdoc=\"") +
                     writer.EscapedAttribute(document) + Html::Literal("\"></iframe>\n"));
    writer.WriteText(Html::Literal(kHeightListener));
}
