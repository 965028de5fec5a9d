#pragma once
// CCustomizeGraphViewDialog: "Customize Graph View", behind the graph
// editor's "Customize View...": the background colour, the server colour and
// a new background picture with its preview. A picture chosen with
// "Browse..." is stored in the database on OK; the editor applies the rest.

#include <QDialog>
#include <QImage>
#include <QLabel>

#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Windows/Controls/CColorComboBox.h"

class QPushButton;

class CCustomizeGraphViewDialog : public QDialog {
public:
    // Colours as ARGB (their alpha is dropped); transparent parts of the
    // picture show the background colour.
    CCustomizeGraphViewDialog(DatabaseConnection& database, std::uint32_t backgroundColour,
                              const QImage& backgroundPicture, std::uint32_t serverColour, QWidget* parent = nullptr);

    // The results after OK, as red-green-blue values.
    COLORREF BackgroundColour() const { return backgroundColour_; }
    COLORREF ServerColour() const { return serverColour_; }
    const QImage& Picture() const { return picture_; }
    const std::string& ChosenPicturePath() const { return picturePath_; }

    CColorComboBox& ServerColourCombo() const { return *serverCombo_; }
    CColorComboBox& BackgroundColourCombo() const { return *backgroundCombo_; }

    // The picture file filter of "Browse...".
    static const char* const kPictureFilter;

    // "Browse..." with a file already chosen: the picture and its preview.
    void TakePictureFile(const std::string& path);

    void accept() override;

private:
    void ChooseCustomColour(CColorComboBox& combo, COLORREF& chosen);
    void Browse();

    DatabaseConnection& database_;
    COLORREF backgroundColour_;
    COLORREF serverColour_;
    QImage picture_;
    std::string picturePath_;
    CColorComboBox* serverCombo_ = nullptr;
    CColorComboBox* backgroundCombo_ = nullptr;
    QLabel* preview_ = nullptr;
};

// ARGB to red-green-blue and back (opaque).
COLORREF ColorRefOfArgb(std::uint32_t argb);
std::uint32_t OpaqueArgbOf(COLORREF colour);
