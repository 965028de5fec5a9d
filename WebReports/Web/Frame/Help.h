#pragma once
// The pages' help: a "[ ? ]" link beside a heading opens the page "Help" in
// a small window of its own with the topic's title and text, chosen by
// "HelpID" (1 to 18; any other number shows that there is no help for it).
// The titles and texts are page texts (translated); the texts are markup.

#include <cstdint>
#include <string>
#include <string_view>

#include "WebReports/Web/Html/Html.h"

class WebReportsHTML;
struct PageContext;

// The page "Help".
void ServeHelpPage(PageContext& context);
// The body of the Help page for one topic.
void WriteHelpBody(WebReportsHTML& writer, std::int32_t helpID);
// The link that opens the topic, showing the text ("[ ? ]" for an empty one);
// empty outside the normal output and for topic 0.
Html MakeHelpLink(const WebReportsHTML& writer, std::int32_t helpID, const Html& text = Html());
