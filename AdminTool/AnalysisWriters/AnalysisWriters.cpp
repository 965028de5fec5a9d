/*
 * Turns analyses and retrieved properties into database object fields and MIME text, and supplies
 * the tables of default and reserved properties. An analysis is written by joining strings around
 * a boundary made from its ID, with a separate short form for the heartbeat. A property is instead
 * streamed through nested message and multipart writers that end in one string. Names pass through
 * a line flattener before they enter a header, while the fields keep them as given.
 */
#include "AdminTool/AnalysisWriters/AnalysisWriters.h"

#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/MIME/MessageWriter.h"
#include "Sharewell/MIME/MultipartWriter.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Time/TimeIntervalText.h"
#include "Store/Property/ReservedProperties.h"

namespace {

// A header value must stay on one line, since a line break inside a name would end the header
// early and turn the rest into a line of its own. "Disk\r\nusage" becomes "Disk usage".
std::string Flat(const std::string& text) { return FlattenLineBreaks(ConstData(text)).str(); }

void SetField(DatabaseObject& object, const char* name, const std::string& value) {
    object.SetFieldText(name, ConstData(value));
}

// Depends on the ID alone, so the header and the delimiter lines agree and the same analysis gives
// the same text each time: ID 12 gives "QSD12".
std::string Boundary(std::uint32_t analysisID) { return "QSD" + std::to_string(analysisID); }

std::string HeartbeatMIME(const AnalysisActivationContent& analysis, std::uint32_t analysisID) {
    const std::string boundary = Boundary(analysisID);
    const std::string id = std::to_string(analysisID);
    // The blank line straight after the opening delimiter ends the digest part's own, empty
    // headers, so Subject and the lines after it are headers of the message inside that part. An
    // unset evaluation period is written as a default TimeInterval here; the header is not left
    // out.
    return "MIME-Version: 1.0\nX-Relevant-When: True\nContent-Type: multipart/digest; boundary=\"" + boundary +
           "\"\n\n--" + boundary + "\n\nSubject: " + Flat(analysis.name) + "\nX-Relevance-Evaluation-Period: " +
           Flat(FormatTimeInterval(analysis.evaluationPeriod.value_or(TimeInterval()))) + "\nX-Patchel-ID: " + id +
           "\nContent-Type: application/x-vantrel-zazadivi-analysis\n\nq" + id +
           ": apparent registration server time\n--" + boundary + "--\n";
}

std::string MultipartValue(const std::string& boundary) { return "multipart/related; boundary = \"" + boundary + "\""; }

void WriteBodyText(MessageWriter& message, const std::string& text) {
    LineReceiver& body = message.GetBodyReceiver(0);
    LineMaker lines(body);
    lines.Begin();
    lines.Receive(ConstData(text));
    lines.End();
}

}  // namespace

std::optional<std::uint32_t> FindPropertyResultID(const std::vector<PropertyResult>& results,
                                                  const PropertyReference& reference) {
    // The search is linear and the earliest match wins when keys repeat. An empty optional means
    // no match, which keeps that apart from a stored result ID of 0.
    for (const PropertyResult& result : results) {
        if (result.siteID == reference.siteID && result.patchelID == reference.patchelID &&
            result.propertyID == reference.propertyID) {
            return result.resultID;
        }
    }
    return std::nullopt;
}

void AnalysisActivationContent::WriteFields(DatabaseObject& object) const {
    SetField(object, "Name", name);
    issuing.Write(object);
    if (evaluationPeriod) SetField(object, "Delay", FormatTimeInterval(*evaluationPeriod));
    // The URL is written only along with a source ID; a sourceSiteURL set on its own never reaches
    // the object.
    if (sourcePatchelID) {
        SetField(object, "SourcePatchelID", std::to_string(*sourcePatchelID));
        SetField(object, "SourceSiteURL", sourceSiteURL);
    }
}

