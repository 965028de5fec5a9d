#include "WebReports/Web/Html/HTMLWriterInternal.h"

#include "Sharewell/Base/TextCompare.h"

HTMLWriter::~HTMLWriter() = default;

std::string EscapeTextForMode(HTMLOutputMode mode, std::string_view text, bool preserveSpaces, bool escapeAmpersands) {
    if (mode == kOutputCSV) {
        if (text.find_first_not_of("0123456789") == std::string_view::npos) return std::string(text);
        // A field that a spreadsheet would read as a formula ("+", "-", "/",
        // "*", and "=" and "@", with which a stored text could run one)
        // becomes a formula that yields the text itself.
        const bool formula = std::string_view("+-/*=@").find(text.front()) != std::string_view::npos;
        std::string quoted;
        for (char c : text) {
            if (c == '"')
                quoted += formula ? "\"\"\"\"" : "\"\"";
            else
                quoted += c;
        }
        return formula ? "\"=\"\"" + quoted + "\"\"\"" : "\"" + quoted + "\"";
    }
    std::string escaped;
    escaped.reserve(text.size());
    bool previousBlank = true;  // a blank at the very start counts as following one
    for (char c : text) {
        switch (c) {
            case '&': escaped += escapeAmpersands ? "&amp;" : "&"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case ' ': escaped += preserveSpaces && previousBlank ? "&nbsp;" : " "; break;
            default: escaped += c; break;
        }
        previousBlank = c == ' ';
    }
    return escaped;
}

namespace {

std::string EscapeAttributeValue(std::string_view text) { return HtmlAttributes::EscapeValue(text); }

// " " + the attributes, or nothing for none.
std::string SpaceAndAttributes(const HtmlAttributes& attributes) {
    return attributes.IsEmpty() ? std::string() : " " + attributes.Markup();
}

}  // namespace

HtmlAttributes HTMLAttributes::ToString() const {
    HtmlAttributes text;
    if (!id.empty()) text += " " + HtmlAttributes::Value("id", id);
    if (!cssClass.empty()) text += " " + HtmlAttributes::Value("class", cssClass);
    if (!style.empty()) text += " " + HtmlAttributes::Value("style", style);
    return text;
}

Html HTMLRadioButton::ToHTML() const {
    std::string radio = "<input type=\"radio\"";
    if (checked) radio += " checked";
    radio += " name=\"" + EscapeAttributeValue(name) + "\" value=\"" + EscapeAttributeValue(value) + "\"";
    radio += ToString().Markup() + MakeOnClickAttribute(onClick).Markup();
    return Html(radio + " /><label for=\"" + EscapeAttributeValue(id) + "\">" + label.Markup() + "</label>");
}

HtmlAttributes MakeOnClickAttribute(const AttributeScript& script) {
    if (script.IsEmpty()) return HtmlAttributes();
    return " " + HtmlAttributes::Event("onclick", script);
}

bool IsSafeLinkTarget(std::string_view url) {
    // A scheme is letters, digits, "+", "-" and "." before the first ":" that
    // comes before any "/", "?" or "#".
    const std::size_t colon = url.find(':');
    const std::size_t delimiter = url.find_first_of("/?#");
    if (colon == std::string_view::npos || (delimiter != std::string_view::npos && delimiter < colon)) {
        // No scheme: an address within the server. Browsers also ignore
        // control characters and blanks before a scheme; none gets here.
        for (char c : url) {
            if (static_cast<unsigned char>(c) < 0x20) return false;
        }
        return true;
    }
    const std::string_view scheme = url.substr(0, colon);
    for (const char* allowed : {"http", "https", "mailto"}) {
        if (EqualsIgnoringCase(ConstData(scheme), ConstData(allowed))) return true;
    }
    return false;
}

// ---- Output ----

void HTMLWriter::WriteMarkup(std::string_view text) {
    if (text.empty()) return;
    FlushPendingHead();
    if (!output_->Write(text.data(), text.size())) throw HTMLWriterException();
}

void HTMLWriter::FlushPendingHead() {
    if (pendingHead_.empty()) return;
    const std::string head = std::move(pendingHead_) + CSVDownloadHeaders(downloadName_);
    pendingHead_.clear();
    if (!output_->Write(head.data(), head.size())) throw HTMLWriterException();
}

void HTMLWriter::WriteRawLine(const Html& markup) {
    WriteMarkup(markup.Markup());
    WriteLineBreak();
}

