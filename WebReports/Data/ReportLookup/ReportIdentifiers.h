#pragma once
// The text that names a saved report in links and forms ("ReportID"), read
// back into its WebReportID, and the report it names loaded.
//
// Forms, each part percent-encoded as in object identifiers:
//   "12" or "/12"              the stored report 12 of the reporting database;
//   "<site display name>/12"   report 12 of that site's content, in the first
//                              database session that holds it;
//   "<owner>/<name>/<flag>"    the first stored report of that name among the
//                              public ones (flag not 0) or the user's own
//                              private ones (flag 0); an administrator who
//                              has none of that name also finds the owner's.

#include <string>
#include <string_view>

#include "Database/Objects/StoreIdentities.h"
#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/Base/Exceptions.h"

class WebReportsDataContext;
class WebReportsUser;

// A site-form or name-form identifier names no report the request can see.
VNT_DECLARE_EXCEPTION(NoSuchReportID, DebuggableException);

// The identity of a number-form or site-form identifier. The number form is
// not looked up. NotANumeral or NumeralTooLarge for a number part that is
// not an unsigned 32-bit numeral, NoSuchSiteID for a site display name no
// session has, NoSuchReportID when the site holds no such report.
WebReportID ParseWebReportID(WebReportsDataContext& dataContext, std::string_view text);
// The first stored report of the name (byte for byte, ascending number)
// among the public reports (publicReport) or the user's own private ones;
// NoSuchReportID when there is none.
WebReportID FindVisibleReportByName(WebReportsDataContext& dataContext, const std::string& name,
                                    const WebReportsUser& user, bool publicReport);
// The identity of an identifier of any of the three forms, for the
// requesting user: the entry point of every page. Fails as the two above.
WebReportID ResolveReportIdentifier(WebReportsDataContext& dataContext, const WebReportsUser& user,
                                    std::string_view text);

// The identifier text of a report: a site's report as the site's display
// name and the number (each part percent-encoded as ParseWebReportID reads
// it), a stored report as its number.
std::string MakeStoredReportKey(WebReportsDataContext& dataContext, const WebReportID& id);

// A report of a site's content, held in a database session's store; any
// other is a stored report of the reporting database.
inline bool IsSessionReport(const WebReportID& id) { return id.Site.has_value() || id.DatabaseID.has_value(); }

// True and the report when the session's store or the reporting database
// holds it (the record unchanged otherwise).
bool FindWebReport(WebReportsDataContext& dataContext, const WebReportID& id, WebReport& report);

// A saved report the user may see: a site's report, a public report, or an
// own private one (any for an administrator). The one rule of every way to
// a report: its page (a custom report's too), a copy, its description, the
// Favorites box, a scheduled activity's form, run and name.
bool IsReportOpenToUser(const WebReport& report, const WebReportsUser& user);
