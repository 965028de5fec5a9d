#pragma once
// A saved report's report XML and identity. The record (`WebReport`) and
// `InvalidWebReportXMLFile` are in Database/Objects/WebReportRecord.h, where
// the site store reads reports too.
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
#include "Database/Objects/WebReportRecord.h"

// A stored report's identity: no site, no database, its number.
inline WebReportID StoredReportID(std::int32_t number) {
    return WebReportID(std::nullopt, static_cast<std::uint32_t>(number), std::nullopt, false);
}
// The number of a stored report's identity.
inline std::int32_t StoredReportNumber(const WebReportID& id) { return static_cast<std::int32_t>(id.ObjectID); }

// The report XML of a report.
std::string WriteWebReportXML(const WebReport& report);
// The report a document describes (the last one of a VNTWebReports list);
// InvalidWebReportXMLFile for an element the structure does not allow.
WebReport ParseWebReportXML(std::string_view document);
// The category of a report without one: "External Report", "Custom Report",
// or for a template the name of the report page its parameters re-create
// (its "page", or the "oldPage" of the store page's own parameters; a list of
// the Create Report page by its "ReportType"), "Unknown" for any other.
std::string ReportKindName(const WebReport& report);