void HTMLWriter::WriteDocument(std::string_view bytes) { WriteMarkup(bytes); }

void HTMLWriter::WriteScriptCode(std::string_view code) { WriteMarkup(code); }

bool HTMLWriter::PollClient() {
    output_->PollInput();
    return true;
}

// ---- Text ----

Html HTMLWriter::ApplyFontStyle(const Html& text, int style) const {
    if (IsCSV()) return text;
    std::string styled = text.Markup();
    if (style & kStyleBold) styled = "<b>" + styled + "</b>";
    if (style & kStyleItalic) styled = "<i>" + styled + "</i>";
    if (style & kStyleUnderline) styled = "<u>" + styled + "</u>";
    return Html(std::move(styled));
}

void HTMLWriter::WriteText(const Html& text, int style) { WriteRaw(ApplyFontStyle(text, style)); }

void HTMLWriter::WriteTextLine(const Html& text, int style) {
    WriteText(text, style);
    WriteLineBreak();
}

void HTMLWriter::WriteEscapedText(std::string_view text, int style) { WriteText(Escaped(text), style); }

void HTMLWriter::WriteEscapedTextLine(std::string_view text, int style) {
    WriteEscapedText(text, style);
    WriteLineBreak();
}

Html HTMLWriter::Spaces(int count) const {
    std::string spaces;
    for (int i = 0; i < count; ++i) spaces += IsCSV() ? " " : "&nbsp;";
    return Html(std::move(spaces));
}

Html HTMLWriter::GetStartDivText(const HtmlAttributes& attributes) const {
    if (IsCSV()) return Html();
    return Html("<div " + attributes.Markup() + ">");
}

// ---- Escaping ----

Html HTMLWriter::EscapedFor(HTMLOutputMode mode, std::string_view text, bool preserveSpaces) {
    return Html(EscapeTextForMode(mode, text, preserveSpaces, true));
}

std::string HTMLWriter::EscapeAttribute(std::string_view text) const { return EscapeAttributeValue(text); }

std::string HTMLWriter::EscapeScriptInAttribute(std::string_view text) const {
    if (IsCSV()) return std::string(text);
    return AttributeScript::StringContent(text).Code();
}

std::string HTMLWriter::EscapeScriptString(std::string_view text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\'': escaped += "\\'"; break;
            case '\r': escaped += "\\r"; break;
            case '\n': escaped += "\\n"; break;
            case '<':
                if (i + 1 < text.size() && text[i + 1] == '/') {
                    escaped += "<\\/";
                    ++i;
                } else {
                    escaped += c;
                }
                break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

std::string HTMLWriter::EncodeIdentifier(std::string_view text) {
    std::string encoded;
    for (char c : text) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric && c != 'x') {
            encoded += c;
        } else {
            encoded += 'x';
            encoded += std::to_string(static_cast<int>(static_cast<signed char>(c)));
        }
    }
    return encoded;
}

// ---- Elements ----

void HTMLWriter::OpenTag(std::string_view name, const HtmlAttributes& attributes) {
    tagStack_.emplace_back(name);
    WriteMarkup("<" + std::string(name) + SpaceAndAttributes(attributes) + ">");
}

void HTMLWriter::CloseTag(std::string_view name) {
    if (tagStack_.empty()) throw EmptyStackPLException();
    tagStack_.pop_back();
    WriteMarkup("</" + std::string(name) + ">");
}

void HTMLWriter::StartDiv(const HtmlAttributes& attributes) {
    if (!IsCSV()) OpenTag("div", attributes);
}

void HTMLWriter::EndDiv() {
    if (!IsCSV()) CloseTag("div");
}

void HTMLWriter::StartParagraph(const HtmlAttributes& attributes) {
    if (!IsCSV()) OpenTag("p", attributes);
}

void HTMLWriter::EndParagraph() {
    if (!IsCSV()) CloseTag("p");
}

void HTMLWriter::StartList(const HtmlAttributes& attributes) {
    if (!IsCSV()) OpenTag("ul", attributes);
}

void HTMLWriter::EndList() {
    if (!IsCSV()) CloseTag("ul");
}

void HTMLWriter::WriteListItem(const Html& text) {
    if (!IsCSV()) WriteMarkup("<li>" + text.Markup());
}

