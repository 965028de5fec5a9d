// "vnt patchel": the site content (Patchels, tasks, baselines, analyses and
// computer groups): finding it, and what one item says about itself.

#include <string>
#include <string_view>

#include "Inspectors/BaseInspect/BaseValues.h"
#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/CodePage/CodePage.h"
#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLWriter.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using PV = PatchelValue;

// The one source of the whole set: both the "vnt patchel set" property and the "vnt patchel"
// iteration (PatchelWalk) are built on it, so a change here shifts both alike.
ObjectSet<PatchelObject> AllPatchels(DatastoreInspectorContext& context) {
    return MakeObjectSet<PatchelSetTraits>(*context.GetAllPatchels());
}

PatchelKind KindOf(const PV& patchel) { return patchel.record->GetKind(); }

// Guard for evaluators that make sense for one kind only. They call it before they read
// kind-specific data, so for an item of another kind the property does not exist, rather than
// being empty.
void RequireKind(const PV& patchel, PatchelKind kind) {
    if (KindOf(patchel) != kind) throw NoSuchObject();
}

// Kind is an int, not a PatchelKind, so that -1 can stand for "whatever the kind". The
// registrations pass 1 for "current task" and 3 for "current analysis", so these numbers must stay
// equal to the enumerators' values: renumbering PatchelKind would still compile but would change
// which items are accepted.
template <int Kind>
PV* CurrentItem(PV* out) {
    DatastoreInspectorContext& context = Context();
    *out = MakePatchel(context, context.GetCurrentPatchel());
    // With Kind -1 the first test is false and no item is refused. With Kind 1, an item whose kind
    // has the value 3 throws. By then *out has been written, so it means nothing after a throw.
    if (Kind >= 0 && static_cast<int>(KindOf(*out)) != Kind) throw NoSuchObject();
    return out;
}

// Reports the signed key as an unsigned number. PatchelsNumbered makes the opposite conversion
// when an item is sought by this id, so the two must be changed together.
integer* PatchelID(integer* out, void*, const PV* patchel) {
    *out = FromUnsigned(U(patchel->id.key.ID));
    return out;
}

// The results point at string literals, which live as long as the program, so nothing is copied.
// Each length is written by hand and must equal the literal's character count, as in 13 for
// "ComputerGroup".
string* Type(string* out, void*, const PV* patchel) {
    switch (KindOf(*patchel)) {
        case PatchelKind::Patchel: *out = string{"Patchel", 7}; return out;
        case PatchelKind::Task: *out = string{"Task", 4}; return out;
        case PatchelKind::Baseline: *out = string{"Baseline", 8}; return out;
        case PatchelKind::Analysis: *out = string{"Analysis", 8}; return out;
        case PatchelKind::ComputerGroup: *out = string{"ComputerGroup", 13}; return out;
    }
    // Each case above returns, so this is reached only by a kind value outside the five.
    throw UnknownPatchelType();
}

// Answers false for the other kinds instead of throwing, unlike the evaluators that go through
// RequireKind, so it can be asked of an item of whatever kind.
template <PatchelKind Kind>
bool* KindFlag(bool* out, void*, const PV* patchel) {
    *out = KindOf(*patchel) == Kind;
    return out;
}

// InPlace makes the result refer to the record's own string, so it is good only while the record
// lives and is unchanged. Evaluators whose text is a temporary use Copied instead.
string* Name(string* out, void*, const PV* patchel) {
    *out = InPlace(patchel->record->GetName());
    return out;
}

// An optional text of the record, in place.
template <const std::optional<std::string>& (VNTPatchel::*Field)() const>
string* OptionalText(string* out, void*, const PV* patchel) {
    // Held by reference because the result refers to this very string. The template parameter
    // admits only getters that return a reference; one that returned the optional by value would
    // leave the result pointing at a destroyed temporary.
    const std::optional<std::string>& text = (patchel->record->*Field)();
    // Only a missing text throws. A text that is present but empty is returned as an empty string.
    if (!text) throw NoSuchObject();
    *out = InPlace(*text);
    return out;
}

inspector_date* SourceReleaseDate(inspector_date* out, void*, const PV* patchel) {
    // The test has to come before the dereference below, since reading an empty optional is
    // undefined behaviour.
    if (!patchel->record->GetSourceReleaseDate()) throw NoSuchObject();
    *out = DateOf(*patchel->record->GetSourceReleaseDate());
    return out;
}

// A size that is absent throws, while a recorded size of 0 is returned as 0, so a caller can tell
// "unknown" from "nothing to download".
integer* DownloadSize(integer* out, void*, const PV* patchel) {
    if (!patchel->record->GetDownloadSize()) throw NoSuchObject();
    *out = *patchel->record->GetDownloadSize();
    return out;
}

