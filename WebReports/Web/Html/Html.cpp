/*
 * Formats decimals and wraps localized page texts as Html, through the private constructor that
 * the friend functions may use.
 */
#include "WebReports/Web/Html/Html.h"

#include <cstdio>

#include "Sharewell/Format/LocalizedTexts.h"

Html Html::Fixed(double number, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, number);
    return Html(text);
}

Html LocalizeHtml(const char* message) { return Html(LocalizeText(message)); }

Html LocalizeHtmlWithArgument(const char* message, const Html& argument) {
    // The argument goes in through Markup(), already escaped, so nothing is escaped here.
    return Html(LocalizeTextWithArgument(message, argument.Markup()));
}

Html LocalizeHtmlWithTwoArguments(const char* message, const Html& first, const Html& second) {
    return Html(LocalizeTextWithTwoArguments(message, first.Markup(), second.Markup()));
}