void HTMLWriter::WriteHeading2(const Html& text) {
    if (IsCSV()) {
        WriteLineBreak();
        WriteRaw(text);
        WriteLineBreak();
        return;
    }
    WriteMarkup("<h2>" + text.Markup() + "</h2>\n");
}

void HTMLWriter::WriteHeading3(const Html& text, const HtmlAttributes& attributes) {
    if (IsCSV()) {
        WriteLineBreak();
        WriteText(text);
        WriteLineBreak();
        return;
    }
    if (IsPrintable() || omitHTTPHead_)
        WriteMarkup("<h3>" + text.Markup() + "</h3>\n");
    else
        WriteMarkup("<h3 " + attributes.Markup() + ">" + text.Markup() + "</h3>\n");
}

void HTMLWriter::WriteHeading4(const Html& text) {
    if (IsCSV()) {
        WriteLineBreak();
        WriteText(text);
        WriteLineBreak();
        return;
    }
    WriteMarkup("<h4>" + text.Markup() + "</h4>\n");
}

// ---- Tables ----

void HTMLWriter::StartTable(const HtmlAttributes& attributes) {
    if (tableState_ != kOutsideTable) {
        tableStateStack_.push_back(tableState_);
        tableState_ = kOutsideTable;
    }
    if (!IsCSV()) {
        OpenTag("table", attributes);
        WriteMarkup("\n");
    }
    tableState_ = kInTable;
}

void HTMLWriter::EndTable() {
    if (tableState_ == kInCell) EndCell();
    if (tableState_ == kInRow) EndRow();
    if (tableState_ == kInTable) {
        if (!IsCSV()) {
            CloseTag("table");
            WriteMarkup("\n");
        }
        tableState_ = kOutsideTable;
    }
    if (!tableStateStack_.empty()) {
        tableState_ = tableStateStack_.back();
        tableStateStack_.pop_back();
    }
}

void HTMLWriter::StartRow(const HtmlAttributes& attributes) {
    switch (tableState_) {
        case kOutsideTable: StartTable(""); [[fallthrough]];
        case kInTable:
            if (!IsCSV()) OpenTag("tr", attributes);
            tableState_ = kInRow;
            break;
        case kInRow: break;
        case kInCell:
            EndCell();
            EndRow();
            StartRow("");
            break;
    }
    firstCellInRow_ = true;
}

void HTMLWriter::EndRow() {
    if (tableState_ == kInCell) EndCell();
    if (tableState_ != kInRow) return;
    if (IsCSV()) {
        WriteMarkup("\n");
    } else {
        CloseTag("tr");
        WriteMarkup("\n");
    }
    tableState_ = kInTable;
}

void HTMLWriter::StartCell(const HtmlAttributes& attributes) {
    switch (tableState_) {
        case kOutsideTable:
            StartTable("");
            StartRow("");
            break;
        case kInTable: StartRow(""); break;
        case kInRow: break;
        case kInCell:
            EndCell();
            StartCell("");
            return;
    }
    if (IsCSV()) {
        if (firstCellInRow_)
            firstCellInRow_ = false;
        else
            WriteMarkup(",");
    } else {
        OpenTag("td", attributes);
    }
    tableState_ = kInCell;
}

void HTMLWriter::EndCell() {
    if (tableState_ != kInCell) return;
    if (!IsCSV()) CloseTag("td");
    tableState_ = kInRow;
}

void HTMLWriter::WriteCell(const Html& text, const HtmlAttributes& attributes) {
    StartCell(attributes);
    WriteText(text);
    EndCell();
}

void HTMLWriter::WriteNumberCell(std::int32_t number, const HtmlAttributes& attributes) {
    WriteCell(Html::Number(number), attributes);
}

void HTMLWriter::StartHeaderCell(const HtmlAttributes& attributes) {
    if (!IsCSV()) OpenTag("th", attributes);
}

void HTMLWriter::EndHeaderCell() {
    if (!IsCSV()) CloseTag("th");
}

void HTMLWriter::WriteHeaderCell(const Html& text, const HtmlAttributes& attributes) {
    if (IsCSV()) {
        WriteRaw(text);
        return;
    }
    StartHeaderCell(attributes);
    WriteText(text);
    EndHeaderCell();
}

// ---- Document skeleton ----

void HTMLWriter::WriteDoctype() {
    if (IsCSV() || phase_ > kHTTPHeadWritten) return;
    WriteMarkup("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n");
    phase_ = kDoctypeWritten;
}

