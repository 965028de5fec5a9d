#pragma once
// The Overview page ("Main", and the page of an empty name): in the report
// frame up to four charts in a two-column grid (Total Issues and Total
// Number of Computers only while the request's filters restrict nothing,
// Computer Vulnerability Status while the user sees a computer, Issues
// Remediated while an action of the last 52 weeks fixed something), the
// overall statistics and the ten most widespread Critical and Important
// issues. Asked with "Partition" (TI, CT, CV, RI) it serves one chart alone
// in a simple page, with "graphDetails" the chart's data as a table for
// "TimePeriod" (Day, Week, Month, SixMonth, Year), also as CSV.

#include <cstdint>
#include <string>

// Installs the page handlers of "Main" and "".
void InstallOverviewPage();

// The two inline functions of a section page: changeImage and
// OverviewGraphFormSubmit.
std::string ChangeImageScript();
std::string OverviewGraphFormSubmitScript();
