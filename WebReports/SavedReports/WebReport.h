#pragma once
// A saved report: its identity, name, owner, visibility and modification
// record, and the content its report XML carries (description, type,
// category, source, data, the query text of a template report).
//
// Report XML: a document whose root VNTWebReport holds one element per field
// (Name, Description, Type, Category, Source, Data, URLParameters); the writer
// escapes "&", "<", ">" and every byte above 127 as "&#x..;", so the document
// is ASCII.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/ZonedTime.h"

// A stored report's identity: no site, no database, its number.
inline WebReportID StoredReportID(std::int32_t number) {
    return WebReportID(std::nullopt, static_cast<std::uint32_t>(number), std::nullopt, false);
}
// The number of a stored report's identity.
inline std::int32_t StoredReportNumber(const WebReportID& id) { return static_cast<std::int32_t>(id.ObjectID); }

// The element structure of a report XML is not accepted.
class InvalidWebReportXMLFile : public DebuggableException {};

struct WebReport {
    enum Type : std::int32_t { kTemplate = 0, kExternal = 1, kCustom = 2 };

    WebReportID id;
    std::string name;
    std::string description;
    std::int32_t type = kTemplate;
    std::string category;
    std::string source;
    std::string data;           // nothing, the external URL, or the custom report's HTML
    std::string urlParameters;  // the query text of a template report
    std::string username;       // the owner
    bool isPublic = false;
    bool isVisible = true;
    ZonedTime lastModified;
    std::string lastEditedBy;
};

// The report XML of a report.
std::string WriteWebReportXML(const WebReport& report);
// The report a document describes (the last one of a VNTWebReports list);
// InvalidWebReportXMLFile for an element the structure does not allow.
WebReport ParseWebReportXML(std::string_view document);
// The category of a report without one: "External Report", "Custom Report",
// or for a template the name of the report page it was saved from.
std::string ReportKindName(const WebReport& report);
