#pragma once
// The report filter as request parameters. The filter is not kept between
// requests: the filter pages post it as explicit parameters, one or more per
// part, and every other page hands it on as the one parameter
// "CompressedFilter", a key of the filter parameter cache
// (Data/Context/StoredParameterSets.h) that restores the explicit ones.
//
// Vocabulary, by part ("multi": one value per item; modes are "Include" and
// "Exclude"):
//   databases      "Database" (multi: names)
//   sites          "SiteFilterType", "SiteFilter" (multi: display names)
//   AD paths       "ADOption" (multi: "1" include or "2" exclude, then the path)
//   groups         "GroupFilterType" ("Include", anything else excludes),
//                  "GroupFilter" (multi: database "/" site display name "/" group ID)
//   report time    "LastReportTimeType" ("None", "Less Than", "Greater Than"),
//                  "LastReportTimeInterval", "LastReportTimeUnits" ("Minutes",
//                  "Hours", "Days" in the page language; anything else seconds)
//   properties     "PropertyFilter" (multi: names), and per name N "<N>Values"
//                  (multi) and "<N>Type" ("None", "Include", "Exclude")
//   Patchels       "PatchelIDFilter" / "filterPatchelSelect" (site display name
//                  "/" Patchel ID), "SitenameFilter" / "filterSiteSelect",
//                  "CategoryFilter" / "filterCategorySelect", "SourceFilter" /
//                  "filterSourceSelect", "SourceSeverityFilter" /
//                  "filterSeveritySelect", "CVEFilter" / "filterCVESelect",
//                  "SANSFilter" / "filterSANSSelect", "SourceReleaseDateFilter"
//                  with "Source{Start,End}{Day,Month,Year}", "CommentCount" with
//                  "CommentFilter-<i>", "CommentFilterTextType-<i>" ("Equals",
//                  "Starts with", "Contains", "Ends with"), "CommentFilterText-<i>"
//   whole filter   "CompressedFilter", "OldSavedFilterName" (the saved filter
//                  last applied), "FilterName" (a saved filter to apply),
//                  "SaveFilter" (the save page's flag)
//
// A value that is not a decimal number of the allowed size where one is
// needed raises the numeral errors; a missing "CommentFilter-<i>" below
// "CommentCount" raises URLParameterNotFound.

#include <cstdint>
#include <string>
#include <string_view>

#include "WebReports/Data/Filters/WebReportsFilter.h"

class URLParameters;
class WebReportsDataContext;

CommentCondition ReadCommentCondition(const URLParameters& parameters, std::int32_t index);
// The same, and removes the three parameters of row `index`.
CommentCondition TakeCommentCondition(URLParameters& parameters, std::int32_t index);
// Replaces the filter's parts with those of the parameters, in the router's
// order (properties, Patchels, report time, AD paths, groups, sites); with
// "Database" values the database part names exactly those databases.
void ReadFilterParameters(const URLParameters& parameters, WebReportsDataContext& context, WebReportsFilter& filter,
                          std::int64_t nowSeconds);

// ---- Writing ----
// Removes the filter's parameters from `removal` and writes the filter's
// present state into `output` (the two may be one set).
void WriteFilterParameters(const WebReportsFilter& filter, WebReportsDataContext& context, URLParameters& removal,
                           URLParameters& output);
// Writes the filter into a fresh set and, when it holds a parameter, keeps it
// in the filter parameter cache under the request's login and replaces
// "CompressedFilter" of the request parameters by the key; the filter's
// explicit parameters are then gone from them. A set too large for the cache
// stays in the request parameters as explicit parameters.
void StoreFilterParameters(WebReportsDataContext& context, URLParameters& parameters, const WebReportsFilter& filter);
// Removes "CompressedFilter", "OldSavedFilterName" and every filter parameter.
void RemoveFilterParameters(URLParameters& parameters);

// The same for a stored query text (a stored report, a scheduled activity).
std::string QualifyStoredQueryFilterName(std::string_view queryText, const std::string& userName);

// ---- The scripts of the saved-filter links ----
std::string EditFilterFormSubmitScript();
std::string DeleteFilterFormSubmitScript();
std::string RenameFilterFormSubmitScript();