// A header's value by its exact name (letter case counts), in place.
string* Header(string* out, const PV& patchel, std::string_view name) {
    const std::map<std::string, std::string>& headers = patchel.record->GetMIMEHeaders();
    // The map is keyed by std::string with the default ordering, whose find takes no string_view,
    // hence the temporary key.
    const auto found = headers.find(std::string(name));
    // A header that is absent throws; one that is present with an empty value gives an empty
    // string. The CVE and SANS lists behave the same way, as they come through here.
    if (found == headers.end()) throw NoSuchObject();
    *out = InPlace(found->second);
    return out;
}

// The name goes to the lookup just as it was given. Asking for "x-patchel-cve" gives the same text
// as CVEList, whereas "X-Patchel-CVE" finds only a header stored with those capitals.
string* MimeField(string* out, const string* name, void*, const PV* patchel) {
    return Header(out, *patchel, ViewOf(*name));
}

string* CVEList(string* out, void*, const PV* patchel) { return Header(out, *patchel, "x-patchel-cve"); }

string* SANSList(string* out, void*, const PV* patchel) { return Header(out, *patchel, "x-patchel-sans"); }

// An "html" value of one piece over text that the evaluation owns.
RopeNode HtmlOf(const inspector_string& text) { return RopeNode{nullptr, text.text, text.text + text.length, nullptr}; }

// Unlike the message, the body is not read from the record but fetched from the context by the
// item's identity, so each evaluation asks the context for it.
RopeNode* Body(RopeNode* out, void*, const PV* patchel) {
    // The handle is local and is gone once the function returns. The text is therefore copied into
    // memory of the evaluation first, and the html piece is laid over the copy, never over *body.
    const Handle<std::string> body = Context().GetPatchelBody(patchel->id);
    *out = HtmlOf(Copied(*body));
    return out;
}

// HtmlOf only stores pointers to the start and end of its text, so the text is copied first, as
// for the body.
RopeNode* Message(RopeNode* out, void*, const PV* patchel) {
    *out = HtmlOf(Copied(patchel->record->GetMessage().GetText()));
    return out;
}

string* DigestFileName(string* out, void*, const PV* patchel) {
    *out = InPlace(patchel->record->GetDigestFileName());
    return out;
}

