#pragma once
// Colours as the tools keep them in their models and in the database: a
// red-green-blue value with red in the low byte (0x00BBGGRR), and the
// system colours of the running style.

#include <QColor>
#include <cstdint>

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF colour) { return static_cast<std::uint8_t>(colour & 0xFF); }
constexpr std::uint8_t GetGValue(COLORREF colour) { return static_cast<std::uint8_t>((colour >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(COLORREF colour) { return static_cast<std::uint8_t>((colour >> 16) & 0xFF); }

// Opaque; the high byte of the value is not a colour and is dropped.
QColor ColorRefToQColor(COLORREF colour);
COLORREF QColorToColorRef(const QColor& colour);

// The system colours the controls draw with, taken from the application's
// palette.
enum class SystemColor { WindowText, Window, Highlight, HighlightText, ButtonFace, GrayText };
COLORREF GetSysColor(SystemColor which);
