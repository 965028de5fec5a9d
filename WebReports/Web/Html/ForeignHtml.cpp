#include "WebReports/Web/Html/ForeignHtml.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/XML/LibXml2Support.h"

namespace {

// Elements kept, with the allowed attributes.
constexpr std::array<std::string_view, 86> kForeignKeptElements = {
    "a",      "abbr",       "acronym", "address", "article", "aside", "b",     "base",   "bdi",      "bdo",
    "big",    "blockquote", "br",      "caption", "center",  "cite",  "code",  "col",    "colgroup", "dd",
    "del",    "details",    "dfn",     "dir",     "div",     "dl",    "dt",    "em",     "fieldset", "figcaption",
    "figure", "font",       "footer",  "h1",      "h2",      "h3",    "h4",    "h5",     "h6",       "header",
    "hgroup", "hr",         "i",       "img",     "ins",     "kbd",   "label", "legend", "li",       "link",
    "main",   "mark",       "menu",    "nav",     "nobr",    "ol",    "p",     "pre",    "q",        "rp",
    "rt",     "ruby",       "s",       "samp",    "section", "small", "span",  "strike", "strong",   "style",
    "sub",    "summary",    "sup",     "table",   "tbody",   "td",    "tfoot", "th",     "thead",    "time",
    "tr",     "tt",         "u",       "ul",      "var",     "wbr"};
constexpr std::size_t kKeptCount = kForeignKeptElements.size();

// Elements dropped with everything inside them: what runs, loads, embeds,
// takes input or is read by rules other than HTML's. Any other element not
// kept is left out while its content stays (a form's text, a noscript's
// fallback, the html, head and body of a whole document).
constexpr std::array<std::string_view, 20> kForeignDroppedElements = {
    "applet",   "audio",  "datalist", "fencedframe", "frame",  "frameset", "iframe",   "map",      "math",  "noembed",
    "noframes", "object", "portal",   "script",      "select", "svg",      "template", "textarea", "title", "video"};

// Attributes of any kept element: how it looks and what it is called, never
// an address, an event or a fetch.
constexpr std::array<std::string_view, 44> kForeignKeptAttributes = {
    "abbr",   "align",   "alt",      "bgcolor", "border",  "cellpadding", "cellspacing", "char", "charoff",
    "class",  "clear",   "color",    "cols",    "colspan", "compact",     "datetime",    "dir",  "face",
    "frame",  "headers", "height",   "hidden",  "hspace",  "id",          "lang",        "name", "noshade",
    "nowrap", "open",    "reversed", "rowspan", "rules",   "scope",       "size",        "span", "start",
    "style",  "summary", "title",    "type",    "valign",  "value",       "vspace",      "width"};

// HTML's elements without content. The parser does not know some of them
// (embed, source, wbr) and nests what follows inside: that is their
// siblings' markup, written after them.
constexpr std::array<std::string_view, 14> kForeignVoidElements = {
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"};

template <std::size_t N>
bool ForeignListHolds(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

int KeptIndexOf(std::string_view name) {
    const auto found = std::find(kForeignKeptElements.begin(), kForeignKeptElements.end(), name);
    return found == kForeignKeptElements.end() ? -1 : static_cast<int>(found - kForeignKeptElements.begin());
}

std::string_view NameOf(const xmlChar* name) {
    return name == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(name));
}

std::string LowerForeignText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

bool StartsWithLower(std::string_view lower, std::string_view prefix) {
    return lower.substr(0, prefix.size()) == prefix;
}

// The address as a browser reads it: tabs and line breaks anywhere dropped,
// blanks and control characters at either end too.
std::string CleanedAddress(std::string_view value) {
    std::string address;
    address.reserve(value.size());
    for (char c : value)
        if (c != '\t' && c != '\n' && c != '\r') address += c;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!address.empty() && blank(address.back())) address.pop_back();
    std::size_t first = 0;
    while (first < address.size() && blank(address[first])) ++first;
    return address.substr(first);
}

// A place in the frame's own document: "#name", written as the frame's own
// address so that no base address of the frame makes it another document.
constexpr std::string_view kOwnDocument = "about:srcdoc";

bool IsPlaceInDocument(std::string_view address) {
    return (!address.empty() && address[0] == '#') ||
           (StartsWithLower(LowerForeignText(address.substr(0, kOwnDocument.size() + 1)), "about:srcdoc#"));
}

// The origin of ownOrigins that the (lower-case) address starts with, as
// its length; 0 when none. The whole origin must match, then the path, a
// query or a fragment.
std::size_t OwnOriginLength(std::string_view lower, const std::vector<std::string>& ownOrigins) {
    for (const std::string& origin : ownOrigins) {
        std::string own = LowerForeignText(origin);
        while (!own.empty() && own.back() == '/') own.pop_back();
        if (own.empty() || lower.compare(0, own.size(), own) != 0) continue;
        if (lower.size() == own.size() || std::string_view("/\\?#").find(lower[own.size()]) != std::string::npos)
            return own.size();
    }
    return 0;
}

// Whether the address leads to this server: relative without a host, or
// absolute under one of its origins; a picture's also a data: address, a
// link's a place in the frame's own document.
bool IsOwnAddress(std::string_view value, const std::vector<std::string>& ownOrigins, bool dataAllowed,
                  bool placeAllowed) {
    const std::string address = CleanedAddress(value);
    const auto slash = [](char c) { return c == '/' || c == '\\'; };
    // "//host/..." (a browser reads "\" as "/") names a host.
    if (address.size() >= 2 && slash(address[0]) && slash(address[1])) return false;
    const std::size_t colon = address.find(':');
    const std::size_t delimiter = address.find_first_of("/\\?#");
    if (colon == std::string::npos || (delimiter != std::string::npos && delimiter < colon)) return true;
    const std::string lower = LowerForeignText(address);
    if (dataAllowed && StartsWithLower(lower, "data:")) return true;
    if (placeAllowed && IsPlaceInDocument(lower)) return true;
    return OwnOriginLength(lower, ownOrigins) != 0;
}

bool IsScriptAddress(std::string_view value) {
    const std::string lower = LowerForeignText(CleanedAddress(value));
    return StartsWithLower(lower, "javascript:") || StartsWithLower(lower, "vbscript:");
}

// A relative address of a file beside the document: no scheme, host, root,
// query or place.
bool IsRelativeFile(std::string_view value) {
    const std::string address = CleanedAddress(value);
    if (address.empty() || std::string_view("/\\?#").find(address[0]) != std::string::npos) return false;
    const std::size_t colon = address.find(':');
    const std::size_t delimiter = address.find_first_of("/\\?#");
    return colon == std::string::npos || (delimiter != std::string::npos && delimiter < colon);
}

// The path with its dot segments taken out as a browser takes them out
// ("." and ".." also escaped as "%2e").
std::string WithoutDotSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    bool endsInFolder = path.empty() || path.back() == '/';
    for (std::size_t at = 1; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view segment = path.substr(at, end - at);
        const std::string lower = LowerForeignText(segment);
        const bool last = end == path.size();
        if (lower == "." || lower == "%2e") {
            endsInFolder = endsInFolder || last;
        } else if (lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e") {
            if (!segments.empty()) segments.pop_back();
            endsInFolder = endsInFolder || last;
        } else {
            segments.push_back(segment);
        }
        at = end + 1;
    }
    std::string normalised;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        normalised += '/';
        normalised += segments[i];
    }
    if (normalised.empty() || (endsInFolder && normalised.back() != '/')) normalised += '/';
    return normalised;
}

