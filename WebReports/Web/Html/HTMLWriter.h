#pragma once
// HTMLWriter: one response of the web-reports server, written as an HTML page
// or, with the very same calls, as a CSV export, onto the request's
// ClientWriter. Each piece of markup is built whole and written at once; the
// writer keeps only what lets it repair table structure, keep the document
// skeleton in order and switch between HTML and CSV.
//
// Escaping: EscapeText for element texts (and link targets), EscapeAttribute
// for values inside double-quoted attributes, EscapeScriptInAttribute and
// EscapeScriptString for texts inside script strings. Every value that comes
// from a request, a user or a database goes through the one that fits the
// place it goes; the input writers below escape the names and values they
// put into attributes. The attributes an element gets are HtmlAttributes and
// the scripts of its event attributes AttributeScript (HtmlAttributes.h):
// no string is taken where either goes.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Web/Html/Html.h"
#include "WebReports/Web/Html/HtmlAttributes.h"

// The client connection failed while the page was written.
class HTMLWriterException : public NonDumpableExceptionPL {
public:
    HTMLWriterException() : NonDumpableExceptionPL("Could not write the string.") {}
};

// 0 normal framed page, 1 CSV export, 2 simple output, 3 printable version.
enum HTMLOutputMode : std::int32_t { kOutputNormal = 0, kOutputCSV = 1, kOutputSimple = 2, kOutputPrintable = 3 };

// The header line that names a file the browser shows (a PDF) and saves as
// `name` + "." + extension ("export" when the name is empty): its
// Content-disposition "inline", with a plain fallback file name and the name
// itself percent-encoded as UTF-8, as a CSV download's; nothing of a stored
// name can end the header or add one.
std::string InlineFileDisposition(std::string_view name, std::string_view extension);

// Style bits of the text operations.
inline constexpr int kStyleBold = 1;
inline constexpr int kStyleItalic = 2;
inline constexpr int kStyleUnderline = 4;

class HTMLWriter {
public:
    enum TableState : std::int32_t { kOutsideTable = 0, kInTable = 1, kInRow = 2, kInCell = 3 };
    enum DocumentPhase : std::int32_t {
        kNothing = 0,
        kHTTPHeadWritten = 1,
        kDoctypeWritten = 2,
        kInHTML = 3,
        kInHead = 4,
        kInBody = 5,
        kInPageHeader = 6,
        kInPageContent = 7,
    };

    explicit HTMLWriter(ClientWriter& output) : output_(&output) {}
    HTMLWriter(const HTMLWriter&) = delete;
    HTMLWriter& operator=(const HTMLWriter&) = delete;
    virtual ~HTMLWriter();

    HTMLOutputMode GetOutputMode() const { return outputMode_; }
    void SetOutputMode(HTMLOutputMode mode) { outputMode_ = mode; }
    bool IsCSV() const { return outputMode_ == kOutputCSV; }
    bool IsNormal() const { return outputMode_ == kOutputNormal; }
    bool IsSimple() const { return outputMode_ == kOutputSimple; }
    bool IsPrintable() const { return outputMode_ == kOutputPrintable; }
    bool GetOmitHTTPHead() const { return omitHTTPHead_; }
    void SetOmitHTTPHead(bool omit) { omitHTTPHead_ = omit; }
    DocumentPhase GetDocumentPhase() const { return phase_; }
    TableState GetTableState() const { return tableState_; }
    // The name a CSV answer is saved under, without ".csv": the report's or
    // the activity's ("export" while none is given). A CSV answer's head waits
    // for the first byte of its body (or FlushPendingHead), so that the
    // page's title, known only then, can still name the download.
    void SetDownloadName(std::string name) { downloadName_ = std::move(name); }
    const std::string& GetDownloadName() const { return downloadName_; }
    // Sends a CSV head that waits for its body.
    void FlushPendingHead();
    // How many HTTP heads were written (0 or 1).
    int GetHeadCount() const { return phase_ >= kHTTPHeadWritten ? 1 : 0; }
    ClientWriter& GetOutput() { return *output_; }

