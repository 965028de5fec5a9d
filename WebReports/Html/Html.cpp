/*
 * Wraps localized message texts as Html; an Html argument is inserted as its existing markup.
 */
#include "WebReports/Html/Html.h"

#include "Sharewell/Format/LocalizedTexts.h"

Html LocalizeHtml(const char* message) { return Html(LocalizeText(message)); }

Html LocalizeHtmlWithArgument(const char* message, const Html& argument) {
    return Html(LocalizeTextWithArgument(message, argument.Markup()));
}
