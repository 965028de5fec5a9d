#pragma once
// The language the server's pages are written in, settled once at start.
// The settings `Language` (a three-letter language code such as "DEU";
// "none" for English without asking) and `XLateFile` (the translation file,
// "none" for none) of the reports key decide. While `Language` is empty the
// candidates are taken from the process locale (LC_ALL, LC_MESSAGES, LANG,
// in that order): the first that is "ENU", or whose file "WebReports" +
// code + ".xlat" lies in the `Path` folder, is stored in both settings, so
// later starts ask nothing. A language other than English loads its file
// (tab-separated English texts and translations) as the process-wide
// translation of every page text; English installs nothing and the
// in-memory `Language` becomes "ENU".

#include <string>
#include <string_view>
#include <vector>

class WebReportsConfiguration;

// Starts the server's language from the configuration and the process
// environment.
void InitializeUILanguage();
// The same with a configuration and candidate codes of the caller's.
void InitializeUILanguage(WebReportsConfiguration& configuration, const std::vector<std::string>& candidates);

// Whether a file or folder of the path exists.
bool FileExists(const std::string& path);