    // ---- Output ----
    // HTMLWriterException when the client refuses the bytes.
    // Markup as it is: literal markup of the code and escaped texts only
    // (Html.h); no std::string is taken, so a text that missed its escape
    // does not compile.
    void WriteRaw(const Html& markup) { WriteMarkup(markup.Markup()); }
    void WriteRawLine(const Html& markup);
    // Bytes that are no markup of the page: an HTTP head of its own, a
    // document answered as it is (an archived report's file, an XML answer,
    // a custom report's body, which their own pages sandbox or serve as
    // data).
    void WriteDocument(std::string_view bytes);
    // Script code between StartScript and EndScript: the page's own code,
    // every value in it escaped with EscapeScriptString.
    void WriteScriptCode(std::string_view code);
    // Style rules inside a style element: the page's own rules, every value
    // in them checked or escaped by the caller.
    void WriteStyleRules(std::string_view rules) { WriteMarkup(rules); }
    bool PollClient();

    // ---- Text ----
    // The markup in bold, italics and underlined as the style bits say (as
    // it is in CSV output).
    Html ApplyFontStyle(const Html& text, int style) const;
    // Markup (a maker's piece, a cell, literal markup or escaped texts).
    void WriteText(const Html& text, int style = 0);
    void WriteTextLine(const Html& text, int style = 0);
    void WriteEscapedText(std::string_view text, int style = 0);
    void WriteEscapedTextLine(std::string_view text, int style = 0);
    Html GetLineBreakText() const { return Html(IsCSV() ? "\n" : "<br />\n"); }
    void WriteLineBreak() { WriteRaw(GetLineBreakText()); }
    // count non-breaking spaces (blanks in CSV output).
    Html Spaces(int count) const;
    // "<div " + attributes + ">" and "</div>" as markup (nothing in CSV
    // output).
    Html GetStartDivText(const HtmlAttributes& attributes) const;
    Html GetEndDivText() const { return IsCSV() ? Html() : Html("</div>"); }

    // ---- Escaping ----
    // The one escaper of texts: a text as markup for an output mode, CSV
    // quoting or HTML entities (runs of blanks as "&nbsp;" when
    // preserveSpaces). Markup goes back to a string only through
    // Html::Markup, where a text must be written as markup (a mail's body,
    // the last error answer).
    static Html EscapedFor(HTMLOutputMode mode, std::string_view text, bool preserveSpaces = true);
    // The same for the writer's output mode.
    Html Escaped(std::string_view text, bool preserveSpaces = true) const {
        return EscapedFor(outputMode_, text, preserveSpaces);
    }
    std::string EscapeAttribute(std::string_view text) const;
    Html EscapedAttribute(std::string_view text) const { return Html(EscapeAttribute(text)); }
    // A text on a line of its own outside the fields (a heading): escaped in
    // the page, as it is in a CSV export.
    Html EscapedLine(std::string_view text) const { return IsCSV() ? Html(std::string(text)) : Escaped(text); }
    std::string EscapeScriptInAttribute(std::string_view text) const;
    Html EscapedScriptInAttribute(std::string_view text) const { return Html(EscapeScriptInAttribute(text)); }
    static std::string EscapeScriptString(std::string_view text);
    static std::string EncodeIdentifier(std::string_view text);

    // ---- Elements ----
    void OpenTag(std::string_view name, const HtmlAttributes& attributes);
    // EmptyStackPLException when nothing is open.
    void CloseTag(std::string_view name);
    void StartDiv(const HtmlAttributes& attributes);
    void EndDiv();
    void StartParagraph(const HtmlAttributes& attributes);
    void EndParagraph();
    void StartList(const HtmlAttributes& attributes);
    void EndList();
    void WriteListItem(const Html& text);
    void WriteHeading2(const Html& text);
    void WriteHeading3(const Html& text, const HtmlAttributes& attributes);
    void WriteHeading4(const Html& text);

    // ---- Tables (repairing missing structure; CSV lines and fields) ----
    void StartTable(const HtmlAttributes& attributes);
    void EndTable();
    void StartRow(const HtmlAttributes& attributes);
    void EndRow();
    void StartCell(const HtmlAttributes& attributes);
    void EndCell();
    void WriteCell(const Html& text, const HtmlAttributes& attributes);
    void WriteNumberCell(std::int32_t number, const HtmlAttributes& attributes);
    void StartHeaderCell(const HtmlAttributes& attributes);
    void EndHeaderCell();
    void WriteHeaderCell(const Html& text, const HtmlAttributes& attributes);