// The names of the code pages a process's ANSI code page may be, for the
// charset of an item that declares none.
struct CodePageName {
    unsigned number;
    const char* name;
};
// Numbers are unique but names are not: 50220 and 50222 both give "iso-2022-jp", so a name cannot
// be turned back into a number. The spelling is part of the result and letter case varies from row
// to row ("Windows-1252" but "windows-1253"). Rows ascend by number, though the search does not
// depend on it.
constexpr CodePageName kCodePageNames[] = {
    {37, "ebcdic-cp-us"},
    {437, "IBM437"},
    {708, "ASMO-708"},
    {720, "DOS-720"},
    {737, "ibm737"},
    {775, "ibm775"},
    {850, "ibm850"},
    {852, "ibm852"},
    {857, "ibm857"},
    {861, "ibm861"},
    {862, "DOS-862"},
    {866, "cp866"},
    {869, "ibm869"},
    {870, "CP870"},
    {874, "windows-874"},
    {875, "x-EBCDIC-GreekModern"},
    {932, "shift_jis"},
    {936, "gb2312"},
    {949, "ks_c_5601-1987"},
    {950, "big5"},
    {1026, "CP1026"},
    {1140, "x-ebcdic-cp-us-euro"},
    {1141, "x-ebcdic-germany-euro"},
    {1142, "x-ebcdic-denmarknorway-euro"},
    {1143, "x-ebcdic-finlandsweden-euro"},
    {1144, "x-ebcdic-italy-euro"},
    {1145, "x-ebcdic-spain-euro"},
    {1146, "x-ebcdic-uk-euro"},
    {1147, "x-ebcdic-france-euro"},
    {1148, "x-ebcdic-international-euro"},
    {1149, "x-ebcdic-icelandic-euro"},
    {1200, "unicode"},
    {1201, "unicodeFFFE"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "Windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {1361, "Johab"},
    {10000, "macintosh"},
    {10001, "x-mac-japanese"},
    {10002, "x-mac-chinesetrad"},
    {10003, "x-mac-korean"},
    {10004, "x-mac-arabic"},
    {10005, "x-mac-hebrew"},
    {10006, "x-mac-greek"},
    {10007, "x-mac-cyrillic"},
    {10008, "x-mac-chinesesimp"},
    {10029, "x-mac-ce"},
    {10079, "x-mac-icelandic"},
    {10081, "x-mac-turkish"},
    {20000, "x-Chinese-CNS"},
    {20002, "x-Chinese-Eten"},
    {20105, "x-IA5"},
    {20106, "x-IA5-German"},
    {20107, "x-IA5-Swedish"},
    {20108, "x-IA5-Norwegian"},
    {20127, "us-ascii"},
    {20273, "x-EBCDIC-Germany"},
    {20277, "x-EBCDIC-DenmarkNorway"},
    {20278, "x-EBCDIC-FinlandSweden"},
    {20280, "x-EBCDIC-Italy"},
    {20284, "X-EBCDIC-Spain"},
    {20285, "x-EBCDIC-UK"},
    {20290, "x-EBCDIC-JapaneseKatakana"},
    {20420, "x-EBCDIC-Arabic"},
    {20423, "x-EBCDIC-Greek"},
    {20424, "x-EBCDIC-Hebrew"},
    {20833, "x-EBCDIC-KoreanExtended"},
    {20838, "x-EBCDIC-Thai"},
    {20866, "koi8-r"},
    {20871, "x-EBCDIC-Icelandic"},
    {20880, "x-EBCDIC-CyrillicRussian"},
    {20905, "x-EBCDIC-Turkish"},
    {21025, "x-EBCDIC-CyrillicSerbianBulgarian"},
    {21866, "koi8-u"},
    {28591, "iso-8859-1"},
    {28592, "iso-8859-2"},
    {28593, "iso-8859-3"},
    {28594, "iso-8859-4"},
    {28595, "iso-8859-5"},
    {28596, "iso-8859-6"},
    {28597, "iso-8859-7"},
    {28598, "iso-8859-8"},
    {28599, "iso-8859-9"},
    {28605, "iso-8859-15"},
    {29001, "x-Europa"},
    {38598, "iso-8859-8-i"},
    {50220, "iso-2022-jp"},
    {50221, "csISO2022JP"},
    {50222, "iso-2022-jp"},
    {50225, "iso-2022-kr"},
    {50930, "x-EBCDIC-JapaneseAndKana"},
    {50931, "x-EBCDIC-JapaneseAndUSCanada"},
    {50933, "x-EBCDIC-KoreanAndKoreanExtended"},
    {50935, "x-EBCDIC-SimplifiedChinese"},
    {50937, "x-EBCDIC-TraditionalChinese"},
    {50939, "x-EBCDIC-JapaneseAndJapaneseLatin"},
    {51932, "euc-jp"},
    {51936, "EUC-CN"},
    {51949, "euc-kr"},
    {52936, "hz-gb-2312"},
    {57002, "x-iscii-de"},
    {57003, "x-iscii-be"},
    {57004, "x-iscii-ta"},
    {57005, "x-iscii-te"},
    {57006, "x-iscii-as"},
    {57007, "x-iscii-or"},
    {57008, "x-iscii-ka"},
    {57009, "x-iscii-ma"},
    {57010, "x-iscii-gu"},
    {57011, "x-iscii-pa"},
    {65000, "utf-7"},
    {65001, "utf-8"},
};
// Pins the number of rows, so a row lost or doubled in an edit stops the build. Whoever adds a row
// on purpose must raise the count too.
static_assert(sizeof(kCodePageNames) / sizeof(kCodePageNames[0]) == 118);

// The name of the process's ANSI code page, or "" when the table has none.
const char* DefaultCharset() {
    const unsigned codePage = GetAnsiCodePage();
    // A linear search by number: 1252 gives "Windows-1252", and a page that no row lists falls
    // through to the empty string below.
    for (const CodePageName& entry : kCodePageNames)
        if (entry.number == codePage) return entry.name;
    // An empty string rather than null, so that Charset can hand the result to Copied without a
    // test.
    return "";
}

string* Charset(string* out, void*, const PV* patchel) {
    // An empty declaration counts as none. Then the answer depends on the machine that evaluates,
    // not on the item: the same item may report "Windows-1252" on one system and "shift_jis" on
    // another. A declared charset is returned unchanged and is not checked against the table.
    const std::string& declared = patchel->record->GetDeclaredCharset();
    *out = declared.empty() ? Copied(DefaultCharset()) : InPlace(declared);
    return out;
}

// The result is a view into the argument's characters, so it must not outlive them or be used
// after they change.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kBlanks);
    // Empty or all-blank text has to leave here: with first at npos, the substr below would throw
    // std::out_of_range.
    if (first == std::string_view::npos) return {};
    // For "  a b " first is 2 and the last non-blank is at 4, so the length is 4 - 2 + 1 = 3 and
    // the result is "a b". Blanks inside the text stay.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Expects text that has been through Trimmed: " true " as it stands would not match. "TRUE" counts
// as trivial, while "(true)" does not, as the comparison is textual and nothing is parsed.
bool IsTrivialClause(std::string_view trimmed) {
    return trimmed.empty() || EqualsIgnoringCase(ConstData(trimmed.data(), trimmed.size()), ConstData("true"));
}

// Joins the clause to the relevance so far: either alone when the other is
// empty or "true", else both parenthesized and joined by AND.
std::string JoinClause(const std::string& accumulated, const std::string& clause) {
    // Both views look into the parameters, so they stay valid until the function returns. They
    // serve the tests and the joined form; a clause that is returned alone keeps its surrounding
    // blanks.
    const std::string_view a = Trimmed(accumulated);
    const std::string_view b = Trimmed(clause);
    // Tested first, so when both sides are trivial the later clause wins: "" with "true" gives
    // "true", and "true" with "" gives "".
    if (IsTrivialClause(a)) return clause;
    if (IsTrivialClause(b)) return accumulated;
    // The parentheses keep each clause whole. "x or y" joined with "z" gives "(x or y) AND (z)";
    // without them the AND would bind to y alone.
    std::string joined = "(";
    joined += a;
    joined += ") AND (";
    joined += b;
    joined += ")";
    return joined;
}

// WholeRelevance builds a new string that dies at the end of the statement, so the result has to
// be a copy.
string* Relevance(string* out, void*, const PV* patchel) {
    *out = Copied(WholeRelevance(*patchel->record));
    return out;
}

// All three wizard properties come through here, so they are absent together when an item has no
// wizard link. The callers return text in place from the referenced link, which must therefore
// belong to the record and not to a temporary.
const WizardLink& WizardOf(const PV& patchel) {
    if (!patchel.record->GetWizardLink()) throw NoSuchObject();
    return *patchel.record->GetWizardLink();
}

RopeNode* WizardData(RopeNode* out, void*, const PV* patchel) {
    // The html piece is laid straight over the record's string without a copy, which holds because
    // data is a reference into the record, not a local string.
    const std::string& data = WizardOf(*patchel).DataStore;
    *out = RopeNode{nullptr, data.data(), data.data() + data.size(), nullptr};
    return out;
}

string* WizardName(string* out, void*, const PV* patchel) {
    *out = InPlace(WizardOf(*patchel).Name);
    return out;
}

// The text given is the StartURL of the link, while WizardName and WizardData take other members
// of the same WizardLink.
string* WizardLinkText(string* out, void*, const PV* patchel) {
    *out = InPlace(WizardOf(*patchel).StartURL);
    return out;
}

// Custom content: an item of the action site's own (operators' and custom
// sites' content included), not of a gathered site.
bool IsCustomContent(const PV& patchel) { return patchel.record->IsActionSite(); }

bool* CustomFlag(bool* out, void*, const PV* patchel) {
    *out = IsCustomContent(*patchel);
    return out;
}

UserValue* Issuer(UserValue* out, void*, const PV* patchel) {
    const SMIMEFields& issuing = patchel->record->GetSMIMEFields();
    // Must come before GetIssuer below. An item without an issuer has no such property, and no
    // user is made up for it.
    if (!issuing.HasIssuer()) throw NoSuchObject();
    // The issuer is paired with the item's own databaseID, so the user is looked for in the
    // database the item came from.
    DatastoreInspectorContext& context = Context();
    *out = MakeUser(context, context.MakeUserObject(patchel->id.databaseID, issuing.GetIssuer()));
    return out;
}

SiteValue* Site(SiteValue* out, void*, const PV* patchel) {
    DatastoreInspectorContext& context = Context();
    // The key of custom content names the action site, which would say nothing of where the item
    // was put, so its propagation site from the S/MIME fields is used instead. A gathered item is
    // reported under the site in its key. Both forms are turned into one InspectorSiteKey type so
    // that a single MakeSiteObject call serves them.
    const InspectorSiteKey site = IsCustomContent(*patchel)
                                      ? InspectorSiteKey(patchel->record->GetSMIMEFields().GetPropagationSite())
                                      : InspectorSiteKey(patchel->id.key.Site);
    *out = MakeSite(context, context.MakeSiteObject(patchel->id.databaseID, site), false);
    return out;
}

// The guard only decides whether the property exists; the value is the one Site gives. Site makes
// its own choice by IsActionSite, not by IsCustomSite.
SiteValue* CustomSite(SiteValue* out, void*, const PV* patchel) {
    if (!patchel->record->GetSMIMEFields().IsCustomSite()) throw NoSuchObject();
    return Site(out, nullptr, patchel);
}

// True by elimination: neither an operator site nor a custom site is named in the S/MIME fields.
// It does not ask whether the item is custom content, so a gathered item with neither mark also
// gives true.
bool* MasterSiteFlag(bool* out, void*, const PV* patchel) {
    const SMIMEFields& issuing = patchel->record->GetSMIMEFields();
    *out = !issuing.IsOperatorSite() && !issuing.IsCustomSite();
    return out;
}

bool* OperatorSiteFlag(bool* out, void*, const PV* patchel) {
    *out = patchel->record->GetSMIMEFields().IsOperatorSite();
    return out;
}

// Not the same question as CustomFlag. This one asks whether the S/MIME fields name a custom site;
// CustomFlag asks whether the item belongs to the action site, which takes in operators' content
// as well.
bool* CustomSiteFlag(bool* out, void*, const PV* patchel) {
    *out = patchel->record->GetSMIMEFields().IsCustomSite();
    return out;
}

// The query is a template argument, so one body serves both the globally and the locally visible
// flag. The context answers from the item's identity, and the record is not consulted.
template <bool (DatastoreInspectorContext::*Visible)(const PatchelObject&)>
bool* VisibilityFlag(bool* out, void*, const PV* patchel) {
    *out = (Context().*Visible)(patchel->id);
    return out;
}

// Shared by the applicable, unlocked and open action counts. Each asks the context for a number
// directly, so no set of computers or actions is built here just to be counted.
template <std::uint32_t (DatastoreInspectorContext::*Count)(const PatchelObject&)>
integer* ContextCount(integer* out, void*, const PV* patchel) {
    *out = FromUnsigned((Context().*Count)(patchel->id));
    return out;
}

// Feeds both "applicable computer set" and the "applicable computer" iteration, so the two agree.
// The matching count does not come from here but from GetApplicableComputerCount.
ObjectSet<ComputerObject> ApplicableComputers(DatastoreInspectorContext& context, const PV& patchel) {
    return MakeObjectSet<ComputerSetTraits>(*context.GetApplicableComputers(patchel.id));
}

// ---- Analyses ----

struct AnalysisPropertyWalk {
    // A copy of the record's property ids, in the order of that set. It is made because Next finds
    // its place by index.
    std::vector<RetrievedPropertyID> properties;
    // Index of the next id to hand out. It equals properties.size() once the walk is over.
    std::size_t position = 0;

    // Sets all state anew before it yields, so a walk object can be started again. An analysis
    // without properties ends at once, because the null from Next is returned as it is.
    PropertyValue* Start(PropertyValue* out, void*, const PV* patchel) {
        RequireKind(*patchel, PatchelKind::Analysis);
        const RetrievedPropertyIDSet& ids = patchel->record->GetAnalysisPropertyIDs();
        properties.assign(ids.begin(), ids.end());
        position = 0;
        return Next(out, nullptr, patchel);
    }
    // The ids come from the kept copy but the database comes from patchel, so each call must be
    // given the item the walk was started with. The position moves on before MakeProperty runs, so
    // if that throws, a further call would go on with the following id.
    PropertyValue* Next(PropertyValue* out, void*, const PV* patchel) {
        if (position >= properties.size()) return nullptr;  // the end of the walk
        DatastoreInspectorContext& context = Context();
        *out = MakeProperty(context, context.MakePropertyObject(patchel->id.databaseID, properties[position++]));
        return out;
    }
};

PropertyValue* AnalysisProperty(PropertyValue* out, const integer* number, void*, const PV* patchel) {
    // The bound is the largest unsigned 32-bit value. Without it the cast below would drop the
    // high bits, and 4294967297 would quietly stand for property 1.
    if (*number > 4294967295LL || KindOf(*patchel) != PatchelKind::Analysis) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    // The first two parts of a property's id are the site and ID of its analysis, so only the last
    // comes from the caller. The number passes through unsigned to the signed type of the key:
    // 3000000000 becomes -1294967296, the same 32 bits.
    const RetrievedPropertyID id{patchel->id.key.Site, patchel->id.key.ID,
                                 static_cast<std::int32_t>(static_cast<std::uint32_t>(*number))};
    *out = MakeProperty(context, context.MakePropertyObject(patchel->id.databaseID, id));
    return out;
}

// Walks activations by way of its base: Keep stores what the context returned, and Yield hands out
// one activation per call.
struct ActivationWalk : HolderWalk<std::uint32_t, ActivationValue, &MakeActivation> {
    ActivationValue* Start(ActivationValue* out, void*, const PV* patchel) {
        RequireKind(*patchel, PatchelKind::Analysis);
        // Has to run before the first Yield, and after the kind check, so that nothing is fetched
        // for an item that is no analysis.
        Keep(Context().GetActivations(patchel->id));
        return Yield(out);
    }
    // The item is ignored, as what Keep stored in Start is enough to go on.
    ActivationValue* Next(ActivationValue* out, void*, const PV*) { return Yield(out); }
};

// Which activation counts as best is decided by the context; only the kind is checked here.
ActivationValue* BestActivation(ActivationValue* out, void*, const PV* patchel) {
    RequireKind(*patchel, PatchelKind::Analysis);
    DatastoreInspectorContext& context = Context();
    *out = MakeActivation(context, context.GetBestActivation(patchel->id));
    return out;
}

// ---- Baselines ----

struct ComponentGroupWalk {
    std::size_t position = 0;

    // Rewinds and leaves the first group to Next, so a baseline without groups gives null straight
    // away.
    ComponentGroupValue* Start(ComponentGroupValue* out, void*, const PV* patchel) {
        RequireKind(*patchel, PatchelKind::Baseline);
        position = 0;
        return Next(out, nullptr, patchel);
    }
    ComponentGroupValue* Next(ComponentGroupValue* out, void*, const PV* patchel) {
        // Taken from the record by reference on each call. The yielded value carries a pointer to
        // the group inside this collection, along with the record, so a local copy of the
        // collection would leave that pointer dangling.
        const BaselineComponentCollection& groups = patchel->record->GetBaselineComponents();
        if (position >= groups.size()) return nullptr;  // the end of the walk
        *out = ComponentGroupValue{patchel->id, &groups[position++], patchel->record};
        return out;
    }
};

// Texts of the records are ANSI; the XML is UTF-8.
ConstData UTF8(std::string& keep, const std::string& ansi) {
    // The converted text lives in the caller's buffer because the returned ConstData only refers
    // to it. The next call with the same buffer overwrites it, so a result must be used up before
    // then, and two results over one buffer must not meet in a single call.
    keep = ConvertAnsiToUTF8(ansi);
    return ConstData(keep);
}

string* ComponentsXML(string* out, void*, const PV* patchel) {
    // Checked before anything is written, so an item of another kind throws with no XML produced.
    RequireKind(*patchel, PatchelKind::Baseline);
    std::string xml;
    StringReceiver receiver(xml);
    // The writer sends to the receiver, which appends to xml. The three are declared in this order
    // so that each outlives the one that uses it.
    XMLWriter writer(receiver, 1);
    writer.WriteDeclaration(true);
    // One buffer for all conversions below. That works because each write call converts a single
    // text and is done with it before the next.
    std::string text;
    writer.StartElement("BaselineComponentCollection");
    // A baseline without groups still gives the declaration and the root element.
    for (const BaselineComponentGroup& group : patchel->record->GetBaselineComponents()) {
        writer.StartElement("BaselineComponentGroup");
        // A group without a name gets no Name attribute, whereas a component below always gets
        // one, even if empty.
        if (!group.GetName().empty()) writer.WriteAttributeText("Name", UTF8(text, group.GetName()));
        for (const BaselineComponent& component : group.GetComponents()) {
            writer.StartElement("BaselineComponent");
            writer.WriteAttributeText("Name", UTF8(text, component.GetName()));
            writer.WriteAttributeText("IncludeInRelevance", component.IsIncludedInRelevance() ? "true" : "false");
            // The source is written as a pair or not at all: a component that knows only its site
            // URL gets neither attribute, since an ID means something only within its site.
            if (component.GetSourceSiteURL() && component.GetSourceID()) {
                writer.WriteAttributeText("SourceSiteURL", UTF8(text, *component.GetSourceSiteURL()));
                // The string made by to_string lasts until the end of this statement, long enough
                // for the call that reads it.
                writer.WriteAttributeText("SourceID", ConstData(std::to_string(*component.GetSourceID())));
            }
            const BaselineComponentAction* action = component.GetAction();
            // A component may have no action. Then ActionName, the script and the success criteria
            // are all left out, and Relevance follows directly.
            if (action != nullptr) {
                // XML attributes belong to the start tag, so this one must be written before
                // WriteActionScriptElement and the Relevance element add content to the component.
                writer.WriteAttributeText("ActionName", UTF8(text, action->ActionName));
                WriteActionScriptElement(writer, action->ActionScript);
                if (action->SuccessCriteria)
                    WriteSuccessCriteriaXML(writer, "SuccessCriteria", *action->SuccessCriteria);
            }
            // Written for each component, also when its relevance is empty, and after the action's
            // parts, so that it is the component's last child.
            writer.StartElement("Relevance");
            writer.WriteText(UTF8(text, component.GetRelevance()));
            // This call ends Relevance and the next one ends BaselineComponent. The two must stay
            // paired with the StartElement calls above, or the following components would be
            // nested in this one.
            writer.EndElement();
            writer.EndElement();
        }
        writer.EndElement();
    }
    // The root element gets no EndElement of its own, so ending the document is left to Finish. It
    // must come before xml is copied, or the copy could lack the end.
    writer.Finish();
    *out = Copied(xml);
    return out;
}

// Feeds the identity only, never the name or other content, so two values for one item agree even
// if their records differ. The pointer is untyped and must refer to a PV, as it does for the type
// this is registered with.
void FingerprintPatchel(Fingerprinter& fingerprinter, const void* value) {
    const PatchelObject& id = static_cast<const PV*>(value)->id;
    Feed(fingerprinter, id.databaseID);
    Feed(fingerprinter, U(id.key.Site));
    Feed(fingerprinter, U(id.key.ID));
}

// An item is identified by database, site and ID together, so a bare number can match several
// items, hence the vector. The cast restores the signed key that PatchelID showed as unsigned.
std::vector<PatchelObject> PatchelsNumbered(DatastoreInspectorContext& context, std::uint32_t number) {
    return IdentitiesOf(context.FindPatchels(static_cast<std::int32_t>(number)));
}

using PatchelWalk = SetWalk<PatchelSetTraits, &AllPatchels>;
using PatchelFind = NumberFind<PatchelSetTraits, &PatchelsNumbered>;
using ApplicableWalk = SetWalkOf<ComputerSetTraits, PV, &ApplicableComputers>;

// The function type of an evaluator that returns R for an item and takes no index. It lets the
// helpers in RegisterPatchels state just the result type.
template <typename R>
using Of = typename PropertyRegistration<R, NoValue, PV>::Evaluator;

}  // namespace