void HTMLWriter::StartHTML() {
    if (IsCSV() || phase_ > kDoctypeWritten) return;
    OpenTag("html", "");
    phase_ = kInHTML;
}

void HTMLWriter::EndHTML() {
    if (!IsCSV()) CloseTag("html");
}

void HTMLWriter::StartHead() {
    if (IsCSV() || phase_ > kInHTML) return;
    OpenTag("head", "");
    phase_ = kInHead;
}

void HTMLWriter::EndHead() {
    if (IsCSV() || phase_ != kInHead) return;
    CloseTag("head");
}

void HTMLWriter::WriteTitle(std::string_view text) {
    if (IsCSV()) return;
    OpenTag("title", "");
    WriteMarkup(text);
    CloseTag("title");
}

void HTMLWriter::WriteStylesheetLink(std::string_view url) {
    if (IsCSV()) return;
    WriteMarkup("<link rel=\"stylesheet\" href=\"" + EscapeAttribute(url) + "\" type=\"text/css\">\n");
}

void HTMLWriter::WriteBase(std::string_view url) {
    if (IsCSV() || phase_ != kInHead) return;
    WriteMarkup("<BASE href=\"" + EscapeAttribute(url) + "\" >\n");
}

void HTMLWriter::StartBody(const AttributeScript& onload, const HtmlAttributes& attributes) {
    if (IsCSV() || phase_ > kInHead) return;
    HtmlAttributes body;
    if (!onload.IsEmpty()) body = HtmlAttributes::Event("onload", onload) + " " + attributes;
    OpenTag("body", body);
    phase_ = kInBody;
}

void HTMLWriter::EndBody() {
    if (!IsCSV()) CloseTag("body");
}

void HTMLWriter::BeginPageHeader() {
    if (!IsCSV() && phase_ < kInPageHeader) phase_ = kInPageHeader;
}

void HTMLWriter::EndPageHeader() {
    if (!IsCSV() && phase_ == kInPageHeader) phase_ = kInPageContent;
}

// ---- Scripts ----

void HTMLWriter::StartScript(const HtmlAttributes& attributes) {
    if (IsCSV()) return;
    OpenTag("SCRIPT", "language=\"JavaScript\" type=\"text/javascript\" " + attributes);
    WriteMarkup("<!--\n");
}

void HTMLWriter::EndScript() {
    if (IsCSV()) return;
    WriteMarkup("//-->\n");
    CloseTag("SCRIPT");
}

void HTMLWriter::WriteScriptInclude(std::string_view url) {
    if (IsCSV()) return;
    WriteMarkup("<SCRIPT src=\"" + EscapeAttribute(url) +
                "\" language=\"JavaScript\" type=\"text/javascript\"></SCRIPT>\n");
}

// ---- HTTP heads ----

std::string HTMLWriter::SecurityHeaders() const {
    const char* ancestors = framedBySameOrigin_ ? "'self'" : "'none'";
    const std::string framing =
        std::string("X-Frame-Options: ") + (framedBySameOrigin_ ? "SAMEORIGIN" : "DENY") + "\r\n";
    if (sandbox_ == DocumentSandbox::kInert)
        return framing +
               "Content-Security-Policy: default-src 'none'; img-src 'self' data:; style-src 'self' 'unsafe-inline' "
               "data:; font-src 'self' data:; form-action 'none'; frame-ancestors " +
               ancestors +
               "; sandbox\r\n"
               "X-Content-Type-Options: nosniff\r\n";
    // A frame of someone else's content (srcdoc) is held to this policy as
    // well as its own, so its style sheets and fonts inside it (data:) are
    // allowed here too: they style, they run nothing.
    return framing +
           "Content-Security-Policy: default-src 'self'; script-src 'self' 'unsafe-inline'; "
           "style-src 'self' 'unsafe-inline' data:; font-src 'self' data:; img-src * data:; object-src 'none'; "
           "form-action 'self'; "
           "frame-ancestors " +
           ancestors + (sandbox_ == DocumentSandbox::kScripted ? "; sandbox allow-scripts allow-popups" : "") +
           "\r\n"
           "X-Content-Type-Options: nosniff\r\n";
}

void HTMLWriter::WriteHTTPHead(std::string_view contentType, std::string_view extraHeaders) {
    if (phase_ >= kHTTPHeadWritten) return;
    std::string head = "HTTP/1.0 " + httpStatus_ + "\r\n";
    head += extraHeaders;
    head += SecurityHeaders();
    phase_ = kHTTPHeadWritten;
    if (IsCSV()) {
        pendingHead_ = std::move(head);
        return;
    }
    head += "Content-type: " + std::string(contentType) + "\r\n\r\n";
    WriteMarkup(head);
}