// The path of the frame document's base address; "/webreports" (the pages')
// without one.
std::string BasePath(const ForeignHtmlPlace& place) {
    std::string base = CleanedAddress(place.baseAddress);
    std::replace(base.begin(), base.end(), '\\', '/');
    if (base.empty()) return "/webreports";
    if (const std::size_t scheme = base.find("://"); scheme != std::string::npos) {
        const std::size_t path = base.find('/', scheme + 3);
        base = path == std::string::npos ? "/" : base.substr(path);
    }
    base = base.substr(0, base.find_first_of("?#"));
    return base.empty() || base[0] != '/' ? "/" : base;
}

// Whether a link of this server (its address cleaned, not a place in the
// document) leads to a page that only the whole window may show: the pages
// ("/" and "/webreports") and a site's files (whose answers are pages, or
// files that run no script), as the server's own dispatch reads the path.
// Any other path is a file of the server's root, which the frame may hold.
bool LeadsToPageOfThisServer(std::string_view cleaned, const ForeignHtmlPlace& place) {
    std::string address(cleaned);
    std::replace(address.begin(), address.end(), '\\', '/');
    const std::size_t own = OwnOriginLength(LowerForeignText(address), place.ownOrigins);
    const std::string rest = address.substr(own);
    if (own == 0 && rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') return false;
    std::string path = rest.substr(0, rest.find_first_of("?#"));
    if (path.empty()) {
        path = own != 0 ? "/" : BasePath(place);
    } else if (path[0] != '/') {
        const std::string base = BasePath(place);
        path = base.substr(0, base.rfind('/') + 1) + path;
    }
    const std::string decoded = URLDecodeToString(ConstData(WithoutDotSegments(path)));
    if (decoded == "/" || EqualsIgnoringCase(ConstData(decoded), ConstData("/webreports"))) return true;
    const std::string prefix = "/" + std::string(kPatchelFilesSegment) + "/";
    return decoded.size() > prefix.size() &&
           EqualsIgnoringCase(ConstData(std::string_view(decoded).substr(0, prefix.size())), ConstData(prefix));
}

// The attribute that holds an address on this element, if any, and whether
// a data: address is allowed there.
struct AddressAttribute {
    std::string_view name;
    bool dataAllowed = false;
    bool placeAllowed = false;  // a place in the frame's own document
};

AddressAttribute AddressAttributeOf(std::string_view element) {
    if (element == "a") return {"href", false, true};
    if (element == "link" || element == "base") return {"href", false, false};
    if (element == "img") return {"src", true, false};
    if (element == "table" || element == "td" || element == "th" || element == "tr") return {"background", true, false};
    return {};
}

bool IsOwnAddress(std::string_view value, const std::vector<std::string>& ownOrigins, const AddressAttribute& address) {
    return IsOwnAddress(value, ownOrigins, address.dataAllowed, address.placeAllowed);
}

// An element's attributes as the parser gives them: pairs of name and
// value (null for an attribute without one), up to a null name.
class ParsedAttributes {
public:
    explicit ParsedAttributes(const xmlChar** pairs) : pairs_(pairs) {}

    template <typename Visit>
    void ForEach(Visit visit) const {
        for (std::size_t i = 0; pairs_ != nullptr && pairs_[i] != nullptr; i += 2)
            visit(LowerForeignText(NameOf(pairs_[i])), std::string(NameOf(pairs_[i + 1])));
    }

    // The value of the attribute of that (lower-case) name; whether it has one.
    bool Find(std::string_view name, std::string& value) const {
        for (std::size_t i = 0; pairs_ != nullptr && pairs_[i] != nullptr; i += 2) {
            if (LowerForeignText(NameOf(pairs_[i])) != name) continue;
            value = std::string(NameOf(pairs_[i + 1]));
            return true;
        }
        return false;
    }

private:
    const xmlChar** pairs_;
};

// ---- Reading with libxml2's HTML parser, one event at a time ----

// Receives the parser's element starts, ends (always of the element it
// opened last) and texts, in UTF-8. Stop ends the reading.
class HtmlEvents {
public:
    virtual ~HtmlEvents() = default;
    virtual void Start(std::string_view name, const ParsedAttributes& attributes) = 0;
    virtual void End() = 0;
    virtual void Text(std::string_view utf8) = 0;

    void Read(std::string_view markup);
    void Stop();

private:
    static HtmlEvents& Of(void* userData) { return *static_cast<HtmlEvents*>(userData); }
    // A failure inside a callback stops the parser and is raised once it
    // returned, never through libxml2's own frames.
    template <typename Call>
    static void Guarded(void* userData, Call call) {
        HtmlEvents& events = Of(userData);
        try {
            call(events);
        } catch (...) {
            if (!events.failure_) events.failure_ = std::current_exception();
            events.Stop();
        }
    }

    xmlParserCtxtPtr context_ = nullptr;
    std::exception_ptr failure_;
};

struct HtmlContextDeleter {
    void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

void HtmlEvents::Stop() {
    if (context_ != nullptr) xmlStopParser(context_);
}

// Byte for byte as ISO-8859-1, whatever a meta element of the content says;
// no network, no messages on standard error, no tree.
void HtmlEvents::Read(std::string_view markup) {
    if (markup.empty() || markup.size() > static_cast<std::size_t>(INT_MAX)) return;
    EnsureLibXml2Initialised();
    const std::unique_ptr<htmlParserCtxt, HtmlContextDeleter> context(
        htmlCreateMemoryParserCtxt(markup.data(), static_cast<int>(markup.size())));
    if (!context || context->sax == nullptr) throw std::bad_alloc();
    xmlSAXHandler handler{};
    handler.startElement = [](void* userData, const xmlChar* name, const xmlChar** attributes) {
        Guarded(userData, [&](HtmlEvents& events) { events.Start(NameOf(name), ParsedAttributes(attributes)); });
    };
    handler.endElement = [](void* userData, const xmlChar*) {
        Guarded(userData, [](HtmlEvents& events) { events.End(); });
    };
    // The text of a style element comes as a block of its own.
    const auto text = [](void* userData, const xmlChar* characters, int length) {
        Guarded(userData, [&](HtmlEvents& events) {
            events.Text(std::string_view(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length)));
        });
    };
    handler.characters = text;
    handler.cdataBlock = text;
    *context->sax = handler;
    context->userData = this;
    context_ = context.get();
    htmlCtxtUseOptions(context.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                          HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC);
    if (xmlCharEncodingHandlerPtr latin1 = xmlFindCharEncodingHandler("ISO-8859-1"); latin1 != nullptr)
        xmlSwitchToEncoding(context.get(), latin1);
    htmlParseDocument(context.get());
    context_ = nullptr;
    if (failure_) std::rethrow_exception(failure_);
}

// ---- Where the parser closes an element ----

// Whether the parser closes the element open (a kept one) when the element
// next starts inside it, as its rules of omitted end tags say (a row closes
// the cell it starts in): asked of the parser itself once per pair and kept.
class ParserClosings : private HtmlEvents {
public:
    static bool Closes(int open, int next) {
        static std::array<std::atomic<std::uint8_t>, kKeptCount * kKeptCount> known{};
        std::atomic<std::uint8_t>& entry = known[static_cast<std::size_t>(open) * kKeptCount + next];
        std::uint8_t answer = entry.load(std::memory_order_relaxed);
        if (answer == 0) {
            ParserClosings probe(kForeignKeptElements[static_cast<std::size_t>(open)],
                                 kForeignKeptElements[static_cast<std::size_t>(next)]);
            answer = probe.closed_ ? 1 : 2;
            entry.store(answer, std::memory_order_relaxed);
        }
        return answer == 1;
    }

private:
    ParserClosings(std::string_view open, std::string_view next) : open_(open), next_(next) {
        Read("<body><" + open_ + "><" + next_ + ">");
    }

    // html, body, the open element, then the next: is the open one still
    // open when the next starts?
    void Start(std::string_view name, const ParsedAttributes&) override {
        names_.emplace_back(name);
        if (++starts_ < 4) return;
        closed_ = !(names_.size() == 4 && names_[2] == open_);
        Stop();
    }
    void End() override {
        if (!names_.empty()) names_.pop_back();
    }
    void Text(std::string_view) override {}

    std::string open_;
    std::string next_;
    std::vector<std::string> names_;
    int starts_ = 0;
    bool closed_ = false;
};

// ---- What a reading inside a body does not see ----

// A whole document read inside a body: the parser drops the content's own
// html and body start tags with their attributes (a browser gives them to
// the document's elements, and runs their events), so those tags are read
// here as a browser's tokenizer reads a start tag: whether one has an
// event attribute.
bool DocumentElementHasEvents(std::string_view html) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        const std::string name = LowerForeignText(html.substr(at + 1, 4));
        std::size_t p = at + 5;
        if ((name != "body" && name != "html") || p >= html.size() || (!blank(html[p]) && html[p] != '/')) continue;
        while (p < html.size() && html[p] != '>') {
            if (blank(html[p]) || html[p] == '/') {
                ++p;
                continue;
            }
            const std::size_t begin = p;
            while (p < html.size() && !blank(html[p]) && html[p] != '/' && html[p] != '>' &&
                   (p == begin || html[p] != '='))
                ++p;
            if (StartsWithLower(LowerForeignText(html.substr(begin, 2)), "on")) return true;
            while (p < html.size() && blank(html[p])) ++p;
            if (p >= html.size() || html[p] != '=') continue;
            ++p;
            while (p < html.size() && blank(html[p])) ++p;
            if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
                const std::size_t close = html.find(html[p], p + 1);
                p = close == std::string_view::npos ? html.size() : close + 1;
            } else {
                while (p < html.size() && !blank(html[p]) && html[p] != '>') ++p;
            }
        }
    }
    return false;
}