// The parent's clauses come first, then the item's own, each group in the order of its container.
// With no clauses at all the result is empty, not "true".
std::string WholeRelevance(const VNTPatchel& patchel) {
    std::string relevance;
    // Each step wraps the result so far. Parent clauses "true" and "A" with own clauses "B" and
    // "C" go through "true", "A" and "(A) AND (B)" to "((A) AND (B)) AND (C)".
    for (const auto& [number, clause] : patchel.GetParentRelevance()) relevance = JoinClause(relevance, clause);
    for (const auto& [number, clause] : patchel.GetRelevance()) relevance = JoinClause(relevance, clause);
    return relevance;
}

void RegisterPatchels(RegistrationList& list) {
    // States the size of the value and how to destroy and fingerprint it. DestroyNothing means no
    // destructor is run for a PV, so a member that owned memory would need another function here.
    list.Type(kPatchel, sizeof(PV), &DestroyNothing, &FingerprintPatchel);
    list.Property<ObjectSet<PatchelObject>>("vnt patchel set", "vnt patchel sets", kNone, kNone, kPatchelSet,
                                            &SetProperty<PatchelSetTraits, &AllPatchels>);
    // The returned registration is kept because the Find call below attaches the search by id to
    // this very iteration.
    const void* patchels = list.Iterated<PatchelWalk, PV>("vnt patchel", "vnt patchels", kNone, kNone, kPatchel,
                                                          &PatchelWalk::Start, &PatchelWalk::Next);
    list.Property<PV>("current patchel", "current patchels", kNone, kNone, kPatchel, &CurrentItem<-1>);
    list.Property<PV>("current task", "current tasks", kNone, kNone, kPatchel, &CurrentItem<1>);
    list.Property<PV>("current analysis", "current analyses", kNone, kNone, kPatchel, &CurrentItem<3>);

    // These helpers fix the item type and the absence of an index, so each line below gives only
    // the names and the evaluator.
    auto text = [&](const char* singular, const char* plural, Of<string> evaluator) {
        list.Property<string, NoValue, PV>(singular, plural, kNone, kPatchel, kString, evaluator);
    };
    auto flag = [&](const char* singular, const char* plural, Of<bool> evaluator) {
        list.Property<bool, NoValue, PV>(singular, plural, kNone, kPatchel, kBoolean, evaluator);
    };
    // The only helper that returns its registration, since Find needs the one for "id".
    auto number = [&](const char* singular, const char* plural, Of<integer> evaluator) {
        return list.Property<integer, NoValue, PV>(singular, plural, kNone, kPatchel, kInteger, evaluator);
    };
    auto html = [&](const char* singular, const char* plural, Of<RopeNode> evaluator) {
        list.Property<RopeNode, NoValue, PV>(singular, plural, kNone, kPatchel, kHtml, evaluator);
    };
    auto site = [&](const char* singular, const char* plural, Of<SiteValue> evaluator) {
        list.Property<SiteValue, NoValue, PV>(singular, plural, kNone, kPatchel, kSite, evaluator);
    };

    // Links the iteration, its "id" property and PatchelFind. PatchelFind gets its items from
    // PatchelsNumbered by number, where PatchelWalk goes over all of AllPatchels. The search is
    // right only as long as PatchelID and PatchelsNumbered agree on what a number means.
    list.Find<PatchelFind, PV, integer>(patchels, number("id", "ids", &PatchelID), &PatchelFind::Start,
                                        &PatchelFind::Next);
    text("type", "types", &Type);
    flag("patchel flag", "patchel flags", &KindFlag<PatchelKind::Patchel>);
    flag("task flag", "task flags", &KindFlag<PatchelKind::Task>);
    flag("baseline flag", "baseline flags", &KindFlag<PatchelKind::Baseline>);
    flag("analysis flag", "analysis flags", &KindFlag<PatchelKind::Analysis>);
    flag("group flag", "group flags", &KindFlag<PatchelKind::ComputerGroup>);
    text("name", "names", &Name);
    text("category", "categories", &OptionalText<&VNTPatchel::GetCategory>);
    text("source", "sources", &OptionalText<&VNTPatchel::GetSource>);
    text("source id", "source ids", &OptionalText<&VNTPatchel::GetSourceID>);
    list.Property<inspector_date, NoValue, PV>("source release date", "source release dates", kNone, kPatchel, kDate,
                                               &SourceReleaseDate);
    text("source severity", "source severities", &OptionalText<&VNTPatchel::GetSourceSeverity>);
    number("download size", "download sizes", &DownloadSize);
    list.Property<string, string, PV>("mime field", "mime fields", kString, kPatchel, kString, &MimeField);
    text("cve id list", "cve id lists", &CVEList);
    text("sans id list", "sans id lists", &SANSList);
    html("body", "bodies", &Body);
    html("message", "messages", &Message);
    text("digest file name", "digest file names", &DigestFileName);
    text("charset", "charsets", &Charset);
    text("relevance", "relevances", &Relevance);
    html("wizard data", "wizard datas", &WizardData);
    text("wizard name", "wizard names", &WizardName);
    text("wizard link", "wizard links", &WizardLinkText);
    flag("custom flag", "custom flags", &CustomFlag);
    list.Property<UserValue, NoValue, PV>("issuer", "issuers", kNone, kPatchel, kUser, &Issuer);
    site("site", "sites", &Site);
    site("custom site", "custom sites", &CustomSite);
    flag("master site flag", "master site flags", &MasterSiteFlag);
    flag("operator site flag", "operator site flags", &OperatorSiteFlag);
    flag("custom site flag", "custom site flags", &CustomSiteFlag);
    flag("globally visible flag", "globally visible flags",
         &VisibilityFlag<&DatastoreInspectorContext::IsGloballyVisible>);
    flag("locally visible flag", "locally visible flags",
         &VisibilityFlag<&DatastoreInspectorContext::IsLocallyVisible>);
    number("applicable computer count", "applicable computer counts",
           &ContextCount<&DatastoreInspectorContext::GetApplicableComputerCount>);
    number("unlocked computer count", "unlocked computer counts",
           &ContextCount<&DatastoreInspectorContext::GetUnlockedComputerCount>);
    number("open action count", "open action counts", &ContextCount<&DatastoreInspectorContext::GetOpenActionCount>);
    list.Property<ObjectSet<ComputerObject>, NoValue, PV>("applicable computer set", "applicable computer sets", kNone,
                                                          kPatchel, kComputerSet,
                                                          &SetPropertyOf<ComputerSetTraits, PV, &ApplicableComputers>);
    list.Iterated<ApplicableWalk, ComputerValue, NoValue, PV>("applicable computer", "applicable computers", kNone,
                                                              kPatchel, kComputer, &ApplicableWalk::Start,
                                                              &ApplicableWalk::Next);
    // "property" is registered twice for an item: here without an index, walking all properties of
    // an analysis, and next with an integer index, picking one by its number.
    list.Iterated<AnalysisPropertyWalk, PropertyValue, NoValue, PV>("property", "properties", kNone, kPatchel,
                                                                    kProperty, &AnalysisPropertyWalk::Start,
                                                                    &AnalysisPropertyWalk::Next);
    list.Property<PropertyValue, integer, PV>("property", "properties", kInteger, kPatchel, kProperty,
                                              &AnalysisProperty);
    list.Iterated<ActivationWalk, ActivationValue, NoValue, PV>(
        "activation", "activations", kNone, kPatchel, kActivation, &ActivationWalk::Start, &ActivationWalk::Next);
    list.Property<ActivationValue, NoValue, PV>("best activation", "best activations", kNone, kPatchel, kActivation,
                                                &BestActivation);
    list.Iterated<ComponentGroupWalk, ComponentGroupValue, NoValue, PV>(
        "component group", "component groups", kNone, kPatchel, kComponentGroup, &ComponentGroupWalk::Start,
        &ComponentGroupWalk::Next);
    text("components xml", "components xmls", &ComponentsXML);
    RegisterObjectSet<PatchelSetTraits>(list);
}

}  // namespace SessionInspect