std::string AnalysisActivationContent::WriteMIME(std::uint32_t analysisID, const AnalysisSiteList& sites,
                                                 const std::vector<PropertyResult>& results) const {
    // The heartbeat form is chosen before anything else and uses neither the sites, the results
    // nor the analysis's own properties.
    if (!sourcePatchelID && name == "Heartbeat Analysis") return HeartbeatMIME(*this, analysisID);
    const std::string boundary = Boundary(analysisID);
    std::string text = "MIME-Version: 1.0\nContent-Type: multipart/related; boundary=\"" + boundary +
                       "\"; type=\"application/x-vantrel-zazadivi-analysis\"\nSubject: " + Flat(name) +
                       "\nX-Patchel-ID: " + std::to_string(analysisID) +
                       "\nX-Relevant-When: version of client >= \"6.0.0.0\"\n";
    // The analysis carries the source context in its headers only when it has no references,
    // because otherwise each reference part names its own site and Patchel. The test looks at the
    // map, not at the parts written, so references that are all skipped below still keep these two
    // lines out.
    if (sourcePatchelID && !sourceSiteURL.empty() && properties.empty()) {
        text +=
            "Site-Context: " + Flat(sourceSiteURL) + "\nPatchel-Context: " + std::to_string(*sourcePatchelID) + "\n";
    }
    // The blank line ends the headers, so every header of the analysis has to be added above it.
    text += "\n";
    // References come out in ascending order of the map key, which itself is not written. For
    // example {5, 77, 2}, with a result node {5, 77, 2, 200}, gives Patchel-Context 77,
    // X-Property-ID 2 and X-Result-ID 200.
    for (const auto& [key, reference] : properties) {
        const auto site = sites.find(reference.siteID);
        // The site is checked before the result, so a reference that lacks both is skipped without
        // a failed requirement.
        if (site == sites.end()) continue;
        const std::optional<std::uint32_t> result = FindPropertyResultID(results, reference);
        if (!result) {
            REQUIREMENT(false);
            continue;
        }
        // A part is headers only: the blank line at its end is followed directly by the next
        // delimiter.
        text += "--" + boundary + "\nContent-Type: application/x-vantrel-zazadivi-property-reference\nSite-Context: " +
                Flat(site->second) + "\nPatchel-Context: " + std::to_string(reference.patchelID) +
                "\nX-Property-ID: " + std::to_string(reference.propertyID) +
                "\nX-Result-ID: " + std::to_string(*result) + "\n\n";
    }
    // The closing delimiter is written even when no part was, so analysis 9 without references
    // still ends in "--QSD9--".
    return text + "--" + boundary + "--\n";
}

// The mask drops the higher bits before the kind is compared anywhere: 32 becomes 0, a reserved
// property, and 33 becomes 1, a default one.
RetrievedPropertyContent::RetrievedPropertyContent(std::string propertyName, std::string propertyRelevance,
                                                   std::uint8_t propertyKind)
    : name(std::move(propertyName)),
      relevance(std::move(propertyRelevance)),
      kind(static_cast<std::uint8_t>(propertyKind & 31u)) {}

// Asking for the reference is enough to raise the flag, so WriteFields then writes the field even
// if the caller leaves the name empty.
std::string& RetrievedPropertyContent::MutableClientSettingName() {
    hasClientSettingName = true;
    return clientSettingName;
}

void RetrievedPropertyContent::WriteFields(DatabaseObject& object) const {
    REQUIREMENT(!IsAnalysis());
    SetField(object, "Name", name);
    issuing.Write(object);
    if (evaluationPeriod) SetField(object, "Delay", FormatTimeInterval(*evaluationPeriod));
    // At most one of these two marks is written; a property of kind 2 gets neither.
    if (kind == kReservedProperty) SetField(object, "IsReserved", "Yes");
    if (kind == kDefaultProperty) SetField(object, "IsDefault", "Yes");
    SetField(object, "Question", relevance);
    // The flag decides, not the text: a name assigned directly to clientSettingName without the
    // flag is not written.
    if (hasClientSettingName) SetField(object, "ClientSettingName", clientSettingName);
    if (keepStatistics) SetField(object, "KeepStatistics", "Yes");
    if (analysisOnly) SetField(object, "AnalysisOnly", "Yes");
}

