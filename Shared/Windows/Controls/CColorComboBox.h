#pragma once
// A combo box that offers named colours, each drawn with a swatch of its
// colour; the colour is each item's data. "Custom" holds a colour that is
// none of the named ones.

#include <QComboBox>
#include <array>
#include <string>

#include "Windows/Controls/ColorRef.h"

struct NamedColor {
    const char* name;
    COLORREF color;
};

// The named colours in the order the box lists them; the last entry has an
// empty name and ends the table.
extern const std::array<NamedColor, 19> kNamedColors;

class CColorComboBox : public QComboBox {
public:
    explicit CColorComboBox(QWidget* parent = nullptr);

    // Adds every named colour in table order and selects the first.
    void FillColors();
    // Selects the first item of that colour; without one, the item "Custom"
    // (found by its text, any case; added when missing) takes the colour and
    // is selected.
    void SelectColor(COLORREF color);
    // The selected item's colour; 0xFFFFFFFF (-1) with nothing selected.
    COLORREF GetSelectedColor() const;

    // The order of two item texts: byte-wise, letter case significant.
    static int CompareItem(const std::string& a, const std::string& b);
};