// The relative addresses of files that a content names, in every element
// (dropped ones too: what a site's page names is the site's file whether it
// is shown or not).
class RelativeAddressCollector : private HtmlEvents {
public:
    static std::vector<std::string> Of(std::string_view html) {
        RelativeAddressCollector collector;
        collector.Read(html);
        return std::move(collector.addresses_);
    }

private:
    void Start(std::string_view name, const ParsedAttributes& attributes) override {
        style_ = LowerForeignText(name) == "style";
        attributes.ForEach([&](const std::string& attribute, const std::string& value) {
            if (attribute == "href" || attribute == "src" || attribute == "background")
                Add(value);
            else if (attribute == "style")
                InlineStyleFiles(value, Recorder());
        });
    }
    void End() override {
        if (style_) InlineStyleFiles(rules_, Recorder());
        rules_.clear();
        style_ = false;
    }
    void Text(std::string_view utf8) override {
        if (style_) rules_ += utf8;
    }

    void Add(std::string_view value) {
        const std::string address = CleanedAddress(value);
        if (IsRelativeFile(address)) addresses_.push_back(address.substr(0, address.find_first_of("?#")));
    }
    ForeignFileReader Recorder() {
        return [this](std::string_view address) {
            Add(address);
            return std::string();
        };
    }

