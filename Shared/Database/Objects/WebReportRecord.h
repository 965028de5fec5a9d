#pragma once
// A saved report's record: its identity, name, owner, visibility and
// modification record, the author of its HTML, and the content its report XML carries (description,
// type, category, source, data, the query text of a template report). The
// web-reports server saves and reads it (WebReports/Data/SavedReports); the site
// store reads the reports sites carry into it.

#include <cstdint>
#include <string>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/ZonedTime.h"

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
    // Whose HTML the custom report's body is: the user who wrote it, or
    // whose it became by an edit of their own. Empty, nobody's, for a site's
    // report, an imported one and one stored before authors were kept. It
    // travels with the stored row, never in the report XML.
    std::string htmlAuthor;
};
