#pragma once
// The sections of the activity editor and the pieces they share: the report
// type, report chooser and format section; the time section (start and
// expiry); the trigger section (interval, refresh or once, a relevance
// condition, delivery on change, trigger information); the actions section
// (e-mail, archive with its limits, the customized executable); and the
// inline scripts of the editor page. Each section reads its current values
// from the parameters it is given, so one code shows an empty form, an
// activity's settings and a form that failed to save; in edit-several mode
// each group gets an "Edit ..." check box.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Database/Objects/WebReportRecord.h"

class JavaScriptIncludeList;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;

// Entries of a number selector: a blank text with -1, then from first up to,
// not including, end ("%02i" with twoDigits).
using NumberOptionList = std::vector<std::pair<std::string, std::int32_t>>;
void MakeNumberOptionList(const std::string& blank, std::int32_t first, std::int32_t end, bool twoDigits,
                          NumberOptionList& list);

void WriteMonthSelect(WebReportsHTML& writer, const URLParameters& parameters, const std::string& name, bool blankEntry,
                      std::int32_t defaultMonth);
void WriteNumberSelect(WebReportsHTML& writer, const URLParameters& parameters, const std::string& name,
                       bool leaveOutFirst, std::int32_t defaultNumber, const NumberOptionList& list);
void WriteCustomProgramInputs(WebReportsHTML& writer, const std::string& currentProgram,
                              const std::string& currentArguments);

void WriteActivityTypeAndFormatSection(WebReportsHTML& writer, JavaScriptIncludeList& scripts,
                                       const URLParameters& parameters, bool editingOne, bool editSeveral,
                                       const std::string& scheduleParam);
void PrintActivityTimeSection(WebReportsHTML& writer, const URLParameters& parameters, bool editSeveral);
void PrintActivityTriggerSection(WebReportsHTML& writer, const URLParameters& parameters, bool editSeveral);
void PrintActivityActionsSection(WebReportsHTML& writer, JavaScriptIncludeList& scripts, WebReportsDataContext& context,
                                 const URLParameters& parameters, const URLParameters& pageParameters,
                                 const std::string& userName, bool editSeveral);

// The inline scripts of the editor page.
std::string MakeEvalRelevanceScript();
std::string MakeArchiveFolderNameScripts();
// "var reportArray = new Array();" and one entry per report of the two lists
// (shared first): its identifier and its display text.
std::string MakeReportChooserScript(WebReportsDataContext& context, const std::vector<WebReport>& shared,
                                    const std::vector<WebReport>& own);
// "var archiveFolderArray = new Array();" and an entry for each folder of
// the names (ArchiveFolderNamesOpenTo) that exists, in lower case.
std::string& MakeArchiveFolderArrayScript(std::string& script, const std::vector<std::string>& folders);

// The identifier the report chooser posts for a report: its number, or its
// site's display name, "/" and its number.
std::string MakeActivityReportKey(WebReportsDataContext& context, const WebReport& report);
