#pragma once
// The rule a template report's query text keeps: it re-creates one report
// page (`IsReportPageName`) with parameters of any name the pages' forms
// post (a property's filter parameters are named after the property, blanks
// and all), none that a login, a password or a form token travels in.
// The save rules check it for a report that is saved or imported; a site's
// report, whose document no user of this server stored, is checked each time
// it is opened or run.

#include <string>
#include <string_view>

// "" when the query text keeps the rule, else why it cannot be saved.
std::string CheckTemplateParametersForSave(std::string_view query);

// "" when the query text of a site's report keeps the rule, else why the
// report cannot be opened.
std::string CheckSiteReportParameters(std::string_view query);