// Builds three layers: an outer multipart message with the ID, an analysis template part whose
// body is again a multipart message, and inside that the single property part with the relevance
// as its body. Each layer writes into the body or part receiver of the one around it.
std::string MakeRetrievedPropertyMIME(const RetrievedPropertyContent& property, std::uint32_t id) {
    REQUIREMENT(!property.IsAnalysis());
    std::string text;
    // Output runs from the writers through lines and collector into text. Each object refers to
    // the one declared before it, so this order of declarations has to stay.
    StringReceiver collector(text);
    LineFlattener lines(ConstData("\n"), collector);
    MessageWriter outer(lines);
    MultipartWriter outerParts;
    outer.BeginMessage(0);
    FeedHeaderField(outer, "X-Patchel-ID", std::to_string(id));
    // The boundary is taken from the parts writer itself, so the header announces the one its
    // delimiters use. The header is fed before the writer is attached to the body.
    FeedHeaderField(outer, "Content-Type", MultipartValue(outerParts.GetBoundary()));
    outerParts.Attach(outer.GetBodyReceiver(0));
    outerParts.BeginMultipart(0);

    MessageWriter templatePart(outerParts.GetPartReceiver(0));
    templatePart.BeginMessage(0);
    FeedHeaderField(templatePart, "Content-Type", "application/x-vantrel-analysis-template");
    MessageWriter inner(templatePart.GetBodyReceiver(0));
    MultipartWriter innerParts;
    inner.BeginMessage(0);
    FeedHeaderField(inner, "Content-Type", MultipartValue(innerParts.GetBoundary()));
    innerParts.Attach(inner.GetBodyReceiver(0));
    innerParts.BeginMultipart(0);

    MessageWriter propertyPart(innerParts.GetPartReceiver(0));
    propertyPart.BeginMessage(0);
    FeedHeaderField(propertyPart, "Content-Type", "application/x-vantrel-zazadivi-property");
    FeedHeaderField(propertyPart, "Subject", Flat(property.name));
    // The template holds one property, so its number inside the template is fixed at 1; the
    // caller's id appears only in the outer message.
    FeedHeaderField(propertyPart, "X-Property-ID", "1");
    if (property.evaluationPeriod) {
        FeedHeaderField(propertyPart, "X-Relevance-Evaluation-Period", FormatTimeInterval(*property.evaluationPeriod));
    }
    if (property.keepStatistics) FeedHeaderField(propertyPart, "X-Keep-Statistics", "True");
    WriteBodyText(propertyPart, property.relevance);
    // Layers are closed from the innermost outwards, so whatever a layer writes at its end still
    // lands inside the open body around it.
    propertyPart.EndMessage(0);
    innerParts.EndPart(0);
    innerParts.EndMultipart(0);
    inner.EndMessage(0);
    templatePart.EndMessage(0);
    outerParts.EndPart(0);
    outerParts.EndMultipart(0);
    outer.EndMessage(0);
    return text;
}

const std::vector<DefaultRetrievedProperty>& DefaultRetrievedProperties() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The RAM relevance rounds sizes above 128 MB to a multiple of 32: 1000 has
    // remainder 8 and gives 992, 1023 has remainder 31 and gives 1024, and a remainder of exactly
    // 16 rounds down.
    static const std::vector<DefaultRetrievedProperty> properties = {
        {"User Name", "if exists current user then name of current user else \"<none>\""},
        {"RAM",
         "(if (it > 128) then ( ((it / 32) * 32) + (if (it mod 32 > 16) then 32 else 0) ) else it) of (size of ram / "
         "(1024*1024)) as string & \" MB\""},
        {"Free Space on System Drive", "((free space of drive of system folder)/(1024 * 1024)) as string & \" MB\""},
        {"Total Size of System Drive", "((total space of drive of system folder)/(1024 * 1024)) as string & \" MB\""},
        {"BIOS", "if exists bios then bios as string else \"<n/a>\""},
        {"Web Browser", "(name of it & \" \" & version of it as string) of default web browser"},
        {"Subnet Address",
         "subnet addresses whose (it as string != \"0.0.0.0\") of ip interfaces whose (loopback of it = false) of "
         "network"},
    };
    return properties;
}

const std::vector<DefaultRetrievedProperty>& ReservedRetrievedProperties() {
    // The relevance of each reserved key; the names are the table's.
    static const char* const relevances[] = {
        "computer name",
        "operating system",
        "if exists main processor then ((speed of main processor / megahertz) as string & \" MHz \" & family name "
        "of main processor) else \"<n/a>\"",
        "now",
        "if locked of action lock state then \"Yes\" else \"No\"",
        "if exists expiration date of action lock state then expiration date of action lock state as string else "
        "\"<none>\"",
        "if exists relay selection method then relay selection method as string else \"<unknown>\"",
        "if exists relay server then relay server as string else \"<none>\"",
        "if exists relay server then distance of relay server as string else \"<n/a>\"",
        "exists relay service",
        "if exists relay service then computer name else \"<not a relay>\"",
        "dns name",
        "if exists distinguished name of local computer of active directory then distinguished name of local "
        "computer of active directory else \"<none>\"",
        "names of administrators of client",
        "(name of it & \"=\" & value of it) of settings of client",
        "addresses of ip interfaces whose (loopback of it = false) of network",
        "urls of sites",
        "root server",
    };
    // A relevance's position in the array is its reserved key, so "now" at index 3 is paired with
    // the name of key 3. Inserting or moving an entry shifts the names of all that follow.
    static const std::vector<DefaultRetrievedProperty> properties = [] {
        std::vector<DefaultRetrievedProperty> list;
        for (std::int32_t key = 0; key < static_cast<std::int32_t>(std::size(relevances)); ++key) {
            // The struct holds a plain pointer, so the name must stay valid as long as this static
            // list does.
            list.push_back({GetReservedPropertyName(key), relevances[key]});
        }
        return list;
    }();
    return properties;
}