    // ---- Document skeleton (each written once, in order; nothing in CSV) ----
    void WriteDoctype();
    void StartHTML();
    void EndHTML();
    void StartHead();
    void EndHead();
    void WriteTitle(std::string_view text);
    void WriteStylesheetLink(std::string_view url);
    // The head's base element (while the head is open); the address escaped.
    void WriteBase(std::string_view url);
    void StartBody(const AttributeScript& onload, const HtmlAttributes& attributes);
    void EndBody();
    void BeginPageHeader();
    void EndPageHeader();

    // ---- Scripts ----
    void StartScript(const HtmlAttributes& attributes);
    void EndScript();
    void WriteScriptInclude(std::string_view url);

    // ---- HTTP heads ----
    // Once per response: "HTTP/1.0 " and the status (200 OK unless set), the
    // extra header lines (each ended by CR LF), the security headers, then
    // the content type (the CSV attachment in CSV mode).
    virtual void WriteHTTPHead(std::string_view contentType, std::string_view extraHeaders);
    void WriteRedirect(std::string_view url);
    // The status of the head still to be written, e.g. "503 Service Unavailable".
    void SetHTTPStatus(std::string_view status) { httpStatus_ = status; }
    // The page is shown inside a frame of a page of this server (the framed
    // half of a double-buffered page); every other page refuses every frame.
    void AllowFramingBySameOrigin() { framedBySameOrigin_ = true; }
    // The answer is a document that someone other than the viewer wrote,
    // answered as it is (an archived report to the PDF maker; a browser gets
    // such content in a sandboxed frame of a page, SandboxedFrame.h): its
    // policy puts it in a sandbox of its own origin, where its scripts run but
    // reach neither the viewer's session nor forms.
    void SandboxDocument() { sandbox_ = DocumentSandbox::kScripted; }
    // The answer is a file someone other than the viewer wrote, given as it
    // is (a site's picture, style sheet or download): its policy runs no
    // script of it at all, loads nothing from another host and puts it in
    // a sandbox of its own origin.
    void SandboxDocumentWithoutScripts() { sandbox_ = DocumentSandbox::kInert; }
    // The security headers of every answer: no framing (but by this server
    // when allowed), scripts and styles of this server and inline ones only,
    // no plug-ins, forms posted only here, and no guessing of content types.
    std::string SecurityHeaders() const;

    // ---- Forms and inputs (names and values are escaped as attributes) ----
    void StartForm(std::string_view action, std::string_view method, std::string_view name, std::string_view target,
                   const HtmlAttributes& attributes);
    void EndForm();
    Html MakeHiddenInput(std::string_view name, std::string_view value) const;
    void WriteHiddenInput(std::string_view name, std::string_view value);
    void WriteHiddenInput(std::string_view name, std::int32_t number);
    void WriteSubmitButton(std::string_view label);
    void WriteButton(std::string_view label, const AttributeScript& onclick);
    void StartAutoSubmitBody(std::string_view formName);
    void EndAutoSubmitBody();
    void WriteRadioButton(std::string_view name, std::string_view value, const Html& label, std::string_view id,
                          bool checked, bool lineBreak);
    void WriteRadioButton(std::string_view name, std::string_view value, const Html& label, std::string_view id,
                          const AttributeScript& onClick, bool checked, bool lineBreak);
    // The label is markup (an escaped text, or nothing).
    Html MakeCheckbox(const Html& label, std::string_view name, std::string_view value, std::string_view id,
                      bool checked, const AttributeScript& onClick) const;
    void WriteCheckbox(std::string_view label, std::string_view name, std::string_view value, std::string_view id,
                       bool checked);
    void WriteCheckboxWithOnClick(const Html& label, std::string_view name, std::string_view value, std::string_view id,
                                  bool checked, const AttributeScript& onClick);
    // The input's markup; in CSV output the value alone.
    Html MakeTextInput(std::string_view name, int size, std::string_view value, std::string_view id) const;
    void WriteTextInput(std::string_view name, int size, std::string_view value, std::string_view id);
    void WriteTextInput(std::string_view name, int size, std::int32_t number, std::string_view id);
    // With a change script (the same markup in every mode).
    void WriteTextInput(std::string_view name, int size, std::string_view value, std::string_view id,
                        const AttributeScript& onChange);
    // The handler runs on every key and when the field loses the focus; the
    // name is also the id.
    void WriteTextInputWithKeyHandler(std::string_view name, const AttributeScript& handler, int size,
                                      std::string_view value, bool enabled);
    void WritePasswordInput(std::string_view name, int size, std::string_view value);
    void WriteFileInput(std::string_view name, int size, std::string_view value = {});
    void WriteTextArea(std::string_view name, int rows, int cols, std::string_view text,
                       const HtmlAttributes& attributes, bool enabled);
    // Selects and options write only in the normal framed output.
    void StartSelect(std::string_view name, int size, bool multiple, std::string_view id,
                     const AttributeScript& onChange, std::string_view cssClass);
    void StartSelect(std::string_view name, int size, bool multiple, std::string_view id, std::string_view cssClass) {
        StartSelect(name, size, multiple, id, {}, cssClass);
    }
    void EndSelect();
    void WriteOption(std::string_view text, std::string_view value, bool selected, const HtmlAttributes& attributes);
    void WriteOption(std::string_view text, std::string_view value, bool selected) {
        WriteOption(text, value, selected, {});
    }
    void WriteOption(std::string_view text) { WriteOption(text, text, false, {}); }

