#pragma once
// The display name of a scheduled activity, as the activity pages, the
// placeholders of a run and the notices show it.

#include <string>

class ScheduledActivity;
class WebReportsDataContext;
class WebReportsUser;

// Action: "<number> - <action name> (<issuer>)" for an action the user may
// see by the action page's rule (IsActionOpenToUser), else "Unknown Action
// <number>", also for one the user may not see, or "Unknown Action" when the
// identifier is empty or not "<database>/<number>";
// Stored Report: "<report name> (<site display name or creator>)" for a
// report open to the user, else "Unknown Report <number>" (with " (<site>)"
// for a site's report), also for a report the user may not open, or
// "Unknown Report" when the identifier names nothing; Alert "Alert <id>";
// Overview "Overview <id>"; "" for any other type. Translated.
std::string GetActivityName(WebReportsDataContext& context, const WebReportsUser& user,
                            const ScheduledActivity& activity);