    std::vector<std::string> addresses_;
    std::string rules_;
    bool style_ = false;
};

// ---- The writer ----

class ForeignMarkupWriter : private HtmlEvents {
public:
    explicit ForeignMarkupWriter(const ForeignHtmlPlace& place) : place_(place) {}

    SanitizedForeignHtml Write(std::string_view html) {
        // Read inside a body, as the frame's document holds it: text comes
        // without the paragraph the parser implies at a document's start,
        // and a whole document's head elements stay where they stand.
        Read("<body>" + std::string(html));
        if (!scriptsLeftOut_ && DocumentElementHasEvents(html)) scriptsLeftOut_ = true;
        if (style_) WriteStyleRules();
        while (!written_.empty()) CloseWritten();
        return {std::move(output_), scriptsLeftOut_};
    }

private:
    // What became of an element the parser opened.
    enum class Fate { kDropped, kLeftOut, kWritten, kWrittenVoid };
    struct ParsedElement {
        Fate fate;
        std::size_t writtenIndex;  // its place among the written open elements (kWritten)
    };
    // An element written and not yet closed.
    struct WrittenElement {
        int kept;
        std::string elsewhere;  // a link's address of another host, shown at its end
        std::string text;       // a link's text so far, up to the address's length and one more
    };

    void Start(std::string_view parsedName, const ParsedAttributes& attributes) override {
        if (parsed_.size() >= static_cast<std::size_t>(kDeepestForeignNesting)) {
            Stop();
            return;
        }
        const std::string name = LowerForeignText(parsedName);
        attributes.ForEach([&](const std::string& attribute, const std::string&) {
            if (StartsWithLower(attribute, "on")) scriptsLeftOut_ = true;
        });
        if (dropping_ > 0 || ForeignListHolds(kForeignDroppedElements, name)) {
            if (name == "script") scriptsLeftOut_ = true;
            ++dropping_;
            parsed_.push_back({Fate::kDropped, 0});
            return;
        }
        const int kept = KeptIndexOf(name);
        const AddressAttribute address = AddressAttributeOf(name);
        std::string styleSheet;
        if (kept < 0 || (name == "link" && !StyleSheetAddress(attributes, styleSheet)) ||
            (name == "base" && !HasOwnAddress(attributes, address))) {
            parsed_.push_back({Fate::kLeftOut, 0});
            return;
        }
        const bool isVoid = ForeignListHolds(kForeignVoidElements, name);
        WriteStartTag(kept, name, address, attributes, styleSheet);
        if (isVoid) {
            parsed_.push_back({Fate::kWrittenVoid, 0});
            return;
        }
        parsed_.push_back({Fate::kWritten, written_.size() - 1});
        if (name == "style") style_ = true;
    }