    // ---- Images and links ----
    Html MakeImage(std::string_view file, std::string_view folder, int height, int width, std::string_view alt,
                   const HtmlAttributes& attributes) const;
    // In CSV and printable output only the escaped text. A target that could
    // run script (a "javascript:" or other non-web scheme) gives no link
    // either: only http, https, mailto and addresses within the server link.
    // The text is escaped; a text that is markup already is given as Html
    // (in CSV and printable output it too is escaped and stands alone).
    static Html MakeLink(HTMLOutputMode mode, std::string_view url, std::string_view text,
                         const HtmlAttributes& attributes);
    static Html MakeLink(HTMLOutputMode mode, std::string_view url, const Html& text, const HtmlAttributes& attributes);
    Html MakeLink(std::string_view url, std::string_view text, const HtmlAttributes& attributes = {}) const {
        return MakeLink(outputMode_, url, text, attributes);
    }
    Html MakeLink(std::string_view url, const Html& text, const HtmlAttributes& attributes = {}) const {
        return MakeLink(outputMode_, url, text, attributes);
    }
    // "<a " + attributes + ">" around the markup: an anchor whose target (a
    // "javascript:" link, HtmlAttributes::ScriptLink, or an address of the
    // page's own) or handlers the attributes give.
    static Html MakeAnchor(const HtmlAttributes& attributes, const Html& content) {
        return Html("<a " + attributes.Markup() + ">" + content.markup_ + "</a>");
    }

protected:
    // The writer's own pieces, each made of literal markup and escaped values.
    void WriteMarkup(std::string_view markup);
    // The same pieces as Html, for the makers of the writers built on this one.
    static Html WriterMarkup(std::string markup) { return Html(std::move(markup)); }

private:
    ClientWriter* output_;
    std::vector<std::string> tagStack_;
    TableState tableState_ = kOutsideTable;
    std::vector<TableState> tableStateStack_;
    bool firstCellInRow_ = true;
    DocumentPhase phase_ = kNothing;
    HTMLOutputMode outputMode_ = kOutputNormal;
    bool omitHTTPHead_ = false;
    std::string httpStatus_ = "200 OK";
    bool framedBySameOrigin_ = false;
    enum class DocumentSandbox { kNone, kScripted, kInert };
    DocumentSandbox sandbox_ = DocumentSandbox::kNone;
    std::string downloadName_;
    std::string pendingHead_;  // a CSV head without its download lines, until the body
};

// The attributes of one element: " id=...", " class=...", " style=...", each
// only when set (values escaped as attributes).
struct HTMLAttributes {
    std::string id;
    std::string cssClass;
    std::string style;

    HtmlAttributes ToString() const;
};

// A radio button described by its fields; the label is markup, onClick script.
struct HTMLRadioButton : HTMLAttributes {
    std::string name;
    std::string value;
    bool checked = false;
    Html label;
    AttributeScript onClick;

    Html ToHTML() const;
};