namespace {

bool IsPlainFileNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(" ._-()").find(c) != std::string_view::npos;
}

// RFC 5987 attr-char: the bytes filename* carries as they are.
bool IsAttributeByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

namespace {

// The plain and the percent-encoded forms of a download's file name.
struct DownloadFileName {
    std::string plain;
    std::string encoded;
};

DownloadFileName MakeDownloadFileName(std::string_view name, std::string_view extension) {
    constexpr std::size_t kLongestName = 120;
    DownloadFileName file;
    for (const char c : name.substr(0, kLongestName)) {
        file.plain += IsPlainFileNameByte(c) ? c : '_';
        if (IsAttributeByte(c)) {
            file.encoded += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            file.encoded += '%';
            file.encoded += kHex[byte >> 4];
            file.encoded += kHex[byte & 15];
        }
    }
    const std::size_t first = file.plain.find_first_not_of(" ._");
    file.plain = first == std::string::npos ? std::string("export") : file.plain.substr(first);
    while (file.plain.back() == ' ') file.plain.pop_back();
    if (name.find_first_not_of(" ") == std::string_view::npos) file.encoded = "export";
    file.plain += "." + std::string(extension);
    file.encoded += "." + std::string(extension);
    if (file.plain.find(' ') != std::string::npos) file.plain = "\"" + file.plain + "\"";
    return file;
}

std::string DispositionLine(std::string_view disposition, const DownloadFileName& file) {
    std::string line = "Content-disposition: " + std::string(disposition) + "; filename=" + file.plain;
    if (file.encoded != file.plain) line += "; filename*=UTF-8''" + file.encoded;
    return line + "\r\n";
}

}  // namespace

std::string CSVDownloadHeaders(std::string_view name) {
    const DownloadFileName file = MakeDownloadFileName(name, "csv");
    return "Content-type: application/octet-stream; name=" + file.plain + "\r\n" + DispositionLine("attachment", file) +
           "\r\n";
}

std::string InlineFileDisposition(std::string_view name, std::string_view extension) {
    return DispositionLine("inline", MakeDownloadFileName(name, extension));
}

void HTMLWriter::WriteRedirect(std::string_view url) {
    WriteMarkup("HTTP/1.0 302 Object Moved\r\n");
    WriteMarkup(SecurityHeaders());
    WriteMarkup("Location: " + std::string(url) + "\r\n\r\n");
}

// ---- Forms and inputs ----

void HTMLWriter::StartForm(std::string_view action, std::string_view method, std::string_view name,
                           std::string_view target, const HtmlAttributes& attributes) {
    if (IsCSV()) return;
    HtmlAttributes form = HtmlAttributes::Value("method", method.empty() ? "POST" : method) + " " +
                          HtmlAttributes::Value("action", action) + " " + attributes;
    if (!name.empty()) form += " " + HtmlAttributes::Value("name", name);
    if (!target.empty()) form += " " + HtmlAttributes::Value("target", target);
    OpenTag("form", form);
    WriteMarkup("\n");
}

void HTMLWriter::EndForm() {
    if (IsCSV()) return;
    CloseTag("form");
    WriteMarkup("\n");
}

Html HTMLWriter::MakeHiddenInput(std::string_view name, std::string_view value) const {
    return Html("<input type=hidden name=\"" + EscapeAttribute(name) + "\" value=\"" + EscapeAttribute(value) + "\">");
}

void HTMLWriter::WriteHiddenInput(std::string_view name, std::string_view value) {
    if (!IsCSV()) WriteRaw(MakeHiddenInput(name, value));
}

void HTMLWriter::WriteHiddenInput(std::string_view name, std::int32_t number) {
    WriteHiddenInput(name, std::to_string(number));
}

void HTMLWriter::WriteSubmitButton(std::string_view label) {
    if (IsCSV()) return;
    std::string button = "<input type=submit";
    if (!label.empty()) button += " value=\"" + EscapeAttribute(label) + "\"";
    WriteMarkup(button + ">");
}

void HTMLWriter::WriteButton(std::string_view label, const AttributeScript& onclick) {
    if (IsCSV()) return;
    WriteMarkup("<input type=\"button\" value=\"" + EscapeAttribute(label) + "\" onclick=\"" + onclick.Code() + "\">");
}

