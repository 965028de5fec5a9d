#pragma once
// The site directory service of "cgi-bin/VNGather.exe": the listing of a site
// configured by hand (or by the propagation server's commit script), without
// the gather state. A site is a name; the configuration file "<name>.vng"
// (".vnx" when the query begins with "listvnx") in the folder of the setting
// "VNGather Location" (HKLM "Software\Vantrel\Vantrel Server\VNGather";
// <root>/vantrelserver/vnconfig when absent) holds two lines: the site
// version this server holds and the path prefix of the site's directory. An
// agent that holds that version is told it is up to date; any other gets the
// listing file ("__sdirlistc" for a signed request, else "__sdirlist").

#include <string>

class ClientWriter;

// The reply was sent completely. Failures before the listing are error pages
// (404 for agents, 200 for others); nothing is thrown.
bool ServeSiteDirectory(ClientWriter& writer, const std::string& siteName, const std::string& query,
                        const char* clientSiteVersion, const char* clientValid, const char* directoryKind,
                        const char* userAgent);