    void End() override {
        if (parsed_.empty()) return;
        const ParsedElement element = parsed_.back();
        parsed_.pop_back();
        if (element.fate == Fate::kDropped) --dropping_;
        if (element.fate != Fate::kWritten) return;
        // Closed already where its content went on outside it.
        if (written_.size() != element.writtenIndex + 1) return;
        if (style_) WriteStyleRules();
        CloseWritten();
    }

    void Text(std::string_view utf8) override {
        if (dropping_ > 0) return;
        if (style_) {
            rules_ += utf8;
            return;
        }
        // The open links elsewhere whose text may still be their address.
        for (std::size_t i = 0; i < links_.size();) {
            WrittenElement& link = written_[links_[i]];
            link.text += utf8.substr(0, link.elsewhere.size() + 1 - link.text.size());
            if (link.text.size() > link.elsewhere.size())
                links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        AppendEscaped(utf8, false);
    }

    // The start tag, after the end tags of the open elements the parser
    // would close here, so that the output read again is the same.
    void WriteStartTag(int kept, const std::string& name, const AddressAttribute& address,
                       const ParsedAttributes& attributes, const std::string& styleSheet) {
        while (!written_.empty() && ParserClosings::Closes(written_.back().kept, kept)) CloseWritten();
        output_ += '<';
        output_ += name;
        std::string elsewhere;
        std::string linkTarget;
        attributes.ForEach([&](const std::string& attribute, const std::string& value) {
            if (!address.name.empty() && attribute == address.name) {
                if (IsScriptAddress(value)) scriptsLeftOut_ = true;
                if (name == "link") {
                    WriteAttribute(attribute, styleSheet);
                } else if (IsOwnAddress(value, place_.ownOrigins, address)) {
                    WriteOwnAddress(name, address, value, linkTarget);
                } else if (name == "a") {
                    elsewhere = value;
                }
                return;
            }
            // What was judged: a style sheet, whatever blanks its "rel" had.
            if (name == "link" && attribute == "rel") {
                WriteAttribute(attribute, "stylesheet");
                return;
            }
            if (name == "link" && attribute == "media") {
                WriteAttribute(attribute, value);
                return;
            }
            if (attribute == "style" && place_.files) {
                WriteAttribute(attribute, InlineStyleFiles(value, place_.files));
                return;
            }
            if (ForeignListHolds(kForeignKeptAttributes, attribute) && !(name == "a" && attribute == "title"))
                WriteAttribute(attribute, value);
        });
        // A link elsewhere shows where it led, and leads nowhere.
        if (name == "a") {
            std::string title = elsewhere;
            if (title.empty()) attributes.Find("title", title);
            if (!title.empty()) WriteAttribute("title", title);
            if (!linkTarget.empty()) WriteAttribute("target", linkTarget);
        }
        output_ += '>';
        if (ForeignListHolds(kForeignVoidElements, name)) return;
        // Shown after its text when it is another host's: a script or a
        // data: address is nowhere a reader could go. As text it holds no
        // control character (which an attribute keeps and a text drops).
        std::string shown = CleanedAddress(elsewhere);
        shown.erase(
            std::remove_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
            shown.end());
        const bool showable =
            !IsScriptAddress(shown) && !StartsWithLower(LowerForeignText(shown.substr(0, 5)), "data:");
        written_.push_back({kept, showable ? shown : std::string(), {}});
        if (!written_.back().elsewhere.empty()) links_.push_back(written_.size() - 1);
    }

    // An address of this server: a relative picture or style sheet read
    // from the files beside the content where it has them, a place in the
    // document as the frame's own address, a link to a page opening in the
    // whole window.
    void WriteOwnAddress(const std::string& name, const AddressAttribute& address, const std::string& value,
                         std::string& linkTarget) {
        const std::string_view attribute = address.name;
        if (name == "a") {
            const std::string cleaned = CleanedAddress(value);
            if (IsPlaceInDocument(cleaned)) {
                WriteAttribute(attribute, std::string(kOwnDocument) + cleaned.substr(cleaned.find('#')));
                return;
            }
            if (LeadsToPageOfThisServer(cleaned, place_)) linkTarget = "_top";
        } else if (address.dataAllowed && place_.files && IsRelativeFile(value)) {
            // Only a picture's address may become a data: address: a base
            // stays the address it names.
            const std::string read = place_.files(CleanedAddress(value));
            if (!read.empty()) WriteAttribute(attribute, read);
            return;
        }
        WriteAttribute(attribute, value);
    }

    // A link element of a style sheet of this server, and nothing more:
    // "rel" holds exactly "stylesheet", since each further word
    // (preconnect, prefetch) is a hint of its own. Its address as written,
    // or read from the files beside the content; false without one.
    bool StyleSheetAddress(const ParsedAttributes& attributes, std::string& written) const {
        std::string rel;
        std::string href;
        if (!attributes.Find("rel", rel) || LowerForeignText(CleanedAddress(rel)) != "stylesheet") return false;
        if (!attributes.Find("href", href) || !IsOwnAddress(href, place_.ownOrigins, false, false)) return false;
        written = place_.files && IsRelativeFile(href) ? place_.files(CleanedAddress(href)) : href;
        return !written.empty();
    }

    bool HasOwnAddress(const ParsedAttributes& attributes, const AddressAttribute& address) const {
        std::string value;
        return attributes.Find(address.name, value) && IsOwnAddress(value, place_.ownOrigins, address);
    }

    void CloseWritten() {
        WrittenElement& element = written_.back();
        if (!element.elsewhere.empty() && CleanedAddress(element.text) != element.elsewhere) {
            AppendEscaped(" (", false);
            AppendEscaped(element.elsewhere, false);
            AppendEscaped(")", false);
        }
        output_ += "</";
        output_ += kForeignKeptElements[static_cast<std::size_t>(element.kept)];
        output_ += '>';
        if (!links_.empty() && links_.back() == written_.size() - 1) links_.pop_back();
        written_.pop_back();
    }

    void WriteAttribute(std::string_view name, std::string_view value) {
        output_ += ' ';
        output_ += name;
        output_ += "=\"";
        AppendEscaped(value, true);
        output_ += '"';
    }

    // A style element's rules as they are, but that "<" (which could end
    // the element in the browser) is written as its CSS escape.
    void WriteStyleRules() {
        if (place_.files) rules_ = InlineStyleFiles(rules_, place_.files);
        for (std::size_t at = 0; at < rules_.size();) {
            const std::uint32_t c = NextCodePoint(rules_, at);
            if (c == '<') {
                output_ += "\\3c ";
            } else if (c < 0x100) {
                output_ += static_cast<char>(c);
            } else {
                output_ += "\\" + Hexadecimal(c) + " ";
            }
        }
        rules_.clear();
        style_ = false;
    }

    // The parser's UTF-8 back into the bytes it read (each below 256), a
    // character beyond as a numeric reference; markup characters escaped.
    void AppendEscaped(std::string_view utf8, bool attribute) {
        for (std::size_t at = 0; at < utf8.size();) {
            const std::uint32_t c = NextCodePoint(utf8, at);
            switch (c) {
                case '&': output_ += "&amp;"; break;
                case '<': output_ += "&lt;"; break;
                case '>': output_ += "&gt;"; break;
                case '"': output_ += attribute ? "&quot;" : "\""; break;
                default:
                    if (c < 0x100)
                        output_ += static_cast<char>(c);
                    else
                        output_ += "&#" + std::to_string(c) + ";";
            }
        }
    }

    static std::string Hexadecimal(std::uint32_t value) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string digits;
        do {
            digits.insert(digits.begin(), kDigits[value % 16]);
            value /= 16;
        } while (value != 0);
        return digits;
    }

