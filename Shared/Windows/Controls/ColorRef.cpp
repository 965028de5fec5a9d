/*
 * Converts between the packed colour value and Qt's colour in both directions, and answers system
 * colours by looking up a palette role and packing the result.
 */
#include "Windows/Controls/ColorRef.h"

#include <QApplication>
#include <QPalette>

QColor ColorRefToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

COLORREF QColorToColorRef(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return RGB(static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
               static_cast<std::uint8_t>(rgb.blue()));
}

COLORREF GetSysColor(SystemColor which) {
    // The palette is read anew at each call, so a change of style or palette shows at the next
    // one.
    const QPalette palette = QApplication::palette();
    switch (which) {
        case SystemColor::WindowText: return QColorToColorRef(palette.color(QPalette::Active, QPalette::Text));
        case SystemColor::Window: return QColorToColorRef(palette.color(QPalette::Active, QPalette::Base));
        case SystemColor::Highlight: return QColorToColorRef(palette.color(QPalette::Active, QPalette::Highlight));
        case SystemColor::HighlightText:
            return QColorToColorRef(palette.color(QPalette::Active, QPalette::HighlightedText));
        case SystemColor::ButtonFace: return QColorToColorRef(palette.color(QPalette::Active, QPalette::Button));
        case SystemColor::GrayText: return QColorToColorRef(palette.color(QPalette::Disabled, QPalette::Text));
    }
    // Reached only with a value outside the enumeration, which then gives black.
    return 0;
}