void HTMLWriter::StartAutoSubmitBody(std::string_view formName) {
    WriteMarkup("<BODY onload=\"document." + EncodeIdentifier(formName) + ".submit()\">");
}

void HTMLWriter::EndAutoSubmitBody() { WriteMarkup("</BODY>"); }

void HTMLWriter::WriteRadioButton(std::string_view name, std::string_view value, const Html& label, std::string_view id,
                                  bool checked, bool lineBreak) {
    WriteRadioButton(name, value, label, id, {}, checked, lineBreak);
}

void HTMLWriter::WriteRadioButton(std::string_view name, std::string_view value, const Html& label, std::string_view id,
                                  const AttributeScript& onClick, bool checked, bool lineBreak) {
    std::string radio = "<input type=\"radio\"";
    if (checked) radio += " checked";
    radio += " name=\"" + EscapeAttribute(name) + "\" value=\"" + EscapeAttribute(value) + "\" id=\"" +
             EscapeAttribute(id) + "\"";
    if (!onClick.IsEmpty()) radio += " " + HtmlAttributes::Event("onClick", onClick).Markup();
    radio += " /><label for=\"" + EscapeAttribute(id) + "\">" + label.Markup() + "</label>";
    WriteMarkup(radio);
    if (lineBreak) WriteLineBreak();
}

Html HTMLWriter::MakeCheckbox(const Html& label, std::string_view name, std::string_view value, std::string_view id,
                              bool checked, const AttributeScript& onClick) const {
    std::string box = "<input type=checkbox";
    if (checked) box += " checked";
    if (!id.empty()) box += " id=\"" + EscapeAttribute(id) + "\"";
    if (!onClick.IsEmpty()) box += " " + HtmlAttributes::Event("onClick", onClick).Markup();
    box += " name=\"" + EscapeAttribute(name) + "\" value=\"" + EscapeAttribute(value) + "\">";
    return Html(box + label.Markup() + "\n");
}

void HTMLWriter::WriteCheckbox(std::string_view label, std::string_view name, std::string_view value,
                               std::string_view id, bool checked) {
    WriteRaw(MakeCheckbox(Escaped(label), name, value, id, checked, {}));
}

void HTMLWriter::WriteCheckboxWithOnClick(const Html& label, std::string_view name, std::string_view value,
                                          std::string_view id, bool checked, const AttributeScript& onClick) {
    WriteRaw(MakeCheckbox(label, name, value, id, checked, onClick));
}

Html HTMLWriter::MakeTextInput(std::string_view name, int size, std::string_view value, std::string_view id) const {
    // In a CSV export the value is a field of its own line: quoted as one.
    if (IsCSV()) return Escaped(value);
    return Html("<input type=text name=\"" + EscapeAttribute(name) + "\" size=\"" + std::to_string(size) +
                "\" value=\"" + EscapeAttribute(value) + "\" id=\"" + EscapeAttribute(id) + "\">");
}

void HTMLWriter::WriteTextInput(std::string_view name, int size, std::string_view value, std::string_view id) {
    WriteRaw(MakeTextInput(name, size, value, id));
}

void HTMLWriter::WriteTextInput(std::string_view name, int size, std::int32_t number, std::string_view id) {
    WriteTextInput(name, size, std::string_view(std::to_string(number)), id);
}

void HTMLWriter::WriteTextInput(std::string_view name, int size, std::string_view value, std::string_view id,
                                const AttributeScript& onChange) {
    WriteMarkup("<input type=text name=\"" + EscapeAttribute(name) + "\" size=\"" + std::to_string(size) +
                "\" value=\"" + EscapeAttribute(value) + "\" onchange=\"" + onChange.Code() + "\" id=\"" +
                EscapeAttribute(id) + "\">");
}

void HTMLWriter::WriteTextInputWithKeyHandler(std::string_view name, const AttributeScript& handler, int size,
                                              std::string_view value, bool enabled) {
    std::string input = "<input type=text name=\"" + EscapeAttribute(name) + "\" size=\"" + std::to_string(size) +
                        "\" value=\"" + EscapeAttribute(value) + "\" onkeyup=\"" + handler.Code() + "\" onblur=\"" +
                        handler.Code() + "\" id=\"" + EscapeAttribute(name) + "\"";
    if (!enabled) input += " disabled=\"true\"";
    WriteMarkup(input + ">");
}

