#pragma once
// The placeholders an activity's texts may hold ("EmailFrom", "EmailSubject",
// "EmailDoc", "CustomArgs"):
//   <activityname>        the activity's display name
//   <reportfile>          the path of the file the text refers to, between
//                         double quotes (a placeholder already written between
//                         double quotes or apostrophes is quoted once)
//   <activitycreator>     the activity's creator
//   <activityoption-NAME> the activity's option NAME ("" when absent)

#include <string>

class ScheduledActivity;
class WebReportsDataContext;
class WebReportsUser;

// How the values go in: as they are (mail texts), or each with its double
// quotes made "~" (a program's argument text, so that a value such as a
// report name cannot close the quotes around it and add arguments).
enum class PlaceholderValues { AsTheyAre, QuoteSafe };

std::string ExpandActivityPlaceholders(const std::string& text, WebReportsDataContext& context,
                                       const WebReportsUser& user, const ScheduledActivity& activity,
                                       const std::string& reportFile,
                                       PlaceholderValues values = PlaceholderValues::AsTheyAre);