    // One character of the parser's UTF-8 (which it made itself, so valid;
    // a text of the content cut inside a character gives U+FFFD).
    static std::uint32_t NextCodePoint(std::string_view utf8, std::size_t& at) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i]));
        };
        const std::uint32_t lead = byte(at);
        std::size_t length = 1;
        std::uint32_t c = lead;
        if (lead >= 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            c = lead & 0x1F;
        }
        if (at + length > utf8.size()) {
            at = utf8.size();
            return 0xFFFD;
        }
        for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
        at += length;
        return c;
    }

    const ForeignHtmlPlace& place_;
    std::string output_;
    std::vector<ParsedElement> parsed_;
    std::vector<WrittenElement> written_;
    std::vector<std::size_t> links_;  // of written_: open links elsewhere whose text is still short
    int dropping_ = 0;
    bool style_ = false;
    std::string rules_;
    bool scriptsLeftOut_ = false;
};

}  // namespace

std::string InlineStyleFiles(std::string_view css, const ForeignFileReader& files) {
    static constexpr std::string_view kOpening = "url(";
    std::string written;
    written.reserve(css.size());
    std::size_t at = 0;
    while (at < css.size()) {
        const auto found = std::search(css.begin() + static_cast<std::ptrdiff_t>(at), css.end(), kOpening.begin(),
                                       kOpening.end(), [](char a, char b) { return AsciiLower(a) == b; });
        if (found == css.end()) break;
        const auto opened = static_cast<std::size_t>(found - css.begin()) + kOpening.size();
        std::size_t from = opened;
        while (from < css.size() && static_cast<unsigned char>(css[from]) <= 0x20) ++from;
        const char quote = from < css.size() && (css[from] == '"' || css[from] == '\'') ? css[from] : '\0';
        if (quote != '\0') ++from;
        const std::size_t to = css.find(quote != '\0' ? quote : ')', from);
        const std::size_t closed = to == std::string_view::npos ? to : css.find(')', to);
        if (closed == std::string_view::npos) break;
        const std::string address = CleanedAddress(css.substr(from, to - from));
        const std::string read = IsRelativeFile(address) ? files(address) : std::string();
        written.append(css.substr(at, opened - at));
        if (read.empty())
            written.append(css.substr(opened, closed + 1 - opened));
        else
            written.append("\"" + read + "\")");
        at = closed + 1;
    }
    written.append(css.substr(std::min(at, css.size())));
    return written;
}

std::vector<std::string> RelativeFileAddresses(std::string_view html) { return RelativeAddressCollector::Of(html); }

SanitizedForeignHtml SanitizeForeignHtml(std::string_view html, const ForeignHtmlPlace& place) {
    if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX / 2)) return {};
    return ForeignMarkupWriter(place).Write(html);
}