void HTMLWriter::WritePasswordInput(std::string_view name, int size, std::string_view value) {
    WriteMarkup("<input type=password name=\"" + EscapeAttribute(name) + "\" size=\"" + std::to_string(size) +
                "\" value=\"" + EscapeAttribute(value) + "\" id=\"" + EscapeAttribute(name) + "\">");
}

void HTMLWriter::WriteFileInput(std::string_view name, int size, std::string_view value) {
    if (IsCSV()) return;
    WriteMarkup("<input type=FILE name=\"" + EscapeAttribute(name) + "\" size=\"" + std::to_string(size) +
                "\" value=\"" + EscapeAttribute(value) + "\" >");
}

void HTMLWriter::WriteTextArea(std::string_view name, int rows, int cols, std::string_view text,
                               const HtmlAttributes& attributes, bool enabled) {
    if (IsCSV()) return;
    std::string open = "<textarea name=\"" + EscapeAttribute(name) + "\" rows=\"" + std::to_string(rows) +
                       "\" cols=\"" + std::to_string(cols) + "\"";
    if (!enabled) open += " disabled=\"true\"";
    WriteMarkup(open + SpaceAndAttributes(attributes) + ">");
    // The content of a text area is text: "</textarea>" inside it must not end it.
    WriteMarkup(EscapeTextForMode(outputMode_, text, false, true));
    WriteMarkup("</textarea>");
}

void HTMLWriter::StartSelect(std::string_view name, int size, bool multiple, std::string_view id,
                             const AttributeScript& onChange, std::string_view cssClass) {
    if (!IsNormal()) return;
    HtmlAttributes select = HtmlAttributes::Value("name", name);
    if (multiple) select += " MULTIPLE";
    select += " " + HtmlAttributes::Number("SIZE", size);
    if (!id.empty()) select += " " + HtmlAttributes::Value("ID", id);
    if (!onChange.IsEmpty()) select += " " + HtmlAttributes::Event("onchange", onChange);
    if (!cssClass.empty()) select += " " + HtmlAttributes::Value("class", cssClass);
    OpenTag("SELECT", select);
}

void HTMLWriter::EndSelect() {
    if (IsNormal()) CloseTag("SELECT");
}

void HTMLWriter::WriteOption(std::string_view text, std::string_view value, bool selected,
                             const HtmlAttributes& attributes) {
    if (!IsNormal()) return;
    std::string option = "<option value=\"" + EscapeAttribute(value) + "\"" + SpaceAndAttributes(attributes);
    if (selected) option += " selected ";
    WriteMarkup(option + ">" + EscapeTextForMode(outputMode_, text, true, true) + "</option>\n");
}

// ---- Images and links ----

Html HTMLWriter::MakeImage(std::string_view file, std::string_view folder, int height, int width, std::string_view alt,
                           const HtmlAttributes& attributes) const {
    if (IsCSV()) return Html();
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += file;
    std::string image = "<img src=\"" + EscapeAttribute(path) + "\"";
    if (height != -1) image += " height=\"" + std::to_string(height) + "\"";
    if (width != -1) image += " width=\"" + std::to_string(width) + "\"";
    if (!alt.empty()) image += " alt=\"" + EscapeAttribute(alt) + "\"";
    return Html(image + SpaceAndAttributes(attributes) + ">");
}

Html HTMLWriter::MakeLink(HTMLOutputMode mode, std::string_view url, std::string_view text,
                          const HtmlAttributes& attributes) {
    Html shown(EscapeTextForMode(mode, text, true, true));
    if (mode == kOutputCSV || mode == kOutputPrintable || !IsSafeLinkTarget(url)) return shown;
    return MakeLink(mode, url, shown, attributes);
}

Html HTMLWriter::MakeLink(HTMLOutputMode mode, std::string_view url, const Html& text,
                          const HtmlAttributes& attributes) {
    // Outside the page read in a browser the text stands alone, escaped for
    // that output (markup too shows as its text there).
    if (mode == kOutputCSV || mode == kOutputPrintable) return Html(EscapeTextForMode(mode, text.Markup(), true, true));
    if (!IsSafeLinkTarget(url)) return text;
    return Html("<a href=\"" + EscapeTextForMode(mode, url, true, false) + "\" " + attributes.Markup() + ">" +
                text.Markup() + "</a>");
}
